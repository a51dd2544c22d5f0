add_executable(bench_frame ${CMAKE_CURRENT_LIST_DIR}/frame_bench.cpp)
target_link_libraries(bench_frame PRIVATE veska_driver veska_machine veska_core veska_shared
                      veska_platform_headless benchmark::benchmark_main)

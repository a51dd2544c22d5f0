add_executable(bench_frame ${CMAKE_CURRENT_LIST_DIR}/frame_bench.cpp)
target_link_libraries(bench_frame PRIVATE veska_driver veska_machine veska_core veska_shared benchmark::benchmark_main)

add_executable(make_bench_rom ${CMAKE_CURRENT_LIST_DIR}/make_bench_rom.cpp)

add_executable(bench_inputs ${CMAKE_CURRENT_LIST_DIR}/input_bench.cpp)
target_link_libraries(bench_inputs PRIVATE veska_driver veska_machine veska_core veska_shared
                      benchmark::benchmark_main)

# bench_cpu: emulated 6809 instructions per second on a CPU-bound program,
# over the benchmark's own non-recording memory.
add_executable(bench_cpu ${CMAKE_CURRENT_LIST_DIR}/cpu_benchmark.cpp)
target_link_libraries(bench_cpu PRIVATE veska_core benchmark::benchmark)

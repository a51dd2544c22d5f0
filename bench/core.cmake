# bench_cpu: emulated 6809 instructions per second on a CPU-bound program,
# over the benchmark's own non-recording memory.
add_executable(bench_cpu ${CMAKE_CURRENT_LIST_DIR}/cpu_benchmark.cpp)
target_link_libraries(bench_cpu PRIVATE veska_core benchmark::benchmark)

# bench_flat: the core alone on flat_program.asm (sieve, CRC-16, arithmetic,
# copies, a sort) over a flat memory; bench/flat_o2.sh builds the same with
# nothing but g++ -O2 -flto.
veska_assemble(NAME bench_flat_program SOURCE ${CMAKE_CURRENT_LIST_DIR}/flat_program.asm
               OUTPUT ${CMAKE_BINARY_DIR}/bin/flat_program.bin)
add_executable(bench_flat ${CMAKE_CURRENT_LIST_DIR}/flat_benchmark.cpp)
target_link_libraries(bench_flat PRIVATE veska_core)
add_dependencies(bench_flat bench_flat_program)

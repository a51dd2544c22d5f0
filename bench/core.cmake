# bench_cpu: emulated 6809 instructions per second on a CPU-bound program,
# over the benchmark's own non-recording memory.
add_executable(bench_cpu ${CMAKE_CURRENT_LIST_DIR}/cpu_benchmark.cpp)
target_link_libraries(bench_cpu PRIVATE veska_core benchmark::benchmark)

# bench_flat: the core alone on one of three mixes over a flat memory:
# flat_program.asm (sieve, CRC-16, arithmetic, copies, a sort),
# threaded_program.asm (a threaded-code inner interpreter) and
# tables_program.asm (tables, strings, shifts, long branches);
# bench/flat_o2.sh builds the same with nothing but g++ -O2 -flto.
add_executable(bench_flat ${CMAKE_CURRENT_LIST_DIR}/flat_benchmark.cpp)
target_link_libraries(bench_flat PRIVATE veska_core)
foreach(mix flat threaded tables)
  veska_assemble(NAME bench_${mix}_program SOURCE ${CMAKE_CURRENT_LIST_DIR}/${mix}_program.asm
                 OUTPUT ${CMAKE_BINARY_DIR}/bin/${mix}_program.bin)
  add_dependencies(bench_flat bench_${mix}_program)
endforeach()

// Writes the benchmark program as a 16 KiB ROM image: make_bench_rom FILE.
#include <cstdio>
#include <vector>

#include "programs.h"

using namespace veska;

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: make_bench_rom FILE\n");
        return 2;
    }
    // Bytes that place_busy_program does not write keep this fill value.
    std::vector<uint8_t> rom(16384, 0x12);
    place_busy_program(rom.data());
    std::FILE* file = std::fopen(argv[1], "wb");
    // Closing counts as part of writing, since buffered bytes may reach the disk only then and
    // fail there. The tests run left to right, so a null file is never used.
    if (file == nullptr || std::fwrite(rom.data(), 1, rom.size(), file) != rom.size() || std::fclose(file) != 0) {
        std::fprintf(stderr, "make_bench_rom: cannot write %s\n", argv[1]);
        return 1;
    }
    return 0;
}

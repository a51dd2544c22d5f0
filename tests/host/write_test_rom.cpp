// Writes the host tests' ROM image to the path given; with "illegal" after
// it, the ROM that meets an undefined opcode in every frame.
#include <cstdio>

#include "test_rom.h"

int main(int argc, char** argv) {
    if (argc != 2 && !(argc == 3 && std::string(argv[2]) == "illegal")) {
        std::fprintf(stderr, "usage: %s veska.sys [illegal]\n", argv[0]);
        return 2;
    }
    return test_rom::write_image(argv[1], argc == 3) ? 0 : 1;
}

// Writes the host tests' ROM image to the path given.
#include <cstdio>

#include "test_rom.h"

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s veska.sys\n", argv[0]);
        return 2;
    }
    return test_rom::write_image(argv[1]) ? 0 : 1;
}

// Writes the host tests' ROM image to the path given; with --tape-reader,
// the image that shows the first bytes of the tape.
#include <cstdio>
#include <string>

#include "test_rom.h"

int main(int argc, char** argv) {
    bool tape_reader = argc == 3 && std::string(argv[1]) == "--tape-reader";
    if (argc != 2 && !tape_reader) {
        std::fprintf(stderr, "usage: %s [--tape-reader] veska.sys\n", argv[0]);
        return 2;
    }
    return test_rom::write_image(argv[argc - 1], tape_reader) ? 0 : 1;
}

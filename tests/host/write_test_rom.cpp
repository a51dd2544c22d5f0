// Writes the host tests' ROM image to the path given; with "tape-reader"
// after it, the image that shows the first bytes of the tape.
#include <cstdio>
#include <string>

#include "test_rom.h"

int main(int argc, char** argv) {
    bool tape_reader = argc == 3 && std::string(argv[2]) == "tape-reader";
    if (argc != 2 && !tape_reader) {
        std::fprintf(stderr, "usage: %s veska.sys [tape-reader]\n", argv[0]);
        return 2;
    }
    return test_rom::write_image(argv[1], tape_reader) ? 0 : 1;
}

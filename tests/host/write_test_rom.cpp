// Writes the host tests' ROM image to the path given; with "illegal" after
// it, the ROM that meets an undefined opcode in every frame; with "idle",
// the one that does nothing; with "tape-reader", the one that shows the
// first bytes of the tape; with "key-speaker", the one whose speaker line
// follows the X key.
#include <cstdio>
#include <string>

#include "test_rom.h"

using namespace veska;

int main(int argc, char** argv) {
    test_rom::RomKind kind = test_rom::RomKind::TEST;
    if (argc == 3 && std::string(argv[2]) == "illegal") kind = test_rom::RomKind::ILLEGAL_OPCODE;
    if (argc == 3 && std::string(argv[2]) == "idle") kind = test_rom::RomKind::IDLE;
    if (argc == 3 && std::string(argv[2]) == "tape-reader") kind = test_rom::RomKind::TAPE_READER;
    if (argc == 3 && std::string(argv[2]) == "key-speaker") kind = test_rom::RomKind::KEY_SPEAKER;
    if (argc != 2 && kind == test_rom::RomKind::TEST) {
        std::fprintf(stderr, "usage: %s veska.sys [illegal | idle | tape-reader | key-speaker]\n", argv[0]);
        return 2;
    }
    return test_rom::write_image(argv[1], kind) ? 0 : 1;
}

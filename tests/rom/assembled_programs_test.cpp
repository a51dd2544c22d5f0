// What veska-asm writes for this machine, used as a person would: a tape
// (--format k7) that the free ROM's LOAD reads and RUN runs, and a
// cartridge image (--format rom) that the free ROM starts at $B000.
#include <gtest/gtest.h>

#include <string>

#include "rom_test_support.h"

using namespace veska;

namespace {

constexpr int PROMPT_ROW = 5;

// In Motorola layout, with a macro and numeric local labels: copies the
// text to $4100 and returns to the ROM. 300 bytes, so three data blocks.
const char PROGRAM[] =
    "        ORG     $4000\n"
    "COPY    MACRO\n"
    "        LDX     #\\1\n"
    "        LDU     #\\2\n"
    "1       LDA     ,X+        next character\n"
    "        STA     ,U+\n"
    "        BNE     1b         up to the zero\n"
    "        ENDM\n"
    "START   COPY    TEXT,$4100\n"
    "        RTS                back to the prompt\n"
    "TEXT    FCN     /VESKA ASM/\n"
    "        ZMB     300-(*-START)\n"
    "        END     START\n";

TEST(AssembledTape, LoadsAndRunsOnTheFreeRom) {
    ScratchDirectory directory(false);
    std::string source = directory.file("program.asm");
    std::string tape = directory.file("program.k7");
    write_file(source, std::vector<uint8_t>(PROGRAM, PROGRAM + sizeof PROGRAM - 1));
    ProcessResult assembled = run_process({VESKA_ASM_PATH, "--format", "k7", "-o", tape, source});
    ASSERT_EQ(assembled.exit_code, 0) << assembled.err;

    const std::string typed = "LOAD\\nRUN 4000\\nDUMP 4100\\n";
    ProcessResult result;
    ScreenText screen = screen_after({"--frames", std::to_string(10 + typing_frames(typed) + 40), "--type-at", "10",
                                      "--type", typed, "--k7", tape},
                                     &result);
    EXPECT_EQ(result.err, "");
    EXPECT_EQ(screen.row(PROMPT_ROW), "> LOAD");
    EXPECT_EQ(screen.row(PROMPT_ROW + 1), "LOADING 4000-412B");
    EXPECT_EQ(screen.row(PROMPT_ROW + 2), "OK");
    EXPECT_EQ(screen.row(PROMPT_ROW + 3), "> RUN 4000");
    EXPECT_EQ(screen.row(PROMPT_ROW + 4), "> DUMP 4100");
    // The bytes the program copied (the reset left zeros there), with
    // their characters.
    EXPECT_EQ(screen.row(PROMPT_ROW + 5), "4100 56 45 53 4B 41 20 41 53 VESKA AS") << screen.all();
    EXPECT_EQ(screen.row(PROMPT_ROW + 6).substr(0, 11), "4108 4D 00 ") << screen.all();
}

// Writes its text to the cassette through the ROM's byte routine, then
// waits. The ROM's code at $C000-$EFFF is covered; $F000-$FFFF is not.
const char CARTRIDGE[] =
    "TAPE_WRITE_BYTE EQU $F1AF\n"
    "        ORG     $B000\n"
    "        LDX     #TEXT\n"
    "1       LDA     ,X+        the next byte\n"
    "        BEQ     2f         up to the zero\n"
    "        JSR     TAPE_WRITE_BYTE\n"
    "        BRA     1b\n"
    "2       BRA     2b         and wait\n"
    "TEXT    FCN     'CART'\n";

TEST(AssembledCartridge, StartsOnTheFreeRom) {
    ScratchDirectory directory(false);
    std::string source = directory.file("game.asm");
    std::string image = directory.file("game.rom");
    std::string tape = directory.file("out.k7");
    write_file(source, std::vector<uint8_t>(CARTRIDGE, CARTRIDGE + sizeof CARTRIDGE - 1));
    ProcessResult assembled = run_process({VESKA_ASM_PATH, "--format", "rom", source});
    ASSERT_EQ(assembled.exit_code, 0) << assembled.err;
    std::vector<uint8_t> bytes = read_file(image);
    ASSERT_EQ(bytes.size(), 19u);
    EXPECT_EQ(bytes[0], 0x8E);  // LDX # at $B000, the first byte of the file

    ProcessResult result = run_process(
        {VESKA_RUN_PATH, "--rom", FREE_ROM_IMAGE, "--frames", "10", "--cartridge", image, "--k7", tape, "--k7-write"});
    ASSERT_EQ(result.exit_code, 0) << result.err;
    EXPECT_EQ(read_file(tape), (std::vector<uint8_t>{'C', 'A', 'R', 'T'}));
}

}  // namespace

// The 16 KiB ROM image that the desktop program's tests boot instead of the
// MO5's own: it paints the screen, then loops probing three keys and
// toggling the speaker with an exact period.
//
// Picture: border colour 2 (green); every cell red on blue with pixel byte
// 0xF0 (four red, four blue), except cells 0, 1 and 2 which show the keys
// X (MO5 key 40), Up arrow (49) and keypad 8 (60): 0x7F while the key is up,
// 0xFF (all red) while it is held.
//
// Sound: the loop is 340 instructions long, 20 samples of 17 instructions at
// 100 %, and flips the speaker bit once per loop: a square wave of 20 samples
// at 0x80 and 20 at 0x00, 551.25 Hz at 22050 samples per second.
//
// A second image, the tape reader, paints the same screen and then reads
// the cassette through the ROM's read-byte routine (0xF181, a hook once
// patched): each byte read that is not 0xF0, the value A keeps while no tape
// is in, goes to the next of cells 0-7, so the first eight bytes of a tape
// show there; then it waits for ever.
#pragma once

#include <array>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

namespace veska {

namespace test_rom {

constexpr uint32_t ROM_BASE = 0xC000;
constexpr uint32_t ROM_BYTES = 16384;
constexpr uint16_t PROGRAM_START = 0xF000;
constexpr uint16_t LOOP_START = 0xF039;
constexpr uint32_t LOOP_INSTRUCTIONS = 340;
constexpr uint32_t SQUARE_HALF_PERIOD_SAMPLES = LOOP_INSTRUCTIONS / 17;
constexpr uint8_t KEY_X = 40;
constexpr uint8_t KEY_UP = 49;
constexpr uint8_t KEY_KEYPAD_8 = 60;

inline const std::vector<uint8_t>& program() {
    static const std::vector<uint8_t> bytes = {
        0x20, 0x0E,              // F000 BRA $F010
        0x12,                    // F002 NOP
        0x20, 0x0B,              // F003 BRA $F010        (Init program enters here)
        0x12, 0x12, 0x12, 0x12, 0x12, 0x12, 0x12, 0x12, 0x12, 0x12, 0x12,  // F005 NOPs up to F010
        0x86, 0x00,              // F010 LDA #$00          border colour 0 first, so that
        0xB7, 0xA7, 0xC0,        // F012 STA $A7C0         the next store changes it
        0x86, 0x04,              // F015 LDA #$04          colour plane, border colour 2
        0xB7, 0xA7, 0xC0,        // F017 STA $A7C0
        0x8E, 0x00, 0x00,        // F01A LDX #$0000
        0x86, 0x14,              // F01D LDA #$14          foreground red, background blue
        0xA7, 0x80,              // F01F STA ,X+
        0x8C, 0x1F, 0x40,        // F021 CMPX #$1F40
        0x26, 0xF9,              // F024 BNE $F01F
        0x86, 0x05,              // F026 LDA #$05          pixel plane, border colour 2
        0xB7, 0xA7, 0xC0,        // F028 STA $A7C0
        0x8E, 0x00, 0x00,        // F02B LDX #$0000
        0x86, 0xF0,              // F02E LDA #$F0          four red pixels, four blue
        0xA7, 0x80,              // F030 STA ,X+
        0x8C, 0x1F, 0x40,        // F032 CMPX #$1F40
        0x26, 0xF9,              // F035 BNE $F030
        0x86, 0x00,              // F037 LDA #$00          A: the speaker bit
        0x88, 0x01,              // F039 EORA #$01         loop: flip the speaker bit
        0x1F, 0x89,              // F03B TFR A,B
        0xCA, 0x50,              // F03D ORB #$50          probe key 40 (X)
        0xF7, 0xA7, 0xC1,        // F03F STB $A7C1
        0xF6, 0xA7, 0xC1,        // F042 LDB $A7C1         bit 7 clear while held
        0xC4, 0x80,              // F045 ANDB #$80
        0xC8, 0xFF,              // F047 EORB #$FF         0x7F up, 0xFF held
        0xF7, 0x00, 0x00,        // F049 STB $0000         cell 0
        0x1F, 0x89,              // F04C TFR A,B
        0xCA, 0x62,              // F04E ORB #$62          probe key 49 (Up arrow)
        0xF7, 0xA7, 0xC1,        // F050 STB $A7C1
        0xF6, 0xA7, 0xC1,        // F053 LDB $A7C1
        0xC4, 0x80,              // F056 ANDB #$80
        0xC8, 0xFF,              // F058 EORB #$FF
        0xF7, 0x00, 0x01,        // F05A STB $0001         cell 1
        0x1F, 0x89,              // F05D TFR A,B
        0xCA, 0x78,              // F05F ORB #$78          probe key 60 (keypad 8)
        0xF7, 0xA7, 0xC1,        // F061 STB $A7C1
        0xF6, 0xA7, 0xC1,        // F064 LDB $A7C1
        0xC4, 0x80,              // F067 ANDB #$80
        0xC8, 0xFF,              // F069 EORB #$FF
        0xF7, 0x00, 0x02,        // F06B STB $0002         cell 2
        0xC6, 0x9E,              // F06E LDB #158          delay: 158 x 2 instructions
        0x5A,                    // F070 DECB
        0x26, 0xFD,              // F071 BNE $F070
        0x20, 0xC4,              // F073 BRA $F039
    };
    return bytes;
}

// The program's first part, which paints the screen (F000-F036).
constexpr size_t PAINT_BYTES = 0x37;
constexpr uint8_t NO_TAPE_BYTE = 0xF0;
constexpr size_t TAPE_CELLS = 8;

inline std::vector<uint8_t> tape_reader_program() {
    std::vector<uint8_t> bytes(program().begin(), program().begin() + PAINT_BYTES);
    const std::vector<uint8_t> reader = {
        0x10, 0xCE, 0x9F, 0x00,  // F037 LDS #$9F00        a stack in RAM for JSR
        0x8E, 0x00, 0x00,        // F03B LDX #$0000        cell 0 of the pixel plane
        0x86, NO_TAPE_BYTE,      // F03E LDA #$F0          loop
        0xBD, 0xF1, 0x81,        // F040 JSR $F181         read a byte into A
        0x81, NO_TAPE_BYTE,      // F043 CMPA #$F0
        0x27, 0xF7,              // F045 BEQ $F03E         no tape (yet)
        0xA7, 0x80,              // F047 STA ,X+
        0x8C, 0x00, TAPE_CELLS,  // F049 CMPX #$0008
        0x26, 0xF0,              // F04C BNE $F03E
        0x20, 0xFE,              // F04E BRA $F04E         done
    };
    bytes.insert(bytes.end(), reader.begin(), reader.end());
    return bytes;
}

inline std::vector<uint8_t> image_of(const std::vector<uint8_t>& code) {
    std::vector<uint8_t> rom(ROM_BYTES, 0x12);  // NOPs
    for (size_t i = 0; i < code.size(); ++i) rom[PROGRAM_START - ROM_BASE + i] = code[i];
    rom[0xFFFE - ROM_BASE] = PROGRAM_START >> 8;  // reset vector
    rom[0xFFFF - ROM_BASE] = PROGRAM_START & 0xFF;
    return rom;
}

inline std::vector<uint8_t> image() { return image_of(program()); }
inline std::vector<uint8_t> tape_reader_image() { return image_of(tape_reader_program()); }

// A ROM that meets an undefined opcode (0xC7) in every frame: F000 holds
// it, F001 branches back to it.
inline std::vector<uint8_t> illegal_opcode_image() {
    std::vector<uint8_t> rom(ROM_BYTES, 0x12);
    const uint8_t code[] = {0xC7, 0x20, 0xFD};
    for (size_t i = 0; i < sizeof code; ++i) rom[PROGRAM_START - ROM_BASE + i] = code[i];
    rom[0xFFFE - ROM_BASE] = PROGRAM_START >> 8;
    rom[0xFFFF - ROM_BASE] = PROGRAM_START & 0xFF;
    return rom;
}

// A ROM that does nothing, for ever, the speaker line left down: F000
// branches to itself.
inline std::vector<uint8_t> idle_image() {
    std::vector<uint8_t> rom(ROM_BYTES, 0x12);
    rom[PROGRAM_START - ROM_BASE] = 0x20;
    rom[PROGRAM_START - ROM_BASE + 1] = 0xFE;
    rom[0xFFFE - ROM_BASE] = PROGRAM_START >> 8;
    rom[0xFFFF - ROM_BASE] = PROGRAM_START & 0xFF;
    return rom;
}

// The key speaker: paints the same screen, then holds the speaker line up
// while X (MO5 key 40) is held and down while it is up, so that each press
// and release is one edge in the sound.
inline std::vector<uint8_t> key_speaker_program() {
    std::vector<uint8_t> bytes(program().begin(), program().begin() + PAINT_BYTES);
    const std::vector<uint8_t> loop = {
        0x1F, 0x89,        // F037 TFR A,B           loop: A holds the speaker bit
        0xCA, 0x50,        // F039 ORB #$50          probe key 40 (X), the line kept
        0xF7, 0xA7, 0xC1,  // F03B STB $A7C1
        0xF6, 0xA7, 0xC1,  // F03E LDB $A7C1         bit 7 clear while held
        0xC4, 0x80,        // F041 ANDB #$80
        0x26, 0x04,        // F043 BNE $F049
        0x86, 0x01,        // F045 LDA #$01          held: the line up
        0x20, 0xEE,        // F047 BRA $F037
        0x4F,              // F049 CLRA              up: the line down
        0x20, 0xEB,        // F04A BRA $F037
    };
    bytes.insert(bytes.end(), loop.begin(), loop.end());
    return bytes;
}

enum class RomKind { TEST, ILLEGAL_OPCODE, IDLE, TAPE_READER, KEY_SPEAKER };

inline bool write_image(const std::string& path, RomKind kind = RomKind::TEST) {
    std::vector<uint8_t> rom = kind == RomKind::ILLEGAL_OPCODE ? illegal_opcode_image()
                               : kind == RomKind::IDLE         ? idle_image()
                               : kind == RomKind::TAPE_READER  ? tape_reader_image()
                               : kind == RomKind::KEY_SPEAKER  ? image_of(key_speaker_program())
                                                               : image();
    FILE* file = std::fopen(path.c_str(), "wb");
    if (file == nullptr) return false;
    bool written = std::fwrite(rom.data(), 1, rom.size(), file) == rom.size();
    return std::fclose(file) == 0 && written;
}

// The expected framebuffer as 0xRRGGBB values, 336 x 216, once a program
// has painted the screen, with the pixel bytes of the first cells given.
inline std::vector<uint32_t> expected_picture_with_cells(const std::vector<uint8_t>& first_cells) {
    constexpr int WIDTH = 336, HEIGHT = 216;
    constexpr uint32_t GREEN = 0x00FF00, RED = 0xFF0000, BLUE = 0x0000FF;
    std::vector<uint32_t> pixels(WIDTH * HEIGHT, GREEN);
    for (int cell = 0; cell < 8000; ++cell) {
        uint8_t byte = 0xF0;
        if (static_cast<size_t>(cell) < first_cells.size()) byte = first_cells[static_cast<size_t>(cell)];
        int x = 8 + 8 * (cell % 40), y = 8 + cell / 40;
        for (int bit = 0; bit < 8; ++bit) pixels[static_cast<size_t>(y * WIDTH + x + bit)] = (byte >> (7 - bit)) & 1 ? RED : BLUE;
    }
    return pixels;
}

// The key-probing program's picture: cells 0-2 by the keys held.
inline std::vector<uint32_t> expected_picture(bool x_held, bool up_held, bool keypad_8_held) {
    const std::array<bool, 3> held = {x_held, up_held, keypad_8_held};
    std::vector<uint8_t> cells;
    for (bool down : held) cells.push_back(down ? 0xFF : 0x7F);
    return expected_picture_with_cells(cells);
}

}  // namespace test_rom

}  // namespace veska

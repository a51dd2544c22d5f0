// A CPU-bound MO5 program for the benchmarks: a loop that fills video
// memory from a table, mixes 8- and 16-bit arithmetic and calls a
// subroutine that pushes, multiplies and pulls.
#pragma once

#include <cstdint>
#include <cstring>

namespace veska {

namespace {

const uint8_t PROGRAM[] = {
    0x10, 0xCE, 0x90, 0x00,  // F000 LDS #$9000
    0x8E, 0x00, 0x00,        // F004 LDX #$0000     video memory
    0xCE, 0x30, 0x00,        // F007 LDU #$3000     table in RAM
    0x10, 0x8E, 0x1F, 0x40,  // F00A LDY #8000      cells to write
    0xA6, 0xC0,              // F00E LDA ,U+        loop: a table byte
    0x8B, 0x11,              // F010 ADDA #$11
    0xA7, 0x80,              // F012 STA ,X+        into video memory
    0xBD, 0xF0, 0x40,        // F014 JSR $F040
    0x11, 0x83, 0x31, 0x00,  // F017 CMPU #$3100
    0x26, 0x03,              // F01B BNE $F020
    0xCE, 0x30, 0x00,        // F01D LDU #$3000
    0x31, 0x3F,              // F020 LEAY -1,Y
    0x26, 0xEA,              // F022 BNE $F00E
    0x20, 0xDE,              // F024 BRA $F004
};
const uint8_t SUBROUTINE[] = {
    0x34, 0x06,              // F040 PSHS A,B
    0xC3, 0x01, 0x23,        // F042 ADDD #$0123
    0x3D,                    // F045 MUL
    0xFD, 0x40, 0x00,        // F046 STD $4000
    0x35, 0x06,              // F049 PULS A,B
    0x39,                    // F04B RTS
};

// Places the program at 0xF000 of a 16 KiB ROM image for 0xC000, with its
// reset vector.
inline void place_busy_program(uint8_t* rom) {
    std::memcpy(rom + 0x3000, PROGRAM, sizeof PROGRAM);
    std::memcpy(rom + 0x3040, SUBROUTINE, sizeof SUBROUTINE);
    rom[0x3FFE] = 0xF0;
    rom[0x3FFF] = 0x00;
}

}  // namespace

}  // namespace veska

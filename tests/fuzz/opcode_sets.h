// The 6809 opcodes the core must refuse, and the prefixed ones it must run,
// written out from the opcode map for the fuzz targets' checks.
#pragma once

#include <cstdint>

inline bool page1_undefined(uint8_t opcode) {
    switch (opcode) {
    case 0x02: case 0x05: case 0x0B: case 0x14: case 0x15: case 0x18: case 0x1B: case 0x38:
    case 0x3E: case 0x41: case 0x42: case 0x45: case 0x4B: case 0x4E: case 0x51: case 0x52:
    case 0x55: case 0x5B: case 0x5E: case 0x61: case 0x62: case 0x65: case 0x6B: case 0x71:
    case 0x72: case 0x75: case 0x7B: case 0x87: case 0x8F: case 0xC7: case 0xCD: case 0xCF:
        return true;
    default:
        return false;
    }
}

inline bool page2_defined(uint8_t second) {
    if (second >= 0x21 && second <= 0x2F) return true;
    switch (second) {
    case 0x3F: case 0x83: case 0x93: case 0xA3: case 0xB3: case 0x8C: case 0x9C: case 0xAC:
    case 0xBC: case 0x8E: case 0x9E: case 0xAE: case 0xBE: case 0x9F: case 0xAF: case 0xBF:
    case 0xCE: case 0xDE: case 0xEE: case 0xFE: case 0xDF: case 0xEF: case 0xFF:
        return true;
    default:
        return false;
    }
}

inline bool page3_defined(uint8_t second) {
    switch (second) {
    case 0x3F: case 0x83: case 0x93: case 0xA3: case 0xB3: case 0x8C: case 0x9C: case 0xAC: case 0xBC:
        return true;
    default:
        return false;
    }
}

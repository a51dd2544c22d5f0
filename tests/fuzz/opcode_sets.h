// The 6809 opcodes the core must refuse, and the prefixed ones it must run,
// for the fuzz targets' checks: taken from the assembler's opcode table,
// which the core's opcode map test holds to the core code by code.
#pragma once

#include <cstdint>

#include "asm.h"

namespace veska {

// 0x01, which the core runs as a two-byte instruction that does nothing,
// and the two prefixes have no entry of their own in the table.
inline bool page1_undefined(uint8_t opcode) {
    if (opcode == 0x01 || opcode == 0x10 || opcode == 0x11) return false;
    return find_opcode(opcode) == nullptr;
}

inline bool page2_defined(uint8_t second) { return find_opcode(static_cast<uint16_t>(0x1000 | second)) != nullptr; }

inline bool page3_defined(uint8_t second) { return find_opcode(static_cast<uint16_t>(0x1100 | second)) != nullptr; }

}  // namespace veska

// The four bus operations: the only way the 6809 reaches memory and devices.
// The core declares them; the MO5 machine defines them, and tests may define
// them over a plain 64 KiB memory instead.
#pragma once

#include <cstdint>

namespace veska {

uint8_t bus_read8(uint16_t address);
// Big-endian: the byte at `address` is the high byte, the byte at
// address + 1 (wrapping at 0xFFFF) the low byte.
uint16_t bus_read16(uint16_t address);
void bus_write8(uint16_t address, uint8_t value);
// The high byte is written first, at `address`, then the low byte.
void bus_write16(uint16_t address, uint16_t value);

}  // namespace veska

// The I/O page 0xA000-0xAFFF as the bus sees it.
#pragma once

#include <cstdint>

// Kept out of line, so that the bus operations stay small enough to be
// inlined into the processor's instruction step.
[[gnu::noinline]] uint8_t io_read(uint16_t address);
[[gnu::noinline]] void io_write(uint16_t address, uint8_t value);

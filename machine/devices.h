// The I/O page 0xA000-0xAFFF as the bus sees it.
#pragma once

#include <cstdint>

uint8_t io_read(uint16_t address);
void io_write(uint16_t address, uint8_t value);

// veska-run --trace: prints the first N instructions executed, with their
// address, bytes, disassembly and the registers after them.
#pragma once

#include <cstdint>

#include "driver.h"

namespace veska {

void trace_begin(uint64_t count);
bool trace_active();
void trace_instruction(const TracedInstruction& instruction);

}  // namespace veska

#include "trace.h"

#include <cstdio>

#include "cpu.h"

namespace {
uint64_t remaining = 0;
}

void trace_begin(uint64_t count) { remaining = count; }

bool trace_active() { return remaining > 0; }

void trace_instruction(const TracedInstruction& instruction) {
    if (remaining == 0) return;
    --remaining;
    std::printf("%04X  %02X %02X %02X %02X %02X  A=%02X B=%02X X=%04X Y=%04X U=%04X S=%04X DP=%02X CC=%02X PC=%04X",
                instruction.address, instruction.bytes[0], instruction.bytes[1], instruction.bytes[2],
                instruction.bytes[3], instruction.bytes[4], reg_a(), reg_b(), cpu.X, cpu.Y, cpu.U, cpu.S, reg_dp(),
                cpu.CC, cpu.PC);
    if (instruction.status != 0) std::printf("  status=%X", instruction.status);
    std::printf("\n");
}

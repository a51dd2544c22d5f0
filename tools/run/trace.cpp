/*
 * Counts down the instructions left to print, one line each; the registers come from the live CPU
 * state, so the call belongs after the instruction has run and before the next one.
 */
#include "trace.h"

#include <cstdio>

#include <string>

#include "asm.h"
#include "cpu.h"

namespace veska {

namespace {
uint64_t remaining = 0;
}

void trace_begin(uint64_t count) { remaining = count; }

bool trace_active() { return remaining > 0; }

void trace_instruction(const TracedInstruction& instruction) {
    if (remaining == 0) return;
    --remaining;
    std::string text;
    int length = disassemble(instruction.bytes, sizeof instruction.bytes, instruction.address, text);
    char bytes[16] = "";
    // Each byte takes three characters, the next overwriting the terminating zero; five make 15
    // plus the zero, filling `bytes` exactly.
    for (int i = 0; i < length && i < 5; ++i) std::snprintf(bytes + 3 * i, 4, "%02X ", instruction.bytes[i]);
    std::printf("%04X  %-15s %-20s A=%02X B=%02X X=%04X Y=%04X U=%04X S=%04X DP=%02X CC=%02X PC=%04X",
                instruction.address, bytes, text.c_str(), reg_a(), reg_b(), cpu.X, cpu.Y, cpu.U, cpu.S, reg_dp(),
                cpu.CC, cpu.PC);
    if (instruction.status != 0) std::printf("  status=%X", instruction.status);
    std::printf("\n");
}

}  // namespace veska

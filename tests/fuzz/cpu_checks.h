// Runs the processor over a fuzzed state and checks what every step must
// hold, whatever bus it runs on. `peek` reads memory without side effects.
#pragma once

#include <cstdint>
#include <cstdio>
#include <cstdlib>

#include "cpu.h"
#include "opcode_sets.h"

namespace veska {

inline void fuzz_fail(const char* what, uint16_t pc, uint32_t status) {
    std::fprintf(stderr, "invariant broken: %s (PC %04X, status %X)\n", what, pc, status);
    std::abort();
}

// Registers from the first 14 bytes of the input.
inline void load_registers(const uint8_t* data) {
    auto word = [&](int at) { return static_cast<uint16_t>(data[at] << 8 | data[at + 1]); };
    cpu_reset();
    cpu.D = word(0);
    cpu.X = word(2);
    cpu.Y = word(4);
    cpu.U = word(6);
    cpu.S = word(8);
    cpu.PC = word(10);
    cpu.CC = data[12];
    set_dp(data[13]);
}

template <typename Peek, typename BeforeStep>
void run_checked_steps(int steps, Peek peek, BeforeStep before_step) {
    for (int step = 0; step < steps; ++step) {
        if (step % 97 == 96) raise_irq();
        before_step();
        const uint16_t pc = cpu.PC;
        const uint8_t opcode = peek(pc);
        const uint8_t second = peek(static_cast<uint16_t>(pc + 1));
        const uint16_t d = cpu.D;
        const uint8_t cc = cpu.CC;
        ExecStatus status = execute_instruction();
        if (reg_a() != (cpu.D >> 8) || reg_b() != (cpu.D & 0xFF)) fuzz_fail("A and B are the bytes of D", pc, status);
        if (status == 0) {
            if (page1_undefined(opcode)) fuzz_fail("undefined opcode executed", pc, status);
            if (opcode == 0x10 && !page2_defined(second)) fuzz_fail("undefined page-2 opcode executed", pc, status);
            if (opcode == 0x11 && !page3_defined(second)) fuzz_fail("undefined page-3 opcode executed", pc, status);
            continue;
        }
        bool page1 = status <= 0xFF && page1_undefined(opcode) && status == opcode;
        bool page2 = status == EXEC_UNDEFINED_PAGE2 && opcode == 0x10 && !page2_defined(second);
        bool page3 = status == EXEC_UNDEFINED_PAGE3 && opcode == 0x11 && !page3_defined(second);
        if (!page1 && !page2 && !page3) fuzz_fail("status is no undefined opcode there", pc, status);
        uint16_t expected_pc = static_cast<uint16_t>(pc + (page1 ? 1 : 2));  // wraps past 0xFFFF
        if (cpu.PC != expected_pc) fuzz_fail("PC just past the opcode bytes", pc, status);
        if (cpu.D != d || cpu.CC != cc) fuzz_fail("undefined opcode changed registers", pc, status);
    }
}

}  // namespace veska

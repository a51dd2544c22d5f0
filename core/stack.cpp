// 6809 stack transfers and interrupt entries: PSHS/PULS/PSHU/PULU, SWI, SWI2,
// SWI3 and the IRQ. Stacks grow downwards; stacked words are big-endian.
#include "cpu.h"

namespace {

// Postbyte bits, from bit 7 (pushed first, pulled last) to bit 0: PC, the
// other stack pointer, Y, X, DP, B, A, CC.
constexpr uint8_t STACK_PC = 0x80;
constexpr uint8_t STACK_OTHER = 0x40;
constexpr uint8_t STACK_Y = 0x20;
constexpr uint8_t STACK_X = 0x10;
constexpr uint8_t STACK_DP = 0x08;
constexpr uint8_t STACK_B = 0x04;
constexpr uint8_t STACK_A = 0x02;
constexpr uint8_t STACK_CC = 0x01;

inline void push_byte(uint16_t& stack, uint8_t value) {
    stack = static_cast<uint16_t>(stack - 1);
    bus_write8(stack, value);
}

// Low byte first, so that the high byte ends at the lower address.
inline void push_word(uint16_t& stack, uint16_t value) {
    push_byte(stack, static_cast<uint8_t>(value));
    push_byte(stack, static_cast<uint8_t>(value >> 8));
}

inline uint8_t pull_byte(uint16_t& stack) {
    const uint8_t value = bus_read8(stack);
    stack = static_cast<uint16_t>(stack + 1);
    return value;
}

inline uint16_t pull_word(uint16_t& stack) {
    const uint8_t high = pull_byte(stack);
    const uint8_t low = pull_byte(stack);
    return static_cast<uint16_t>((high << 8) | low);
}

// `other` is the pointer that bit 6 names: U on the S stack, S on the U stack.
void push_registers(uint16_t& stack, uint16_t other, uint8_t mask) {
    if (mask & STACK_PC) push_word(stack, cpu.PC);
    if (mask & STACK_OTHER) push_word(stack, other);
    if (mask & STACK_Y) push_word(stack, cpu.Y);
    if (mask & STACK_X) push_word(stack, cpu.X);
    if (mask & STACK_DP) push_byte(stack, reg_dp());
    if (mask & STACK_B) push_byte(stack, reg_b());
    if (mask & STACK_A) push_byte(stack, reg_a());
    if (mask & STACK_CC) push_byte(stack, cpu.CC);
}

void pull_registers(uint16_t& stack, uint16_t& other, uint8_t mask) {
    if (mask & STACK_CC) cpu.CC = pull_byte(stack);
    if (mask & STACK_A) set_a(pull_byte(stack));
    if (mask & STACK_B) set_b(pull_byte(stack));
    if (mask & STACK_DP) set_dp(pull_byte(stack));
    if (mask & STACK_X) cpu.X = pull_word(stack);
    if (mask & STACK_Y) cpu.Y = pull_word(stack);
    if (mask & STACK_OTHER) other = pull_word(stack);
    if (mask & STACK_PC) cpu.PC = pull_word(stack);
}

// Stacks the entire state with E set, then masks IRQ. F is left as it was
// (a real 6809's SWI and IRQ also set F; its SWI2 and SWI3 set neither).
void enter_interrupt(uint16_t vector) {
    cpu.CC |= CC_E;
    push_s(0xFF);
    cpu.CC |= CC_I;
    cpu.PC = bus_read16(vector);
}

}  // namespace

void push_s(uint8_t mask) { push_registers(cpu.S, cpu.U, mask); }
void pull_s(uint8_t mask) { pull_registers(cpu.S, cpu.U, mask); }
void push_u(uint8_t mask) { push_registers(cpu.U, cpu.S, mask); }
void pull_u(uint8_t mask) { pull_registers(cpu.U, cpu.S, mask); }

void do_swi() { enter_interrupt(VECTOR_SWI); }
void do_swi2() { enter_interrupt(VECTOR_SWI2); }
void do_swi3() { enter_interrupt(VECTOR_SWI3); }

// Ignored while I is set, and not remembered: there is no pending state.
void raise_irq() {
    if (cpu.CC & CC_I) {
        return;
    }
    enter_interrupt(VECTOR_IRQ);
}

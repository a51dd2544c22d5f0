// MC6809 cycle counts at the 1 MHz E clock: each opcode's base count in its
// addressing mode, as the datasheet lists it, and the cycles that depend on
// the instruction's operands or outcome (indexed postbyte, stack postbyte,
// long conditional branch taken, RTI of the entire state). Pure data and
// functions: nothing here runs unless a caller asks for a count.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

#include "cpu.h"

namespace veska {

// Addressing mode of an opcode, as the datasheet's columns name it.
enum class CycleMode : uint8_t {
    INHERENT,       // register forms, stack and transfer instructions
    IMMEDIATE,
    DIRECT,
    INDEXED,        // the base count; indexed_extra_cycles adds the postbyte's
    EXTENDED,
    RELATIVE,       // short branches and BSR
    LONG_RELATIVE,  // LBRA, LBSR and the long conditional branches
};

// What the datasheet's "+" or "(n)" adds to an opcode's base count.
enum class CycleExtra : uint8_t {
    NONE,
    INDEXED_POSTBYTE,  // indexed_extra_cycles(postbyte)
    STACK_POSTBYTE,    // stack_extra_cycles(postbyte): one per byte moved
    BRANCH_TAKEN,      // one more when a long conditional branch is taken
    ENTIRE_STATE,      // RTI: 9 more when the pulled CC has E set
};

// One line of the cycle table.
struct CycleEntry {
    uint16_t opcode;       // 0x00-0xFF page 1; 0x10xx page 2; 0x11xx page 3
    const char* mnemonic;  // as Motorola writes it
    CycleMode mode;
    uint8_t cycles;        // the datasheet's count; for "n+" and "n(m)" it is n
    CycleExtra extra;
};

// The table, in opcode order: page 1, then page 2, then page 3. It has a
// line exactly for each opcode that the core executes: 222 on page 1, 38 on
// page 2, 9 on page 3. The prefixes 0x10 and 0x11 are not lines of their
// own; a prefixed line's count includes its prefix byte.
constexpr size_t CYCLE_TABLE_LINES = 222 + 38 + 9;
extern const std::array<CycleEntry, CYCLE_TABLE_LINES> CYCLE_TABLE;

// The same counts indexed by the opcode byte, one array per page; a zero
// base marks an opcode that the core leaves undefined (and the prefixes).
struct OpcodeCycles {
    uint8_t base;
    CycleExtra extra;
};
using PageCycles = std::array<OpcodeCycles, 256>;
extern const PageCycles PAGE1_CYCLES;
extern const PageCycles PAGE2_CYCLES;
extern const PageCycles PAGE3_CYCLES;

// Extra cycles of an indexed postbyte, on top of the opcode's base count.
// The register bits (6 and 5) do not count. The postbytes that the core
// treats as a constant offset from R without any further byte (bit 7 clear,
// and the nine undefined forms 0x87, 0x8A, 0x8E, 0x8F, 0x90, 0x92, 0x97,
// 0x9A, 0x9E) cost as the 5-bit offset they behave as.
constexpr uint8_t indexed_extra_cycles(uint8_t postbyte) {
    if ((postbyte & 0x80) == 0) return 1;  // 5-bit offset, n,R
    switch (postbyte & 0x9F) {
    case 0x80: return 2;  // ,R+
    case 0x81: return 3;  // ,R++
    case 0x82: return 2;  // ,-R
    case 0x83: return 3;  // ,--R
    case 0x84: return 0;  // ,R
    case 0x85: return 1;  // B,R
    case 0x86: return 1;  // A,R
    case 0x88: return 1;  // n,R with an 8-bit n
    case 0x89: return 4;  // n,R with a 16-bit n
    case 0x8B: return 4;  // D,R
    case 0x8C: return 1;  // n,PCR with an 8-bit n
    case 0x8D: return 5;  // n,PCR with a 16-bit n
    case 0x91: return 6;  // [,R++]
    case 0x93: return 6;  // [,--R]
    case 0x94: return 3;  // [,R]
    case 0x95: return 4;  // [B,R]
    case 0x96: return 4;  // [A,R]
    case 0x98: return 4;  // [n,R] with an 8-bit n
    case 0x99: return 7;  // [n,R] with a 16-bit n
    case 0x9B: return 7;  // [D,R]
    case 0x9C: return 4;  // [n,PCR] with an 8-bit n
    case 0x9D: return 8;  // [n,PCR] with a 16-bit n
    case 0x9F: return 5;  // [n], extended indirect
    default: return 1;    // undefined forms: a constant offset from R
    }
}

// Extra cycles of a PSHS, PULS, PSHU or PULU postbyte: one per byte moved.
// Bits 7-4 name 16-bit registers (PC, U or S, Y, X), bits 3-0 8-bit ones
// (DP, B, A, CC).
constexpr uint8_t stack_extra_cycles(uint8_t postbyte) {
    uint8_t bytes = 0;
    for (int bit = 0; bit < 8; ++bit) {
        if (postbyte & (1u << bit)) bytes = static_cast<uint8_t>(bytes + (bit >= 4 ? 2 : 1));
    }
    return bytes;
}

// A long conditional branch costs one more cycle when it is taken.
constexpr uint8_t LONG_BRANCH_TAKEN_CYCLES = 1;
// RTI of an entire-state frame pulls A, B, DP, X, Y and U besides CC and
// PC: 9 bytes more, 15 cycles in all instead of 6.
constexpr uint8_t RTI_ENTIRE_STATE_CYCLES = 9;

// Interrupt entries: from the end of the interrupted instruction to the first
// cycle of the handler, stacking and vector fetch included. Only the IRQ is
// raised on the MO5 (with the entire state); FIRQ and NMI are given for
// completeness.
constexpr uint8_t IRQ_CYCLES = 19;
constexpr uint8_t NMI_CYCLES = 19;
constexpr uint8_t FIRQ_CYCLES = 10;

// Undefined opcodes, the ROM hooks among them. The core reads the opcode
// byte (and the second byte after a prefix) and does nothing else, so an
// undefined opcode costs what NOP costs, 2 cycles, and one more after a
// prefix, the price of a prefix byte in the datasheet's counts (CMPY is CMPX
// plus 1, LDY is LDX plus 1). A hook's body is served by the emulator in no
// MO5 time: the hook costs its 2 cycles, the RTS patched behind it its own 5.
constexpr uint8_t UNDEFINED_PAGE1_CYCLES = 2;
constexpr uint8_t UNDEFINED_PAGE23_CYCLES = 3;

// The cycles of an undefined opcode from the status the step returned for it.
constexpr uint8_t undefined_opcode_cycles(ExecStatus status) {
    return status <= 0xFF ? UNDEFINED_PAGE1_CYCLES : UNDEFINED_PAGE23_CYCLES;
}

// What the counted step (execute_cycles) adds once it has read an opcode
// byte, before it dispatches: the base count of its line, or the count of
// an undefined opcode (UNDEFINED_PAGE1_CYCLES on page 1,
// UNDEFINED_PAGE23_CYCLES on pages 2 and 3). 0 for the prefixes 0x10 and
// 0x11 on page 1: a prefixed line's count, prefix included, is added when
// the second byte is read.
using StepCycles = std::array<uint8_t, 256>;
extern const StepCycles PAGE1_STEP_CYCLES;
extern const StepCycles PAGE2_STEP_CYCLES;
extern const StepCycles PAGE3_STEP_CYCLES;

// The whole count of one instruction.
// `opcode`: 0x00-0xFF for page 1, 0x10xx or 0x11xx for pages 2 and 3. The
// prefixes 0x10 and 0x11 alone, and any other high byte, are no instruction
// and count as undefined.
// `postbyte`: the byte after the opcode byte(s): the indexed postbyte of an
// indexed form, the register mask of PSHS, PULS, PSHU and PULU; ignored by
// every other opcode.
// `condition`: for a long conditional branch, whether it was taken; for RTI,
// whether the CC it pulled had E set; ignored by every other opcode.
// Undefined opcodes give undefined_opcode_cycles of their status.
uint8_t instruction_cycles(uint16_t opcode, uint8_t postbyte, bool condition);

}  // namespace veska

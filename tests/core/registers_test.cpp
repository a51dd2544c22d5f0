// 6809 register file: reset, and TFR/EXG with every kind of register number,
// mixed widths, the hidden high bytes of A, CC and DP and the dummy register.
#include <gtest/gtest.h>

#include <cstring>

#include "cpu_test_support.h"

using namespace veska;

namespace {

constexpr uint8_t EXG = 0x1E;
constexpr uint8_t TFR = 0x1F;

struct TransferCase {
    const char* name;
    uint8_t opcode;
    uint8_t postbyte;
    Registers before;
    Registers after;
};

// Code at 0x1000: opcode, postbyte. PC is 0x1002 afterwards unless PC is the
// destination.
InstructionCase transfer_case(const TransferCase& t) {
    return {t.name,
            t.before,
            {{0x1000, {t.opcode, t.postbyte}}},
            t.after,
            {read8(0x1000, t.opcode), read8(0x1001, t.postbyte)}};
}

TEST(Reset, LoadsVectorSetsOnlyIAndKeepsRegisters) {
    prepare({.D = 0x1234, .X = 0x2345, .Y = 0x3456, .U = 0x4567, .S = 0x5678, .PC = 0x9999,
             .DP = 0xA7, .CC = 0xFF},
            {{0xFFFE, {0xF0, 0x03}}});
    cpu.ea = 0xBEEF;
    cpu.dummy = 0x5A5A;
    cpu.hidden_a = 0x11;
    flat_bus_start_recording();
    cpu_reset();
    EXPECT_EQ(current_registers(), (Registers{.D = 0x1234, .X = 0x2345, .Y = 0x3456, .U = 0x4567,
                                              .S = 0x5678, .PC = 0xF003, .DP = 0xA7, .CC = 0x10}));
    EXPECT_EQ(flat_bus.accesses, (std::vector<BusAccess>{read16(0xFFFE, 0xF003)}));
    EXPECT_EQ(cpu.ea, 0xBEEF);
    EXPECT_EQ(cpu.dummy, 0x5A5A);
    EXPECT_EQ(cpu.hidden_a, 0x11);
}

TEST(Reset, KeepsTheDirectOffsetAndBuildsTheRegisterTable) {
    std::memset(&cpu, 0, sizeof cpu);
    flat_bus_clear();
    flat_bus_load(0xFFFE, {0x20, 0x00});
    cpu.dp_word = 0x12C0;
    cpu_reset();
    EXPECT_EQ(cpu.dp_word, 0x12C0);
    EXPECT_EQ(cpu.PC, 0x2000);
    // The table is usable straight after reset: TFR X,Y.
    cpu.X = 0x4321;
    tfr(0x12);
    EXPECT_EQ(cpu.Y, 0x4321);
}

TEST(Transfers, TfrTable) {
    const TransferCase cases[] = {
        {"TFR X,Y", TFR, 0x12, {.X = 0x1234, .PC = 0x1000}, {.X = 0x1234, .Y = 0x1234, .PC = 0x1002}},
        {"TFR D,X", TFR, 0x01, {.D = 0xA55A, .PC = 0x1000}, {.D = 0xA55A, .X = 0xA55A, .PC = 0x1002}},
        {"TFR U,S", TFR, 0x34, {.U = 0x8001, .S = 0x1, .PC = 0x1000}, {.U = 0x8001, .S = 0x8001, .PC = 0x1002}},
        {"TFR S,D", TFR, 0x40, {.S = 0x7F00, .PC = 0x1000}, {.D = 0x7F00, .S = 0x7F00, .PC = 0x1002}},
        {"TFR A,B", TFR, 0x89, {.D = 0x12FF, .PC = 0x1000}, {.D = 0x1212, .PC = 0x1002}},
        {"TFR B,A", TFR, 0x98, {.D = 0x1234, .PC = 0x1000}, {.D = 0x3434, .PC = 0x1002}},
        {"TFR CC,A", TFR, 0xA8, {.D = 0x0000, .PC = 0x1000, .CC = 0x5A}, {.D = 0x5A00, .PC = 0x1002, .CC = 0x5A}},
        {"TFR DP,B", TFR, 0xB9, {.PC = 0x1000, .DP = 0xA7}, {.D = 0x00A7, .PC = 0x1002, .DP = 0xA7}},
        {"TFR B,DP", TFR, 0x9B, {.D = 0x00C0, .PC = 0x1000}, {.D = 0x00C0, .PC = 0x1002, .DP = 0xC0}},
        // Mixed widths: the source number alone sets the width.
        {"TFR X,B gives D = X", TFR, 0x19, {.D = 0xAAAA, .X = 0x1234, .PC = 0x1000}, {.D = 0x1234, .X = 0x1234, .PC = 0x1002}},
        {"TFR X,A sets A only", TFR, 0x18, {.D = 0xAABB, .X = 0x1234, .PC = 0x1000}, {.D = 0x34BB, .X = 0x1234, .PC = 0x1002}},
        {"TFR D,DP gives DP = B", TFR, 0x0B, {.D = 0x1234, .PC = 0x1000}, {.D = 0x1234, .PC = 0x1002, .DP = 0x34}},
        {"TFR X,CC", TFR, 0x1A, {.X = 0x12D5, .PC = 0x1000}, {.X = 0x12D5, .PC = 0x1002, .CC = 0xD5}},
        {"TFR D,CC", TFR, 0x0A, {.D = 0xFF00, .PC = 0x1000, .CC = 0xFF}, {.D = 0xFF00, .PC = 0x1002, .CC = 0x00}},
        {"TFR A,X keeps X high", TFR, 0x81, {.D = 0x1200, .X = 0xABCD, .PC = 0x1000}, {.D = 0x1200, .X = 0xAB12, .PC = 0x1002}},
        {"TFR A,D gives B = A", TFR, 0x80, {.D = 0x12FF, .PC = 0x1000}, {.D = 0x1212, .PC = 0x1002}},
        {"TFR B,PC jumps in page", TFR, 0x95, {.D = 0x0040, .PC = 0x1000}, {.D = 0x0040, .PC = 0x1040}},
        {"TFR X,PC", TFR, 0x15, {.X = 0x4000, .PC = 0x1000}, {.X = 0x4000, .PC = 0x4000}},
        {"TFR PC,X", TFR, 0x51, {.PC = 0x1000}, {.X = 0x1002, .PC = 0x1002}},
        {"TFR A,CC sets E F I", TFR, 0x8A, {.D = 0xD000, .PC = 0x1000}, {.D = 0xD000, .PC = 0x1002, .CC = 0xD0}},
        {"TFR A,CC clears all", TFR, 0x8A, {.D = 0x0000, .PC = 0x1000, .CC = 0xFF}, {.PC = 0x1002}},
        // Undefined destinations change no register and no flag.
        {"TFR X,6", TFR, 0x16, {.X = 0x1234, .PC = 0x1000, .CC = 0x0F}, {.X = 0x1234, .PC = 0x1002, .CC = 0x0F}},
        {"TFR D,7", TFR, 0x07, {.D = 0x1234, .PC = 0x1000}, {.D = 0x1234, .PC = 0x1002}},
        {"TFR A,12", TFR, 0x8C, {.D = 0x1234, .PC = 0x1000}, {.D = 0x1234, .PC = 0x1002}},
        {"TFR B,15", TFR, 0x9F, {.D = 0x1234, .PC = 0x1000}, {.D = 0x1234, .PC = 0x1002}},
        // The dummy register reads 0 until written.
        {"TFR 13,B", TFR, 0xD9, {.D = 0x1234, .PC = 0x1000}, {.D = 0x1200, .PC = 0x1002}},
        {"TFR 6,X is 8-bit", TFR, 0x61, {.X = 0xABCD, .PC = 0x1000}, {.X = 0xAB00, .PC = 0x1002}},
    };
    for (const TransferCase& t : cases) {
        check_instruction(transfer_case(t));
    }
}

TEST(Transfers, ExgTable) {
    const TransferCase cases[] = {
        {"EXG X,Y", EXG, 0x12, {.X = 0x1111, .Y = 0x2222, .PC = 0x1000}, {.X = 0x2222, .Y = 0x1111, .PC = 0x1002}},
        {"EXG D,U", EXG, 0x03, {.D = 0x1234, .U = 0x5678, .PC = 0x1000}, {.D = 0x5678, .U = 0x1234, .PC = 0x1002}},
        {"EXG A,B", EXG, 0x89, {.D = 0x1234, .PC = 0x1000}, {.D = 0x3412, .PC = 0x1002}},
        {"EXG A,DP", EXG, 0x8B, {.D = 0x1234, .PC = 0x1000, .DP = 0xA7}, {.D = 0xA734, .PC = 0x1002, .DP = 0x12}},
        {"EXG A,CC", EXG, 0x8A, {.D = 0x5A00, .PC = 0x1000, .CC = 0x81}, {.D = 0x8100, .PC = 0x1002, .CC = 0x5A}},
        {"EXG X,B swaps D and X", EXG, 0x19, {.D = 0x1234, .X = 0xABCD, .PC = 0x1000}, {.D = 0xABCD, .X = 0x1234, .PC = 0x1002}},
        {"EXG A,X low byte", EXG, 0x81, {.D = 0x1200, .X = 0xABCD, .PC = 0x1000}, {.D = 0xCD00, .X = 0xAB12, .PC = 0x1002}},
        {"EXG D,B", EXG, 0x09, {.D = 0x1234, .PC = 0x1000}, {.D = 0x1234, .PC = 0x1002}},
        {"EXG B,D", EXG, 0x90, {.D = 0x1234, .PC = 0x1000}, {.D = 0x1234, .PC = 0x1002}},
        {"EXG X,X", EXG, 0x11, {.X = 0x1234, .PC = 0x1000}, {.X = 0x1234, .PC = 0x1002}},
        {"EXG PC,X", EXG, 0x51, {.X = 0x3000, .PC = 0x1000}, {.X = 0x1002, .PC = 0x3000}},
        // The dummy register receives the source; the source gets its old 0.
        {"EXG X,12", EXG, 0x1C, {.X = 0x1234, .PC = 0x1000}, {.PC = 0x1002}},
    };
    for (const TransferCase& t : cases) {
        check_instruction(transfer_case(t));
    }
}

// A 16-bit transfer into A, CC or DP keeps the high byte hidden beside the
// register; a 16-bit EXG with that register as destination gives it back.
TEST(Transfers, HiddenHighBytesOfAccumulatorAConditionCodesAndDirectPage) {
    prepare({.D = 0x0042, .X = 0x1234, .Y = 0xBEEF, .U = 0x56D5, .S = 0x9876, .PC = 0x1000},
            {{0x1000, {
                  0x1F, 0x18,  // TFR X,A   A = 0x34, hidden 0x12
                  0x1E, 0x28,  // EXG Y,A   Y = 0x1234, A = 0xEF, hidden 0xBE
                  0x1F, 0x3A,  // TFR U,CC  CC = 0xD5, hidden 0x56
                  0x1E, 0x1A,  // EXG X,CC  X = 0x56D5, CC = 0x34
                  0x1F, 0x4B,  // TFR S,DP  DP = 0x76, hidden 0x98
                  0x1E, 0x0B,  // EXG D,DP  D = 0x9876, DP = 0x42, hidden 0xEF
              }}});
    for (int i = 0; i < 2; ++i) ASSERT_EQ(execute_instruction(), EXEC_OK);
    EXPECT_EQ(cpu.Y, 0x1234);
    EXPECT_EQ(reg_a(), 0xEF);
    EXPECT_EQ(cpu.hidden_a, 0xBE);
    for (int i = 0; i < 2; ++i) ASSERT_EQ(execute_instruction(), EXEC_OK);
    EXPECT_EQ(cpu.X, 0x56D5);
    EXPECT_EQ(cpu.CC, 0x34);
    EXPECT_EQ(cpu.hidden_cc, 0x12);
    for (int i = 0; i < 2; ++i) ASSERT_EQ(execute_instruction(), EXEC_OK);
    EXPECT_EQ(cpu.D, 0x9876);
    EXPECT_EQ(reg_dp(), 0x42);
    EXPECT_EQ(cpu.hidden_dp, 0xEF);
    EXPECT_EQ(cpu.PC, 0x100C);
}

// EXG X,A (0x18): A gets the low byte of X, X gets the hidden byte above the
// old A.
TEST(Transfers, ExgXAReturnsTheHiddenByte) {
    prepare({.D = 0x12FF, .X = 0xABCD, .PC = 0x1000}, {{0x1000, {0x1E, 0x18}}});
    cpu.hidden_a = 0x77;
    ASSERT_EQ(execute_instruction(), EXEC_OK);
    EXPECT_EQ(reg_a(), 0xCD);
    EXPECT_EQ(reg_b(), 0xFF);
    EXPECT_EQ(cpu.X, 0x7712);
    EXPECT_EQ(cpu.hidden_a, 0xAB);
}

// One dummy word serves 6, 7 and 12-15: 16-bit writes store the word, 8-bit
// writes its low byte; reads give the word or its low byte.
TEST(Transfers, DummyRegister) {
    prepare({.D = 0x5A00, .X = 0x1234, .Y = 0xFFFF, .PC = 0x1000},
            {{0x1000, {
                  0x1F, 0x17,  // TFR X,7    dummy = 0x1234
                  0x1F, 0x8E,  // TFR A,14   dummy low byte = 0x5A: 0x125A
                  0x1F, 0xF9,  // TFR 15,B   B = 0x5A
                  0x1E, 0x2C,  // EXG Y,12   Y = 0x125A, dummy = 0xFFFF
              }}});
    ASSERT_EQ(execute_instruction(), EXEC_OK);
    EXPECT_EQ(cpu.dummy, 0x1234);
    ASSERT_EQ(execute_instruction(), EXEC_OK);
    EXPECT_EQ(cpu.dummy, 0x125A);
    ASSERT_EQ(execute_instruction(), EXEC_OK);
    EXPECT_EQ(cpu.D, 0x5A5A);
    ASSERT_EQ(execute_instruction(), EXEC_OK);
    EXPECT_EQ(cpu.Y, 0x125A);
    EXPECT_EQ(cpu.dummy, 0xFFFF);
}

}  // namespace

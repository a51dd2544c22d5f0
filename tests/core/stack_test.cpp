// 6809 stacks and interrupts: PSHS/PULS/PSHU/PULU byte order, SWI, SWI2, SWI3,
// the IRQ entry and RTI.
#include <gtest/gtest.h>

#include "cpu_test_support.h"

using namespace veska;

namespace {

// Runs stack and interrupt instructions and compares the registers and the exact order of bus
// accesses with what is expected. Single instructions go to check_instruction as start registers,
// memory, end registers and access list, and the lists for full frames come from
// entire_state_writes joined by concat. The IRQ and CWAI tests span several steps, so they call
// prepare, raise_irq and execute_instruction themselves. Those work on the shared cpu and
// flat_bus, so prepare has to come first, and recording has to start before the action whose
// accesses are checked.
constexpr uint16_t CODE = CODE_ADDRESS;

// Distinct values in every register, so that each stacked byte is known.
constexpr Registers DISTINCT = {.D = 0x1122, .X = 0x4455, .Y = 0x6677, .U = 0x8899, .S = 0x8000,
                                .PC = CODE, .DP = 0x33, .CC = 0x0F};

// The entire-state frame of DISTINCT pushed at `top` (PC as given, `other`
// the other stack pointer), as bus writes from the first to the last.
std::vector<BusAccess> entire_state_writes(uint16_t top, uint16_t pc, uint16_t other, uint8_t cc) {
    // Lowest stacked address last: PC low goes to top - 1 and CC to top - 12, so a frame at 0x8000
    // runs from 0x7FFF down to 0x7FF4. The seven bytes from 0x77 to 0x11 are Y, X, DP, B and A of
    // DISTINCT written out, so a caller must leave those registers at their DISTINCT values.
    const uint8_t bytes[12] = {static_cast<uint8_t>(pc), static_cast<uint8_t>(pc >> 8),
                               static_cast<uint8_t>(other), static_cast<uint8_t>(other >> 8),
                               0x77, 0x66, 0x55, 0x44, 0x33, 0x22, 0x11, cc};
    std::vector<BusAccess> writes;
    for (int i = 0; i < 12; ++i) {
        // The cast brings the address back to 16 bits, since the subtraction is done in int.
        writes.push_back(write8(static_cast<uint16_t>(top - 1 - i), bytes[i]));
    }
    return writes;
}

// Takes the first list by value, so the append works on a copy and the caller's list stays as it
// was. The order of the arguments is the order expected on the bus.
std::vector<BusAccess> concat(std::vector<BusAccess> first, const std::vector<BusAccess>& second) {
    first.insert(first.end(), second.begin(), second.end());
    return first;
}

// The stacked PC is CODE + 2 because the postbyte has been fetched before the first push. Twelve
// bytes take S from 0x8000 to 0x7FF4.
TEST(Stack, PshsEntireStateLayout) {
    Registers after = DISTINCT;
    after.S = 0x7FF4;
    after.PC = CODE + 2;
    check_instruction({"PSHS 0xFF", DISTINCT, {{CODE, {0x34, 0xFF}}}, after,
                       concat({read8(CODE, 0x34), read8(CODE + 1, 0xFF)},
                              entire_state_writes(0x8000, CODE + 2, 0x8899, 0x0F))});
    // From the new S upwards: CC, A, B, DP, X, Y, U, PC.
    const uint8_t frame[12] = {0x0F, 0x11, 0x22, 0x33, 0x44, 0x55, 0x66, 0x77, 0x88, 0x99, 0x10, 0x02};
    // Checks the layout from memory as well as from the access list. Each 16-bit register has its
    // high byte at the lower address, so PC 0x1002 ends the frame as 0x10, 0x02.
    for (int offset = 0; offset < 12; ++offset) {
        EXPECT_EQ(flat_bus.memory[0x7FF4 + offset], frame[offset]) << "S + " << offset;
    }
}

// Pulls read upwards from S, the reverse of the push order. The frame holds PC 0x3000, so
// execution continues there and not at CODE + 2.
TEST(Stack, PulsEntireStateReloadsEverything) {
    const std::vector<uint8_t> frame = {0x0F, 0x11, 0x22, 0x33, 0x44, 0x55, 0x66, 0x77, 0x88, 0x99, 0x30, 0x00};
    std::vector<BusAccess> accesses = {read8(CODE, 0x35), read8(CODE + 1, 0xFF)};
    for (int offset = 0; offset < 12; ++offset) {
        accesses.push_back(read8(static_cast<uint16_t>(0x7FF4 + offset), frame[static_cast<size_t>(offset)]));
    }
    check_instruction({"PULS 0xFF", {.S = 0x7FF4, .PC = CODE}, {{CODE, {0x35, 0xFF}}, {0x7FF4, frame}},
                       {.D = 0x1122, .X = 0x4455, .Y = 0x6677, .U = 0x8899, .S = 0x8000, .PC = 0x3000, .DP = 0x33,
                        .CC = 0x0F},
                       accesses});
}

// Mask bits used here are 0x01 CC, 0x02 A, 0x04 B, 0x08 DP, 0x10 X, 0x20 Y, 0x40 the other stack
// pointer and 0x80 PC; 0x29 is therefore Y, DP and CC, pushed in that order. Addresses wrap at 16
// bits: a push at S = 0 writes 0xFFFF first, and a pull of X at 0xFFFF takes its low byte from
// 0x0000. An empty mask still costs the postbyte fetch but touches no stack.
TEST(Stack, OtherStackPointerSmallMasksAndWrap) {
    check_instructions({
        {"PSHS 0x40 stores U", {.U = 0xABCD, .S = 0x8000, .PC = CODE}, {{CODE, {0x34, 0x40}}},
         {.U = 0xABCD, .S = 0x7FFE, .PC = CODE + 2},
         {read8(CODE, 0x34), read8(CODE + 1, 0x40), write8(0x7FFF, 0xCD), write8(0x7FFE, 0xAB)}},
        {"PSHU 0x40 stores S", {.U = 0x6000, .S = 0x1234, .PC = CODE}, {{CODE, {0x36, 0x40}}},
         {.U = 0x5FFE, .S = 0x1234, .PC = CODE + 2},
         {read8(CODE, 0x36), read8(CODE + 1, 0x40), write8(0x5FFF, 0x34), write8(0x5FFE, 0x12)}},
        {"PULU 0x40 loads S", {.U = 0x6000, .S = 0x1234, .PC = CODE}, {{CODE, {0x37, 0x40}}, {0x6000, {0x56, 0x78}}},
         {.U = 0x6002, .S = 0x5678, .PC = CODE + 2},
         {read8(CODE, 0x37), read8(CODE + 1, 0x40), read8(0x6000, 0x56), read8(0x6001, 0x78)}},
        {"PULS 0x40 loads U", {.U = 0x1111, .S = 0x7000, .PC = CODE}, {{CODE, {0x35, 0x40}}, {0x7000, {0x56, 0x78}}},
         {.U = 0x5678, .S = 0x7002, .PC = CODE + 2},
         {read8(CODE, 0x35), read8(CODE + 1, 0x40), read8(0x7000, 0x56), read8(0x7001, 0x78)}},
        {"PSHS A,B at S = 0 wraps", {.D = 0x1122, .S = 0x0000, .PC = CODE}, {{CODE, {0x34, 0x06}}},
         {.D = 0x1122, .S = 0xFFFE, .PC = CODE + 2},
         {read8(CODE, 0x34), read8(CODE + 1, 0x06), write8(0xFFFF, 0x22), write8(0xFFFE, 0x11)}},
        {"PULS X across FFFF", {.S = 0xFFFF, .PC = CODE}, {{CODE, {0x35, 0x10}}, {0xFFFF, {0x12}}, {0x0000, {0x34}}},
         {.X = 0x1234, .S = 0x0001, .PC = CODE + 2},
         {read8(CODE, 0x35), read8(CODE + 1, 0x10), read8(0xFFFF, 0x12), read8(0x0000, 0x34)}},
        {"PULS 0x80 returns", {.S = 0x7000, .PC = CODE}, {{CODE, {0x35, 0x80}}, {0x7000, {0x23, 0x45}}},
         {.S = 0x7002, .PC = 0x2345}, {read8(CODE, 0x35), read8(CODE + 1, 0x80), read8(0x7000, 0x23), read8(0x7001, 0x45)}},
        {"PSHS CC,DP,Y", {.Y = 0xBEEF, .S = 0x8000, .PC = CODE, .DP = 0xA7, .CC = 0x55}, {{CODE, {0x34, 0x29}}},
         {.Y = 0xBEEF, .S = 0x7FFC, .PC = CODE + 2, .DP = 0xA7, .CC = 0x55},
         {read8(CODE, 0x34), read8(CODE + 1, 0x29), write8(0x7FFF, 0xEF), write8(0x7FFE, 0xBE), write8(0x7FFD, 0xA7),
          write8(0x7FFC, 0x55)}},
        {"PSHS 0x00 does nothing", {.S = 0x8000, .PC = CODE}, {{CODE, {0x34, 0x00}}}, {.S = 0x8000, .PC = CODE + 2},
         {read8(CODE, 0x34), read8(CODE + 1, 0x00)}},
    });
}

// U is now the stack and S the value stacked in its place. S gets 0x8899, the U of DISTINCT, so
// the frame has the same bytes as the PSHS one, only at 0x6000.
TEST(Stack, PshuEntireStateStacksS) {
    Registers before = DISTINCT;
    before.U = 0x6000;
    before.S = 0x8899;
    Registers after = before;
    after.U = 0x5FF4;
    after.PC = CODE + 2;
    check_instruction({"PSHU 0xFF", before, {{CODE, {0x36, 0xFF}}}, after,
                       concat({read8(CODE, 0x36), read8(CODE + 1, 0xFF)},
                              entire_state_writes(0x6000, CODE + 2, 0x8899, 0x0F))});
}

// SWI, SWI2 and SWI3 stack the entire state with E set, then set I and
// leave F alone.
TEST(Interrupts, SoftwareInterrupts) {
    const struct {
        const char* name;
        std::vector<uint8_t> code;
        uint16_t vector;
    } interrupts[] = {{"SWI", {0x3F}, 0xFFFA}, {"SWI2", {0x10, 0x3F}, 0xFFF4}, {"SWI3", {0x11, 0x3F}, 0xFFF2}};
    for (const auto& interrupt : interrupts) {
        for (uint8_t cc : std::initializer_list<uint8_t>{0x00, 0x41, 0x50}) {
            Registers before = DISTINCT;
            before.CC = cc;
            Registers after = before;
            after.S = 0x7FF4;
            after.PC = 0xE123;
            after.CC = static_cast<uint8_t>(cc | CC_E | CC_I);
            // The return address lies after the whole opcode, prefix included: CODE + 1 for SWI,
            // CODE + 2 for SWI2 and SWI3.
            const uint16_t next = static_cast<uint16_t>(CODE + interrupt.code.size());
            check_instruction({std::string(interrupt.name) + " cc " + std::to_string(cc), before,
                               {{CODE, interrupt.code}, {interrupt.vector, {0xE1, 0x23}}}, after,
                               concat(concat(code_reads(CODE, interrupt.code),
                                             entire_state_writes(0x8000, next, 0x8899, static_cast<uint8_t>(cc | CC_E))),
                                      {read16(interrupt.vector, 0xE123)})});
        }
    }
}

TEST(Interrupts, IrqMaskedChangesNothingAndIsNotRemembered) {
    prepare({.S = 0x8000, .PC = CODE, .CC = 0xFF}, {{CODE, {0x1C, 0x00, 0x12}}, {0xFFF8, {0xE0, 0x00}}});
    flat_bus_start_recording();
    raise_irq();
    EXPECT_TRUE(flat_bus.accesses.empty());
    EXPECT_EQ(current_registers(), (Registers{.S = 0x8000, .PC = CODE, .CC = 0xFF}));
    // Unmasking afterwards does not bring the request back.
    ASSERT_EQ(execute_instruction(), EXEC_OK);  // ANDCC #0x00
    ASSERT_EQ(execute_instruction(), EXEC_OK);  // NOP
    EXPECT_EQ(current_registers(), (Registers{.S = 0x8000, .PC = CODE + 3, .CC = 0x00}));
    // The recording has run since before raise_irq, so these three code fetches also prove that no
    // frame was pushed and no vector read after the unmasking.
    EXPECT_EQ(flat_bus.accesses,
              (std::vector<BusAccess>{read8(CODE, 0x1C), read8(CODE + 1, 0x00), read8(CODE + 2, 0x12)}));
}

TEST(Interrupts, IrqStacksEverythingAndRtiRestoresIt) {
    Registers before = DISTINCT;
    before.CC = 0x4F;  // F set, I clear
    prepare(before, {{CODE, {0x12}}, {0xFFF8, {0xE0, 0x00}}, {0xE000, {0x3B}}});
    flat_bus_start_recording();
    raise_irq();
    Registers in_handler = before;
    in_handler.S = 0x7FF4;
    in_handler.PC = 0xE000;
    in_handler.CC = 0xDF;  // E and I set, F kept
    EXPECT_EQ(current_registers(), in_handler);
    EXPECT_EQ(flat_bus.accesses,
              concat(entire_state_writes(0x8000, CODE, 0x8899, 0xCF), {read16(0xFFF8, 0xE000)}));

    // The handler scrambles the registers; RTI pulls all 12 bytes back.
    set_registers({.S = 0x7FF4, .PC = 0xE000, .CC = 0x10});
    flat_bus_start_recording();
    // The live CC is 0x10, with E clear, so RTI can restore all 12 bytes only by testing E in the
    // CC it has just pulled, 0xCF.
    ASSERT_EQ(execute_instruction(), EXEC_OK);
    Registers returned = before;
    returned.CC = 0xCF;  // the stacked CC, E included
    EXPECT_EQ(current_registers(), returned);
    EXPECT_EQ(flat_bus.accesses.size(), 1u + 12u);
}

// The reverse case: the live CC has E set, the pulled 0x05 has it clear. Three bytes are taken, S
// ends at 0x7003 and the 0x99 there stays unread.
TEST(Interrupts, RtiWithEClearPullsCcAndPcOnly) {
    check_instruction({"RTI E clear", {.D = 0x1234, .S = 0x7000, .PC = CODE, .CC = 0xFF},
                       {{CODE, {0x3B}}, {0x7000, {0x05, 0x23, 0x45, 0x99}}},
                       {.D = 0x1234, .S = 0x7003, .PC = 0x2345, .CC = 0x05},
                       {read8(CODE, 0x3B), read8(0x7000, 0x05), read8(0x7001, 0x23), read8(0x7002, 0x45)}});
}

// CWAI does not stack or wait; the next IRQ stacks the entire state and RTI
// returns to where execution had got to.
TEST(Interrupts, CwaiThenIrqThenRti) {
    prepare({.D = 0xAA55, .S = 0x8000, .PC = CODE, .CC = 0x1F},
            {{CODE, {
                  0x3C, 0xEF,  // CWAI #0xEF   E set, I cleared
                  0x4C,        // INCA         runs at once
              }},
             {0xFFF8, {0xE0, 0x00}},
             {0xE000, {
                  0x4F,  // CLRA
                  0x3B,  // RTI
              }}});
    ASSERT_EQ(execute_instruction(), EXEC_OK);
    // 0x1F AND 0xEF gives 0x0F, and setting E makes it 0x8F. S has not moved, as nothing is
    // stacked yet.
    EXPECT_EQ(cpu.CC, 0x8F);
    EXPECT_EQ(cpu.S, 0x8000);
    ASSERT_EQ(execute_instruction(), EXEC_OK);
    EXPECT_EQ(reg_a(), 0xAB);
    // Taken because CWAI cleared I. The frame is pushed now, so it holds A = 0xAB from after the
    // INCA.
    raise_irq();
    EXPECT_EQ(cpu.PC, 0xE000);
    EXPECT_EQ(cpu.S, 0x7FF4);
    ASSERT_EQ(execute_instruction(), EXEC_OK);
    ASSERT_EQ(execute_instruction(), EXEC_OK);
    EXPECT_EQ(cpu.PC, CODE + 3);
    EXPECT_EQ(reg_a(), 0xAB);
    EXPECT_EQ(cpu.S, 0x8000);
    EXPECT_EQ(cpu.CC & CC_I, 0);
}

}  // namespace

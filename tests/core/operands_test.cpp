// 6809 operand fetch: direct, extended and every indexed postbyte form,
// with the bus accesses each one makes.
#include <gtest/gtest.h>

#include "cpu_test_support.h"

using namespace veska;

namespace {

// Each test puts operand bytes at a chosen PC with prepare, starts bus recording and calls one
// fetch function directly, with no opcode involved. It then compares the returned address, the cpu
// fields and the recorded accesses with literal values. The indexed tests share one checker, fed
// first by a table of single forms and then by a loop over postbytes. The cpu and the bus are
// globals, so prepare has to run before the fetch and recording has to be on when the fetch
// starts.
constexpr uint16_t CODE = 0x4000;

TEST(DirectMode, PageFromDpAndOffsetKept) {
    prepare({.PC = CODE, .DP = 0xA7}, {{CODE, {0xC0}}});
    flat_bus_start_recording();
    EXPECT_EQ(fetch_direct_ea(), 0xA7C0);
    EXPECT_EQ(cpu.PC, CODE + 1);
    // dp_word keeps the full address, offset included: DP 0xA7 and operand 0xC0 leave 0xA7C0, not
    // just the page.
    EXPECT_EQ(cpu.dp_word, 0xA7C0);
    EXPECT_EQ(flat_bus.accesses, (std::vector<BusAccess>{read8(CODE, 0xC0)}));
}

TEST(ExtendedMode, TwoByteReadsHighFirst) {
    // The operand straddles the top of memory: the high byte comes from 0xFFFF, the low byte from
    // 0x0000, and PC wraps to 0x0001.
    prepare({.PC = 0xFFFF}, {{0xFFFF, {0x12}}, {0x0000, {0x34}}});
    flat_bus_start_recording();
    EXPECT_EQ(fetch_extended_ea(), 0x1234);
    EXPECT_EQ(cpu.PC, 0x0001);
    EXPECT_EQ(cpu.ea, 0x1234);
    EXPECT_EQ(flat_bus.accesses,
              (std::vector<BusAccess>{read8(0xFFFF, 0x12), read8(0x0000, 0x34)}));
}

// Registers a row leaves out take the same default in `before` and `after`, so the comparison also
// catches a change to a register the row does not name.
struct IndexedCase {
    const char* name;
    std::vector<uint8_t> bytes;  // postbyte and offset bytes, at CODE
    Registers before;            // PC is CODE
    std::vector<MemoryBytes> memory;
    uint16_t ea;
    Registers after;                  // PC is CODE plus the bytes consumed
    std::vector<BusAccess> indirect;  // accesses after the operand bytes
    // -1 means `ea` must keep the marker set before the fetch. Forms with a 16-bit operand leave
    // that raw operand there, not the result: "n16,S" returns 0x2234 but leaves 0x1234.
    int ea_field = -1;                // what `ea` holds afterwards, when set
};

// Taken by value because both PC fields are filled in here. The expected PC comes from the length
// of `bytes`, so a row must list exactly the bytes its form consumes.
void check_indexed(IndexedCase c) {
    SCOPED_TRACE(c.name);
    c.before.PC = CODE;
    c.after.PC = static_cast<uint16_t>(CODE + c.bytes.size());
    std::vector<MemoryBytes> memory = c.memory;
    memory.push_back({CODE, c.bytes});
    prepare(c.before, memory);
    cpu.ea = 0x5555;
    flat_bus_start_recording();
    EXPECT_EQ(fetch_indexed_ea(), c.ea);
    flat_bus_stop_recording();
    EXPECT_EQ(current_registers(), c.after);
    std::vector<BusAccess> expected;
    // Operand bytes are expected as single 8-bit reads in address order, ahead of the one 16-bit
    // pointer read of an indirect form. Comparing whole vectors also fixes the width, value and
    // number of accesses.
    for (size_t i = 0; i < c.bytes.size(); ++i) {
        expected.push_back(read8(static_cast<uint16_t>(CODE + i), c.bytes[i]));
    }
    expected.insert(expected.end(), c.indirect.begin(), c.indirect.end());
    EXPECT_EQ(flat_bus.accesses, expected);
    EXPECT_EQ(cpu.ea, c.ea_field >= 0 ? c.ea_field : 0x5555);
}

const std::vector<MemoryBytes> POINTER_AT_1000 = {{0x1000, {0xAB, 0xCD}}};

TEST(IndexedMode, DefinedForms) {
    // Accumulator and 8-bit offsets are signed: B = 0x80 takes X from 0x1000 to 0x0F80. PCR
    // offsets count from the PC after the offset bytes, so {0x8C, 0x80} gives 0x4002 - 128 =
    // 0x3F82, and {0x9D, 0xF0, 0x00} gives 0x4003 + 0xF000, which wraps to 0x3003. Increments
    // return the old register value, decrements the new one.
    const IndexedCase cases[] = {
        {",X+", {0x80}, {.X = 0x1000}, {}, 0x1000, {.X = 0x1001}, {}},
        {",Y++ wraps", {0xA1}, {.Y = 0xFFFF}, {}, 0xFFFF, {.Y = 0x0001}, {}},
        {",-U wraps", {0xC2}, {.U = 0x0000}, {}, 0xFFFF, {.U = 0xFFFF}, {}},
        {",--S", {0xE3}, {.S = 0x1000}, {}, 0x0FFE, {.S = 0x0FFE}, {}},
        {",X", {0x84}, {.X = 0x1234}, {}, 0x1234, {.X = 0x1234}, {}},
        {"B,X signed", {0x85}, {.D = 0x0080, .X = 0x1000}, {}, 0x0F80, {.D = 0x0080, .X = 0x1000}, {}},
        {"A,Y", {0xA6}, {.D = 0x7F00, .Y = 0x2000}, {}, 0x207F, {.D = 0x7F00, .Y = 0x2000}, {}},
        {"n8,U", {0xC8, 0xFE}, {.U = 0x3000}, {}, 0x2FFE, {.U = 0x3000}, {}},
        {"n16,S", {0xE9, 0x12, 0x34}, {.S = 0x1000}, {}, 0x2234, {.S = 0x1000}, {}, 0x1234},
        {"D,X with D = FFFF", {0x8B}, {.D = 0xFFFF, .X = 0x1000}, {}, 0x0FFF, {.D = 0xFFFF, .X = 0x1000}, {}},
        {"n8,PCR zero", {0x8C, 0x00}, {}, {}, CODE + 2, {}, {}},
        {"n8,PCR negative", {0x8C, 0x80}, {}, {}, CODE + 2 - 128, {}, {}},
        {"n16,PCR", {0x8D, 0x10, 0x00}, {}, {}, CODE + 3 + 0x1000, {}, {}, 0x1000},
        {"[,X++] reads at the old X", {0x91}, {.X = 0x1000}, POINTER_AT_1000, 0xABCD, {.X = 0x1002},
         {read16(0x1000, 0xABCD)}},
        {"[,--Y]", {0xB3}, {.Y = 0x1002}, POINTER_AT_1000, 0xABCD, {.Y = 0x1000}, {read16(0x1000, 0xABCD)}},
        {"[,U]", {0xD4}, {.U = 0x1000}, POINTER_AT_1000, 0xABCD, {.U = 0x1000}, {read16(0x1000, 0xABCD)}},
        {"[B,S]", {0xF5}, {.D = 0x00FF, .S = 0x1001}, POINTER_AT_1000, 0xABCD, {.D = 0x00FF, .S = 0x1001},
         {read16(0x1000, 0xABCD)}},
        {"[A,X]", {0x96}, {.D = 0x0200, .X = 0x0FFE}, POINTER_AT_1000, 0xABCD, {.D = 0x0200, .X = 0x0FFE},
         {read16(0x1000, 0xABCD)}},
        {"[n8,Y]", {0xB8, 0x10}, {.Y = 0x0FF0}, POINTER_AT_1000, 0xABCD, {.Y = 0x0FF0}, {read16(0x1000, 0xABCD)}},
        {"[n16,X]", {0x99, 0x00, 0x10}, {.X = 0x0FF0}, POINTER_AT_1000, 0xABCD, {.X = 0x0FF0},
         {read16(0x1000, 0xABCD)}, 0x0010},
        {"[D,U]", {0xDB}, {.D = 0x0800, .U = 0x0800}, POINTER_AT_1000, 0xABCD, {.D = 0x0800, .U = 0x0800},
         {read16(0x1000, 0xABCD)}},
        {"[n8,PCR]", {0x9C, 0x10}, {}, {{CODE + 0x12, {0x12, 0x34}}}, 0x1234, {}, {read16(CODE + 0x12, 0x1234)}},
        {"[n16,PCR]", {0x9D, 0xF0, 0x00}, {}, {{0x3003, {0x12, 0x34}}}, 0x1234, {}, {read16(0x3003, 0x1234)}, 0xF000},
        {"[n] 0x9F", {0x9F, 0x10, 0x00}, {.X = 0x7777}, POINTER_AT_1000, 0xABCD, {.X = 0x7777},
         {read16(0x1000, 0xABCD)}, 0x1000},
        {"[n] 0xBF", {0xBF, 0x10, 0x00}, {.Y = 0x7777}, POINTER_AT_1000, 0xABCD, {.Y = 0x7777},
         {read16(0x1000, 0xABCD)}, 0x1000},
        {"[n] 0xDF", {0xDF, 0x10, 0x00}, {.U = 0x7777}, POINTER_AT_1000, 0xABCD, {.U = 0x7777},
         {read16(0x1000, 0xABCD)}, 0x1000},
        {"[n] 0xFF", {0xFF, 0x10, 0x00}, {.S = 0x7777}, POINTER_AT_1000, 0xABCD, {.S = 0x7777},
         {read16(0x1000, 0xABCD)}, 0x1000},
        {"[,X] pointer at FFFF wraps", {0x94}, {.X = 0xFFFF}, {{0xFFFF, {0x12}}, {0x0000, {0x34}}}, 0x1234,
         {.X = 0xFFFF}, {read16(0xFFFF, 0x1234)}},
        // 5-bit offsets, sign-extended.
        {"0x0F: X+15", {0x0F}, {.X = 0x1000}, {}, 0x100F, {.X = 0x1000}, {}},
        {"0x10: X-16", {0x10}, {.X = 0x1000}, {}, 0x0FF0, {.X = 0x1000}, {}},
        {"0x1F: X-1", {0x1F}, {.X = 0x1000}, {}, 0x0FFF, {.X = 0x1000}, {}},
        {"0x7F: S-1", {0x7F}, {.S = 0x1000}, {}, 0x0FFF, {.S = 0x1000}, {}},
        {"0x4A: U+10", {0x4A}, {.U = 0xFFFF}, {}, 0x0009, {.U = 0xFFFF}, {}},
        // The undefined forms: fixed offsets, nothing read, nothing changed.
        {"0x87: X-121", {0x87}, {.X = 0x1000}, {}, 0x1000 - 121, {.X = 0x1000}, {}},
        {"0xAA: Y-118", {0xAA}, {.Y = 0x1000}, {}, 0x1000 - 118, {.Y = 0x1000}, {}},
        {"0xCE: U-114", {0xCE}, {.U = 0x1000}, {}, 0x1000 - 114, {.U = 0x1000}, {}},
        {"0xEF: S-113", {0xEF}, {.S = 0x1000}, {}, 0x1000 - 113, {.S = 0x1000}, {}},
        {"0x90: X-16", {0x90}, {.X = 0x1000}, {}, 0x1000 - 16, {.X = 0x1000}, {}},
        {"0x92: X-14", {0x92}, {.X = 0x1000}, {}, 0x1000 - 14, {.X = 0x1000}, {}},
        {"0xB7: Y-9", {0xB7}, {.Y = 0x1000}, {}, 0x1000 - 9, {.Y = 0x1000}, {}},
        {"0x9A: X-6", {0x9A}, {.X = 0x1000}, {}, 0x1000 - 6, {.X = 0x1000}, {}},
        {"0x9E: X-2", {0x9E}, {.X = 0x1000}, {}, 0x1000 - 2, {.X = 0x1000}, {}},
    };
    for (const IndexedCase& c : cases) {
        check_indexed(c);
    }
}

// Every postbyte that takes the offset path, in all four registers: the EA
// is the register plus the 5-bit offset, or the fixed offset of an undefined
// form, with only the postbyte read and no register changed.
TEST(IndexedMode, OffsetPathOverAllPostbytes) {
    // Keyed by the low five bits, as bits 5 and 6 only pick the register. With bit 4 clear the
    // offset is the low bits minus 128 (7 - 128 = -121); with it set, minus 32 (0x17 is 23 - 32 =
    // -9).
    const struct {
        uint8_t low_bits;
        int offset = 0;
    } undefined_forms[] = {{0x07, -121}, {0x0A, -118}, {0x0E, -114}, {0x0F, -113}, {0x10, -16},
                           {0x12, -14},  {0x17, -9},   {0x1A, -6},   {0x1E, -2}};
    int checked = 0;
    for (int postbyte = 0; postbyte < 256; ++postbyte) {
        int offset = 0;
        if (postbyte < 0x80) {
            const int five_bits = postbyte & 0x1F;
            // Sign extension of five bits: 0x0F stays 15, 0x10 becomes -16 and 0x1F becomes -1.
            offset = five_bits < 16 ? five_bits : five_bits - 32;
        } else {
            bool found = false;
            for (const auto& form : undefined_forms) {
                if ((postbyte & 0x1F) == form.low_bits) {
                    offset = form.offset;
                    found = true;
                }
            }
            // The remaining postbytes with bit 7 set use other addressing forms, so they are
            // skipped and not counted.
            if (!found) continue;
        }
        ++checked;
        // Both halves of D are nonzero, so an accumulator added by mistake would shift the
        // address. S is small enough that negative offsets wrap below zero: 0x0010 - 121 gives
        // 0xFF97.
        const Registers before = {.D = 0x8080, .X = 0x1000, .Y = 0x2000, .U = 0x3000, .S = 0x0010};
        // The order must match bits 5 and 6 of the postbyte: 0xAA has 01 there and selects Y.
        const uint16_t bases[] = {before.X, before.Y, before.U, before.S};
        // `before` also serves as the expected `after`, since no register but PC may change.
        IndexedCase c = {"offset path", {static_cast<uint8_t>(postbyte)}, before, {},
                         static_cast<uint16_t>(bases[(postbyte >> 5) & 3] + offset), before, {}};
        SCOPED_TRACE(postbyte);
        check_indexed(c);
    }
    // 128 postbytes below 0x80 plus nine forms in four registers make 164. The count keeps a wrong
    // skip condition from quietly dropping cases.
    EXPECT_EQ(checked, 128 + 9 * 4);
}

}  // namespace

// 6809 pages 2 and 3: long conditional branches, the D, Y, U and S compares,
// loads and stores, and the undefined second bytes.
#include <gtest/gtest.h>

#include <string>

#include "cpu_test_support.h"

using namespace veska;

namespace {

// Generates prefixed instructions, whose first byte 0x10 or 0x11 selects the page, and checks
// registers and bus accesses through check_instructions. The two opcode bytes are separate byte
// reads, so lengths and branch bases are one byte more than those of the same opcode without a
// prefix. Loops over forms and operands fill the compare, load and store cases, and the remaining
// corners are written out by hand. Indexed forms are re-pointed from Y to X after encoding,
// because Y is itself under test here, so X must hold TARGET. The last test covers second bytes
// that have no instruction and must report a status according to the prefix.
constexpr uint16_t CODE = CODE_ADDRESS;
constexpr uint16_t TARGET = OPERAND_ADDRESS;

// Puts the operand accesses after the code fetches, which is the order the bus must show. `first`
// is a copy, so the caller's vector is not changed.
std::vector<BusAccess> concat(std::vector<BusAccess> first, const std::vector<BusAccess>& second) {
    first.insert(first.end(), second.begin(), second.end());
    return first;
}

// Gives the distance from the immediate opcode to the one for the form, to be added to the second
// byte: CMPD goes from 0x83 to 0x93, 0xA3 and 0xB3. Immediate forms fall to the default and add
// nothing.
uint8_t mode_bits(Form form) {
    switch (form) {
    case Form::DIRECT: return 0x10;
    case Form::INDEXED: return 0x20;
    case Form::EXTENDED: return 0x30;
    default: return 0x00;
    }
}

TEST(LongBranches, EveryConditionUnderEveryFlagCombination) {
    std::vector<InstructionCase> cases;
    // The range starts at 0x21 because 0x10 0x20 is not an instruction; UndefinedSecondBytes
    // checks that one.
    for (int second = 0x21; second <= 0x2F; ++second) {
        for (int flags = 0; flags < 16; ++flags) {
            const bool n = flags & CC_N, z = flags & CC_Z, v = flags & CC_V, c = flags & CC_C;
            // The first entry is never looked up, but it must stay so that the low nibble of the
            // second byte is the index.
            const bool taken[16] = {true,    false,  !c && !z,     c || z, !c, c,
                                    !z,      z,      !v,           v,      !n, n,
                                    n == v,  n != v, !z && n == v, z || n != v};
            const bool t = taken[second - 0x20];
            const uint8_t cc = static_cast<uint8_t>(0xF0 | flags);
            std::vector<BusAccess> accesses = {read8(CODE, 0x10), read8(CODE + 1, static_cast<uint8_t>(second))};
            // The 16-bit offset is one word access, expected only for a taken branch. Otherwise PC
            // steps over it with no read.
            if (t) accesses.push_back(read16(CODE + 2, 0x0100));
            // The offset counts from the end of the four-byte instruction, so a taken branch
            // reaches CODE + 4 + 0x100. The name prints the second byte in decimal: 39 is 0x27.
            cases.push_back({"long branch " + std::to_string(second) + " flags " + std::to_string(flags),
                             {.PC = CODE, .CC = cc},
                             {{CODE, {0x10, static_cast<uint8_t>(second), 0x01, 0x00}}},
                             {.PC = static_cast<uint16_t>(t ? CODE + 4 + 0x100 : CODE + 4), .CC = cc},
                             accesses});
        }
    }
    check_instructions(cases);
}

TEST(LongBranches, OffsetsAndCornerConditions) {
    // The base is the address after all four bytes, prefix included, so -4 (0xFFFC) leads back to
    // the prefix. LBCC at 0xFFF0 goes to 0xFFF4 + 0x20, which wraps to 0x0014. The LBLS and LBLE
    // cases have both halves of their "or" condition true and must still branch.
    check_instructions({
        {"LBEQ to its own first byte", {.PC = CODE, .CC = CC_Z}, {{CODE, {0x10, 0x27, 0xFF, 0xFC}}},
         {.PC = CODE, .CC = CC_Z}, {read8(CODE, 0x10), read8(CODE + 1, 0x27), read16(CODE + 2, 0xFFFC)}},
        {"LBRN", {.D = 0x1234, .PC = CODE, .CC = 0xFF}, {{CODE, {0x10, 0x21, 0x12, 0x34}}},
         {.D = 0x1234, .PC = CODE + 4, .CC = 0xFF}, {read8(CODE, 0x10), read8(CODE + 1, 0x21)}},
        {"LBLS with C and Z", {.PC = CODE, .CC = CC_C | CC_Z}, {{CODE, {0x10, 0x23, 0x00, 0x10}}},
         {.PC = CODE + 0x14, .CC = CC_C | CC_Z}, {read8(CODE, 0x10), read8(CODE + 1, 0x23), read16(CODE + 2, 0x0010)}},
        {"LBLE with Z and V", {.PC = CODE, .CC = CC_Z | CC_V}, {{CODE, {0x10, 0x2F, 0x00, 0x10}}},
         {.PC = CODE + 0x14, .CC = CC_Z | CC_V}, {read8(CODE, 0x10), read8(CODE + 1, 0x2F), read16(CODE + 2, 0x0010)}},
        {"LBLE with N and Z", {.PC = CODE, .CC = CC_N | CC_Z}, {{CODE, {0x10, 0x2F, 0x00, 0x10}}},
         {.PC = CODE + 0x14, .CC = CC_N | CC_Z}, {read8(CODE, 0x10), read8(CODE + 1, 0x2F), read16(CODE + 2, 0x0010)}},
        {"LBCC wraps past FFFF", {.PC = 0xFFF0}, {{0xFFF0, {0x10, 0x24, 0x00, 0x20}}}, {.PC = 0x0014},
         {read8(0xFFF0, 0x10), read8(0xFFF1, 0x24), read16(0xFFF2, 0x0020)}},
    });
}

// Compares of D, Y (page 2), U and S (page 3) against 0x0F0F and 0x8000.
TEST(PagesTwoAndThree, CompareInEveryMode) {
    const struct {
        const char* mnemonic;
        uint8_t prefix, second;  // immediate form
        uint16_t Registers::*reg;
    } compares[] = {{"CMPD", 0x10, 0x83, &Registers::D}, {"CMPY", 0x10, 0x8C, &Registers::Y},
                    {"CMPU", 0x11, 0x83, &Registers::U}, {"CMPS", 0x11, 0x8C, &Registers::S}};
    // The three operands give three flag patterns. 0x1234 - 0x0F0F is a plain positive 0x0325.
    // 0x1234 - 0x8000 borrows and yields 0x9234, a negative result from a positive minus a
    // negative number, hence N, V and C. Equal values give Z alone.
    const struct {
        uint16_t m;
        uint8_t cc;  // flags of 0x1234 - m
    } operands[] = {{0x0F0F, 0x00}, {0x8000, CC_N | CC_V | CC_C}, {0x1234, CC_Z}};
    std::vector<InstructionCase> cases;
    for (const auto& cmp : compares) {
        for (const auto& operand : operands) {
            for (Form form : {Form::IMMEDIATE16, Form::DIRECT, Form::INDEXED, Form::EXTENDED}) {
                const auto code = encode({cmp.prefix, static_cast<uint8_t>(cmp.second + mode_bits(form))}, form, operand.m);
                // Indexed forms go through X here, so that Y can be compared.
                std::vector<uint8_t> bytes = code;
                // The postbyte is the last byte of the indexed encoding; 0x84 stands for ,X
                // without an offset. Changing `code` after the access list was built would leave a
                // wrong fetch in it, so the list is made from `bytes` further down.
                if (form == Form::INDEXED) bytes.back() = 0x84;
                // The four compared registers hold the same value, so a single table of flags
                // serves them all. H is set to show that it is kept, and C to show that the
                // compare replaces it.
                Registers before = {.D = 0x1234, .X = TARGET, .Y = 0x1234, .U = 0x1234, .S = 0x1234, .PC = CODE,
                                    .DP = OPERAND_PAGE, .CC = CC_H | CC_C};
                // Copying the initial state asserts that a compare alters no register except PC
                // and CC.
                Registers after = before;
                after.PC = static_cast<uint16_t>(CODE + bytes.size());
                after.CC = static_cast<uint8_t>(CC_H | operand.cc);
                std::vector<BusAccess> accesses = code_reads(CODE, bytes);
                if (form != Form::IMMEDIATE16) accesses.push_back(read16(TARGET, operand.m));
                // The operand is placed at TARGET high byte first, to match the word read. In the
                // immediate form it is present but must not be read.
                cases.push_back({std::string(cmp.mnemonic) + " " + form_name(form) + " " + std::to_string(operand.m),
                                 before,
                                 {{CODE, bytes}, {TARGET, {static_cast<uint8_t>(operand.m >> 8), static_cast<uint8_t>(operand.m)}}},
                                 after, accesses});
            }
        }
    }
    check_instructions(cases);
}

TEST(PagesTwoAndThree, LoadsAndStoresOfYAndS) {
    std::vector<InstructionCase> cases;
    for (bool is_s : {false, true}) {
        for (uint16_t value : std::initializer_list<uint16_t>{0x0000, 0x1234, 0x8000}) {
            // Loads and stores share these flags: N and Z follow the value, C is kept, and V,
            // which is set on entry, is cleared. For 0x8000 that is N | C.
            const uint8_t flags = static_cast<uint8_t>(CC_C | (value == 0 ? CC_Z : 0) | (value >= 0x8000 ? CC_N : 0));
            for (Form form : {Form::IMMEDIATE16, Form::DIRECT, Form::INDEXED, Form::EXTENDED}) {
                // Both loads are on page 2, with immediate second bytes 0x8E for Y and 0xCE for S.
                // Neither of them exists behind prefix 0x11.
                const auto load = encode({0x10, static_cast<uint8_t>((is_s ? 0xCE : 0x8E) + mode_bits(form))}, form, value);
                std::vector<uint8_t> bytes = load;
                if (form == Form::INDEXED) bytes.back() = 0x84;  // ,X
                // 0x5555 is not among the loaded values, so a load that does nothing, or that
                // fills the other register, cannot pass.
                Registers before = {.X = TARGET, .Y = 0x5555, .S = 0x5555, .PC = CODE, .DP = OPERAND_PAGE, .CC = CC_V | CC_C};
                Registers after = before;
                (is_s ? after.S : after.Y) = value;
                after.PC = static_cast<uint16_t>(CODE + bytes.size());
                after.CC = flags;
                std::vector<BusAccess> accesses = code_reads(CODE, bytes);
                if (form != Form::IMMEDIATE16) accesses.push_back(read16(TARGET, value));
                cases.push_back({std::string(is_s ? "LDS " : "LDY ") + form_name(form) + " " + std::to_string(value),
                                 before,
                                 {{CODE, bytes}, {TARGET, {static_cast<uint8_t>(value >> 8), static_cast<uint8_t>(value)}}},
                                 after, accesses});
                // No store has an immediate form, so its load case is the end of this round.
                if (form == Form::IMMEDIATE16) continue;
                std::vector<uint8_t> store = bytes;
                // Index 1 is the second opcode byte, behind the prefix. The store opcode is one
                // above the load in the same mode, and the postbyte or address after it stays
                // valid, so the patched ,X is carried over.
                store[1] = static_cast<uint8_t>(store[1] + 1);  // 0x9F/0xAF/0xBF STY, 0xDF/0xEF/0xFF STS
                Registers store_before = before;
                (is_s ? store_before.S : store_before.Y) = value;
                Registers store_after = store_before;
                // The store is as long as the load it was made from, so the PC worked out above
                // applies.
                store_after.PC = after.PC;
                store_after.CC = flags;
                cases.push_back({std::string(is_s ? "STS " : "STY ") + form_name(form) + " " + std::to_string(value),
                                 store_before, {{CODE, store}}, store_after,
                                 concat(code_reads(CODE, store), {write16(TARGET, value)})});
            }
        }
    }
    check_instructions(cases);
}

TEST(PagesTwoAndThree, StyThroughAutoIncrementedYAndLdsZero) {
    // STY and STS write the register as it was before the address step but take the flags from it
    // afterwards: Y is written as 0x7FFF, then N is set because Y is now 0x8001, and S is written
    // as 2 while Z reflects its new value 0. LDS fetches its immediate as two bytes. LDY extended
    // must leave the address 0x3000 in `ea`, not the loaded 0x1234.
    check_instructions({
        {"STY ,Y++", {.Y = 0x7FFF, .PC = CODE}, {{CODE, {0x10, 0xAF, 0xA1}}}, {.Y = 0x8001, .PC = CODE + 3, .CC = CC_N},
         {read8(CODE, 0x10), read8(CODE + 1, 0xAF), read8(CODE + 2, 0xA1), write16(0x7FFF, 0x7FFF)}, EXEC_OK, 0x7FFF},
        {"STS ,--S", {.S = 0x0002, .PC = CODE}, {{CODE, {0x10, 0xEF, 0xE3}}}, {.S = 0x0000, .PC = CODE + 3, .CC = CC_Z},
         {read8(CODE, 0x10), read8(CODE + 1, 0xEF), read8(CODE + 2, 0xE3), write16(0x0000, 0x0002)}, EXEC_OK, 0x0000},
        {"LDS #0 keeps C", {.S = 0x8000, .PC = CODE, .CC = CC_N | CC_V | CC_C}, {{CODE, {0x10, 0xCE, 0x00, 0x00}}},
         {.S = 0x0000, .PC = CODE + 4, .CC = CC_Z | CC_C},
         {read8(CODE, 0x10), read8(CODE + 1, 0xCE), read8(CODE + 2, 0x00), read8(CODE + 3, 0x00)}, EXEC_OK, 0x0000},
        {"LDY extended leaves the address in ea", {.PC = CODE}, {{CODE, {0x10, 0xBE, 0x30, 0x00}}, {0x3000, {0x12, 0x34}}},
         {.Y = 0x1234, .PC = CODE + 4},
         {read8(CODE, 0x10), read8(CODE + 1, 0xBE), read8(CODE + 2, 0x30), read8(CODE + 3, 0x00), read16(0x3000, 0x1234)},
         EXEC_OK, 0x3000},
    });
}

TEST(PagesTwoAndThree, UndefinedSecondBytes) {
    // The status follows the first byte, also when the second is itself a prefix, so prefixes do
    // not chain. The other rows are bytes that mean something on another page or in another mode,
    // and must not fall through to that meaning.
    const struct {
        const char* name;
        uint8_t prefix, second;
        ExecStatus status;
    } cases[] = {
        {"0x10 0x20 is not LBRA", 0x10, 0x20, EXEC_UNDEFINED_PAGE2},
        {"0x10 0x10", 0x10, 0x10, EXEC_UNDEFINED_PAGE2},
        {"0x10 0x11", 0x10, 0x11, EXEC_UNDEFINED_PAGE2},
        {"0x11 0x10", 0x11, 0x10, EXEC_UNDEFINED_PAGE3},
        {"0x11 0x11", 0x11, 0x11, EXEC_UNDEFINED_PAGE3},
        {"0x10 0x86 no LDA", 0x10, 0x86, EXEC_UNDEFINED_PAGE2},
        {"0x10 0x8F no STY immediate", 0x10, 0x8F, EXEC_UNDEFINED_PAGE2},
        {"0x10 0xCF no STS immediate", 0x10, 0xCF, EXEC_UNDEFINED_PAGE2},
        {"0x11 0x8E no LDU", 0x11, 0x8E, EXEC_UNDEFINED_PAGE3},
        {"0x11 0x21 no long branch", 0x11, 0x21, EXEC_UNDEFINED_PAGE3},
    };
    for (const auto& c : cases) {
        // Every register has a different value, so a stray load, exchange or push shows up as a
        // difference.
        const Registers before = {.D = 0x1234, .X = 0x2345, .Y = 0x3456, .U = 0x4567, .S = 0x5678, .PC = CODE,
                                  .DP = 0x12, .CC = 0x5A};
        Registers after = before;
        after.PC = CODE + 2;
        // Both opcode bytes are consumed, so PC moves on by two even though nothing is executed.
        // The 0x12 0x34 behind them would serve as an operand or offset, and must not be read.
        check_instruction({c.name, before, {{CODE, {c.prefix, c.second, 0x12, 0x34}}}, after,
                           {read8(CODE, c.prefix), read8(CODE + 1, c.second)}, c.status});
    }
}

}  // namespace

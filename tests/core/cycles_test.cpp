// The MC6809 cycle table against the datasheet's programming tables, written
// out here row by row as the datasheet lays them out (by mnemonic, one column
// per addressing mode), and against the core: the table has a count for
// exactly the opcodes that execute_instruction runs.
#include <gtest/gtest.h>

#include <cstring>
#include <set>
#include <vector>

#include "cpu_test_support.h"
#include "cycles.h"

using namespace veska;

namespace {

// Linear search for the first line with this opcode. A prefixed opcode carries its prefix in the
// high byte, as 0x10AE for LDY indexed; a page-1 opcode is the bare byte. An opcode without a line
// gives nullptr, which the tests below also use as an answer, not only as a failure.
const CycleEntry* line_for(uint16_t opcode) {
    for (const CycleEntry& line : CYCLE_TABLE) {
        if (line.opcode == opcode) return &line;
    }
    return nullptr;
}

// The high byte picks the page array, and the caller then indexes it with the low byte. A high
// byte other than 0x10 or 0x11 falls through to page 1, so the bare prefix bytes 0x10 and 0x11
// (high byte 0) are looked up there too.
const PageCycles& page_for(uint16_t opcode) {
    if ((opcode >> 8) == 0x10) return PAGE2_CYCLES;
    if ((opcode >> 8) == 0x11) return PAGE3_CYCLES;
    return PAGE1_CYCLES;
}

// Checks one opcode's line and its entry in the page array.
void expect_line(uint16_t opcode, const char* mnemonic, CycleMode mode, uint8_t cycles, CycleExtra extra) {
    SCOPED_TRACE(testing::Message() << mnemonic << " 0x" << std::hex << opcode);
    const CycleEntry* line = line_for(opcode);
    // Fatal, because the next lines dereference the pointer. It leaves only expect_line, so the
    // caller's loop goes on to its next row.
    ASSERT_NE(line, nullptr);
    EXPECT_STREQ(line->mnemonic, mnemonic);
    EXPECT_EQ(line->mode, mode);
    EXPECT_EQ(line->cycles, cycles);
    EXPECT_EQ(line->extra, extra);
    // The same count is held twice, in the line list and in the array indexed by opcode, and both
    // must agree with the datasheet: 0x10AE is checked in the list and at PAGE2_CYCLES[0xAE].
    const OpcodeCycles entry = page_for(opcode)[opcode & 0xFF];
    EXPECT_EQ(entry.base, cycles);
    EXPECT_EQ(entry.extra, extra);
}

// A datasheet row with immediate, direct, indexed and extended columns; an
// opcode of 0 marks a mode the instruction does not have. The indexed count
// is the datasheet's "n+".
struct ModeRow {
    // The marker 0 works because no row of this type uses opcode 0x00, which is NEG direct and
    // belongs to ModifyRow. The cycle column of an absent mode is also written as 0 and is not
    // read.
    const char* mnemonic;
    uint16_t immediate, direct, indexed, extended;
    uint8_t immediate_cycles, direct_cycles, indexed_cycles, extended_cycles;
};

// One row gives up to four expect_line calls. Only the indexed column expects an extra, since its
// count is the base to which the postbyte's cycles are added later.
void expect_mode_rows(const std::vector<ModeRow>& rows) {
    for (const ModeRow& row : rows) {
        if (row.immediate != 0)
            expect_line(row.immediate, row.mnemonic, CycleMode::IMMEDIATE, row.immediate_cycles, CycleExtra::NONE);
        if (row.direct != 0)
            expect_line(row.direct, row.mnemonic, CycleMode::DIRECT, row.direct_cycles, CycleExtra::NONE);
        if (row.indexed != 0)
            expect_line(row.indexed, row.mnemonic, CycleMode::INDEXED, row.indexed_cycles,
                        CycleExtra::INDEXED_POSTBYTE);
        if (row.extended != 0)
            expect_line(row.extended, row.mnemonic, CycleMode::EXTENDED, row.extended_cycles, CycleExtra::NONE);
    }
}

// Memory and register read-modify-write: direct, indexed, extended; and the
// inherent A and B forms.
struct ModifyRow {
    // Here 0x00 is a real opcode in the direct column (NEG), so the three memory columns are
    // checked without a marker. An inherent_a of 0 means that the row has neither an A nor a B
    // form.
    const char* mnemonic;
    uint8_t direct, indexed, extended, inherent_a, inherent_b;
    uint8_t direct_cycles, indexed_cycles, extended_cycles;
};

// JMP shares the opcode columns of this family (0x0E, 0x6E, 0x7E) but modifies nothing: it costs
// 3, 3 and 4 and has no accumulator forms.
const std::vector<ModifyRow> MODIFY_ROWS = {
        {"NEG", 0x00, 0x60, 0x70, 0x40, 0x50, 6, 6, 7}, {"COM", 0x03, 0x63, 0x73, 0x43, 0x53, 6, 6, 7},
        {"LSR", 0x04, 0x64, 0x74, 0x44, 0x54, 6, 6, 7}, {"ROR", 0x06, 0x66, 0x76, 0x46, 0x56, 6, 6, 7},
        {"ASR", 0x07, 0x67, 0x77, 0x47, 0x57, 6, 6, 7}, {"ASL", 0x08, 0x68, 0x78, 0x48, 0x58, 6, 6, 7},
        {"ROL", 0x09, 0x69, 0x79, 0x49, 0x59, 6, 6, 7}, {"DEC", 0x0A, 0x6A, 0x7A, 0x4A, 0x5A, 6, 6, 7},
        {"INC", 0x0C, 0x6C, 0x7C, 0x4C, 0x5C, 6, 6, 7}, {"TST", 0x0D, 0x6D, 0x7D, 0x4D, 0x5D, 6, 6, 7},
        {"CLR", 0x0F, 0x6F, 0x7F, 0x4F, 0x5F, 6, 6, 7}, {"JMP", 0x0E, 0x6E, 0x7E, 0, 0, 3, 3, 4},
};

TEST(CycleTable, ReadModifyWriteFamily) {
    for (const ModifyRow& row : MODIFY_ROWS) {
        expect_line(row.direct, row.mnemonic, CycleMode::DIRECT, row.direct_cycles, CycleExtra::NONE);
        expect_line(row.indexed, row.mnemonic, CycleMode::INDEXED, row.indexed_cycles, CycleExtra::INDEXED_POSTBYTE);
        expect_line(row.extended, row.mnemonic, CycleMode::EXTENDED, row.extended_cycles, CycleExtra::NONE);
        if (row.inherent_a == 0) continue;
        // The table names the accumulator forms separately, so "NEG" is looked up as "NEGA" and
        // "NEGB". The strings are named locals, which keeps the c_str() pointers valid during the
        // calls.
        const std::string a = std::string(row.mnemonic) + "A";
        const std::string b = std::string(row.mnemonic) + "B";
        expect_line(row.inherent_a, a.c_str(), CycleMode::INHERENT, 2, CycleExtra::NONE);
        expect_line(row.inherent_b, b.c_str(), CycleMode::INHERENT, 2, CycleExtra::NONE);
    }
}

// Stores have no immediate form, so STA and STB carry 0 in that column and in its cycle count.
const std::vector<ModeRow> ACCUMULATOR_ROWS = {
        {"SUBA", 0x80, 0x90, 0xA0, 0xB0, 2, 4, 4, 5}, {"SUBB", 0xC0, 0xD0, 0xE0, 0xF0, 2, 4, 4, 5},
        {"CMPA", 0x81, 0x91, 0xA1, 0xB1, 2, 4, 4, 5}, {"CMPB", 0xC1, 0xD1, 0xE1, 0xF1, 2, 4, 4, 5},
        {"SBCA", 0x82, 0x92, 0xA2, 0xB2, 2, 4, 4, 5}, {"SBCB", 0xC2, 0xD2, 0xE2, 0xF2, 2, 4, 4, 5},
        {"ANDA", 0x84, 0x94, 0xA4, 0xB4, 2, 4, 4, 5}, {"ANDB", 0xC4, 0xD4, 0xE4, 0xF4, 2, 4, 4, 5},
        {"BITA", 0x85, 0x95, 0xA5, 0xB5, 2, 4, 4, 5}, {"BITB", 0xC5, 0xD5, 0xE5, 0xF5, 2, 4, 4, 5},
        {"LDA", 0x86, 0x96, 0xA6, 0xB6, 2, 4, 4, 5},  {"LDB", 0xC6, 0xD6, 0xE6, 0xF6, 2, 4, 4, 5},
        {"STA", 0, 0x97, 0xA7, 0xB7, 0, 4, 4, 5},     {"STB", 0, 0xD7, 0xE7, 0xF7, 0, 4, 4, 5},
        {"EORA", 0x88, 0x98, 0xA8, 0xB8, 2, 4, 4, 5}, {"EORB", 0xC8, 0xD8, 0xE8, 0xF8, 2, 4, 4, 5},
        {"ADCA", 0x89, 0x99, 0xA9, 0xB9, 2, 4, 4, 5}, {"ADCB", 0xC9, 0xD9, 0xE9, 0xF9, 2, 4, 4, 5},
        {"ORA", 0x8A, 0x9A, 0xAA, 0xBA, 2, 4, 4, 5},  {"ORB", 0xCA, 0xDA, 0xEA, 0xFA, 2, 4, 4, 5},
        {"ADDA", 0x8B, 0x9B, 0xAB, 0xBB, 2, 4, 4, 5}, {"ADDB", 0xCB, 0xDB, 0xEB, 0xFB, 2, 4, 4, 5},
};

TEST(CycleTable, EightBitAccumulatorFamily) { expect_mode_rows(ACCUMULATOR_ROWS); }

// Opcodes behind a prefix cost one cycle more than their unprefixed counterparts in each mode, for
// the extra byte fetched: CMPX is 4, 6, 6, 7 and CMPY 5, 7, 7, 8. JSR is listed here because its
// opcodes follow the same direct, indexed and extended columns.
const std::vector<ModeRow> WORD_ROWS = {
        {"SUBD", 0x83, 0x93, 0xA3, 0xB3, 4, 6, 6, 7},
        {"ADDD", 0xC3, 0xD3, 0xE3, 0xF3, 4, 6, 6, 7},
        {"CMPD", 0x1083, 0x1093, 0x10A3, 0x10B3, 5, 7, 7, 8},
        {"CMPX", 0x8C, 0x9C, 0xAC, 0xBC, 4, 6, 6, 7},
        {"CMPY", 0x108C, 0x109C, 0x10AC, 0x10BC, 5, 7, 7, 8},
        {"CMPU", 0x1183, 0x1193, 0x11A3, 0x11B3, 5, 7, 7, 8},
        {"CMPS", 0x118C, 0x119C, 0x11AC, 0x11BC, 5, 7, 7, 8},
        {"LDD", 0xCC, 0xDC, 0xEC, 0xFC, 3, 5, 5, 6},
        {"LDX", 0x8E, 0x9E, 0xAE, 0xBE, 3, 5, 5, 6},
        {"LDY", 0x108E, 0x109E, 0x10AE, 0x10BE, 4, 6, 6, 7},
        {"LDU", 0xCE, 0xDE, 0xEE, 0xFE, 3, 5, 5, 6},
        {"LDS", 0x10CE, 0x10DE, 0x10EE, 0x10FE, 4, 6, 6, 7},
        {"STD", 0, 0xDD, 0xED, 0xFD, 0, 5, 5, 6},
        {"STX", 0, 0x9F, 0xAF, 0xBF, 0, 5, 5, 6},
        {"STY", 0, 0x109F, 0x10AF, 0x10BF, 0, 6, 6, 7},
        {"STU", 0, 0xDF, 0xEF, 0xFF, 0, 5, 5, 6},
        {"STS", 0, 0x10DF, 0x10EF, 0x10FF, 0, 6, 6, 7},
        {"JSR", 0, 0x9D, 0xAD, 0xBD, 0, 7, 7, 8},
};

TEST(CycleTable, SixteenBitRegisterFamily) { expect_mode_rows(WORD_ROWS); }

// For opcodes that don't come in columns of addressing modes. The cycles are the base count alone;
// what the extra adds is tested separately, so PSHS is 5 here and 17 with all registers.
struct FixedRow {
    uint16_t opcode;
    const char* mnemonic;
    CycleMode mode;
    uint8_t cycles;
    CycleExtra extra;
};

const std::vector<FixedRow> FIXED_ROWS = {
        {0x12, "NOP", CycleMode::INHERENT, 2, CycleExtra::NONE},
        {0x13, "SYNC", CycleMode::INHERENT, 4, CycleExtra::NONE},  // the datasheet's minimum
        {0x19, "DAA", CycleMode::INHERENT, 2, CycleExtra::NONE},
        {0x1A, "ORCC", CycleMode::IMMEDIATE, 3, CycleExtra::NONE},
        {0x1C, "ANDCC", CycleMode::IMMEDIATE, 3, CycleExtra::NONE},
        {0x1D, "SEX", CycleMode::INHERENT, 2, CycleExtra::NONE},
        {0x1E, "EXG", CycleMode::INHERENT, 8, CycleExtra::NONE},
        {0x1F, "TFR", CycleMode::INHERENT, 6, CycleExtra::NONE},
        {0x30, "LEAX", CycleMode::INDEXED, 4, CycleExtra::INDEXED_POSTBYTE},
        {0x31, "LEAY", CycleMode::INDEXED, 4, CycleExtra::INDEXED_POSTBYTE},
        {0x32, "LEAS", CycleMode::INDEXED, 4, CycleExtra::INDEXED_POSTBYTE},
        {0x33, "LEAU", CycleMode::INDEXED, 4, CycleExtra::INDEXED_POSTBYTE},
        {0x34, "PSHS", CycleMode::INHERENT, 5, CycleExtra::STACK_POSTBYTE},
        {0x35, "PULS", CycleMode::INHERENT, 5, CycleExtra::STACK_POSTBYTE},
        {0x36, "PSHU", CycleMode::INHERENT, 5, CycleExtra::STACK_POSTBYTE},
        {0x37, "PULU", CycleMode::INHERENT, 5, CycleExtra::STACK_POSTBYTE},
        {0x39, "RTS", CycleMode::INHERENT, 5, CycleExtra::NONE},
        {0x3A, "ABX", CycleMode::INHERENT, 3, CycleExtra::NONE},
        {0x3B, "RTI", CycleMode::INHERENT, 6, CycleExtra::ENTIRE_STATE},
        {0x3C, "CWAI", CycleMode::IMMEDIATE, 20, CycleExtra::NONE},
        {0x3D, "MUL", CycleMode::INHERENT, 11, CycleExtra::NONE},
        {0x3F, "SWI", CycleMode::INHERENT, 19, CycleExtra::NONE},
        {0x103F, "SWI2", CycleMode::INHERENT, 20, CycleExtra::NONE},
        {0x113F, "SWI3", CycleMode::INHERENT, 20, CycleExtra::NONE},
        {0x16, "LBRA", CycleMode::LONG_RELATIVE, 5, CycleExtra::NONE},
        {0x17, "LBSR", CycleMode::LONG_RELATIVE, 9, CycleExtra::NONE},
        {0x8D, "BSR", CycleMode::RELATIVE, 7, CycleExtra::NONE},
        // The core's two-byte no-op, timed as BRN, whose behaviour it has.
        {0x01, "(BRN)", CycleMode::RELATIVE, 3, CycleExtra::NONE},
};

TEST(CycleTable, InherentAndControlFamily) {
    for (const FixedRow& row : FIXED_ROWS) expect_line(row.opcode, row.mnemonic, row.mode, row.cycles, row.extra);
}

// 0x20-0x2F and 0x1022-0x102F, in opcode order.
const char* const SHORT_BRANCHES[16] = {"BRA", "BRN", "BHI", "BLS", "BCC", "BCS", "BNE", "BEQ",
                                        "BVC", "BVS", "BPL", "BMI", "BGE", "BLT", "BGT", "BLE"};
// Entry i belongs to opcode 0x1022 + i, so the order matters. LBRN at 0x1021 is left out because,
// unlike these fourteen, it has no extra cycle for a taken branch.
const char* const LONG_BRANCHES[14] = {"LBHI", "LBLS", "LBCC", "LBCS", "LBNE", "LBEQ", "LBVC",
                                       "LBVS", "LBPL", "LBMI", "LBGE", "LBLT", "LBGT", "LBLE"};

TEST(CycleTable, BranchFamily) {
    for (uint16_t i = 0; i < 16; ++i) {
        // 3 cycles whether taken or not.
        expect_line(static_cast<uint16_t>(0x20 + i), SHORT_BRANCHES[i], CycleMode::RELATIVE, 3, CycleExtra::NONE);
        // Passing both values of the condition shows that a short branch ignores it, where a long
        // one adds a cycle.
        EXPECT_EQ(instruction_cycles(static_cast<uint16_t>(0x20 + i), 0, true), 3);
        EXPECT_EQ(instruction_cycles(static_cast<uint16_t>(0x20 + i), 0, false), 3);
    }
    // LBRN is never taken: 5.
    expect_line(0x1021, "LBRN", CycleMode::LONG_RELATIVE, 5, CycleExtra::NONE);
    // Even when the caller says the branch is taken, the count stays 5, because the line's extra
    // is NONE.
    EXPECT_EQ(instruction_cycles(0x1021, 0, true), 5);
    for (uint16_t i = 0; i < 14; ++i) {
        const uint16_t opcode = static_cast<uint16_t>(0x1022 + i);
        // "5(6)": 5 when not taken, 6 when taken.
        expect_line(opcode, LONG_BRANCHES[i], CycleMode::LONG_RELATIVE, 5, CycleExtra::BRANCH_TAKEN);
        EXPECT_EQ(instruction_cycles(opcode, 0, false), 5);
        EXPECT_EQ(instruction_cycles(opcode, 0, true), 6);
    }
}

// The datasheet's indexed-mode table: the postbyte with R = X and the cycles
// added, for the plain form and, where it exists, the indirect one.
struct IndexedRow {
    // The postbytes are written with register bits 6 and 5 clear, meaning X. The indirect postbyte
    // is an int so that -1 can stand for a missing form, which a uint8_t could not hold.
    const char* form;
    uint8_t postbyte;
    int cycles;
    int indirect_postbyte;  // -1: no indirect form
    int indirect_cycles;
};

// Each indirect form costs 3 more than its plain form, for reading the final address from memory:
// 16-bit n,PCR goes from 5 to 8. The single-step forms ,R+ and ,-R have no indirect version.
const std::vector<IndexedRow> INDEXED_ROWS = {
    {",R", 0x84, 0, 0x94, 3},
    {",R+", 0x80, 2, -1, 0},
    {",R++", 0x81, 3, 0x91, 6},
    {",-R", 0x82, 2, -1, 0},
    {",--R", 0x83, 3, 0x93, 6},
    {"B,R", 0x85, 1, 0x95, 4},
    {"A,R", 0x86, 1, 0x96, 4},
    {"8-bit n,R", 0x88, 1, 0x98, 4},
    {"16-bit n,R", 0x89, 4, 0x99, 7},
    {"D,R", 0x8B, 4, 0x9B, 7},
    {"8-bit n,PCR", 0x8C, 1, 0x9C, 4},
    {"16-bit n,PCR", 0x8D, 5, 0x9D, 8},
};

TEST(CycleTable, IndexedPostbytesOfEveryRegister) {
    for (const IndexedRow& row : INDEXED_ROWS) {
        for (uint8_t r = 0; r < 4; ++r) {
            SCOPED_TRACE(testing::Message() << row.form << " register " << int{r});
            // The register number goes into bits 6 and 5: for r = 2 (U), 0x40 turns ,X (0x84) into
            // ,U (0xC4). The PCR forms ignore these bits, so their counts must hold for all four
            // values as well.
            const uint8_t register_bits = static_cast<uint8_t>(r << 5);
            EXPECT_EQ(indexed_extra_cycles(static_cast<uint8_t>(row.postbyte | register_bits)), row.cycles);
            if (row.indirect_postbyte >= 0) {
                EXPECT_EQ(indexed_extra_cycles(static_cast<uint8_t>(row.indirect_postbyte | register_bits)),
                          row.indirect_cycles);
            }
        }
    }
    // [n], extended indirect: +5, whatever bits 6 and 5 hold.
    for (int postbyte : {0x9F, 0xBF, 0xDF, 0xFF}) EXPECT_EQ(indexed_extra_cycles(static_cast<uint8_t>(postbyte)), 5);
    // 5-bit offsets: +1, from -16 to 15 on each register.
    for (int postbyte : {0x00, 0x0F, 0x10, 0x1F, 0x25, 0x4A, 0x7F}) {
        // A clear bit 7 marks the 5-bit form, with the offset in bits 4-0 as a signed number: 0x10
        // is -16, 0x1F is -1 and 0x0F is 15, all on X.
        EXPECT_EQ(indexed_extra_cycles(static_cast<uint8_t>(postbyte)), 1);
    }
}

TEST(CycleTable, EveryIndexedPostbyteHasACount) {
    // Collects the datasheet forms with their register bits clear, so that one entry stands for
    // the four registers.
    std::set<uint8_t> defined;
    for (const IndexedRow& row : INDEXED_ROWS) {
        defined.insert(row.postbyte);
        if (row.indirect_postbyte >= 0) defined.insert(static_cast<uint8_t>(row.indirect_postbyte));
    }
    defined.insert(0x9F);
    // The core's undefined forms (bits 4-0), which it takes as a constant
    // offset from R with no further byte: costed as the 5-bit offset.
    const std::set<uint8_t> undefined_forms = {0x07, 0x0A, 0x0E, 0x0F, 0x10, 0x12, 0x17, 0x1A, 0x1E};
    int five_bit = 0, undefined = 0;
    // The counter is an int because a uint8_t would wrap from 255 to 0 and the loop would not end.
    for (int postbyte = 0; postbyte < 256; ++postbyte) {
        SCOPED_TRACE(postbyte);
        const uint8_t p = static_cast<uint8_t>(postbyte);
        const uint8_t extra = indexed_extra_cycles(p);
        // The dearest form is the indirect 16-bit n,PCR, which adds 8.
        EXPECT_LE(extra, 8);
        if ((p & 0x80) == 0) {
            EXPECT_EQ(extra, 1);
            ++five_bit;
        } else if (undefined_forms.count(p & 0x1F)) {
            EXPECT_EQ(extra, 1);
            ++undefined;
        } else {
            // Every other postbyte is a datasheet form of one of the rows above.
            EXPECT_TRUE(defined.count(p & 0x9F) || (p & 0x1F) == 0x1F);
        }
    }
    EXPECT_EQ(five_bit, 128);
    // Nine undefined forms for each of four register values make 36. With the 128 five-bit
    // postbytes that leaves 92, which is 23 datasheet forms times four: 12 plain, 10 indirect and
    // the extended indirect one.
    EXPECT_EQ(undefined, 9 * 4);
}

TEST(CycleTable, StackPostbytesCountOnePerByte) {
    // Each set bit of the postbyte names a register. Bits 0-3 are one-byte registers and bits 4-7
    // two-byte ones, so 0x36 (A, B, X, Y) moves 1 + 1 + 2 + 2 = 6 bytes and 0xFF moves 4 + 8 = 12.
    struct StackCase {
        uint8_t postbyte;
        int bytes;
    };
    const std::vector<StackCase> cases = {
        {0x00, 0},  {0x01, 1},  {0x02, 1}, {0x04, 1}, {0x08, 1}, {0x06, 2},  // CC, A, B, DP; D
        {0x10, 2},  {0x20, 2},  {0x40, 2}, {0x80, 2},                        // X, Y, U/S, PC
        {0x0F, 4},  {0xF0, 8},  {0x81, 3}, {0x36, 6},                        // CC-PC: 3; D,X,Y: 6
        {0x7F, 10}, {0xFE, 11}, {0xFF, 12},
    };
    for (const StackCase& c : cases) {
        SCOPED_TRACE(int{c.postbyte});
        EXPECT_EQ(stack_extra_cycles(c.postbyte), c.bytes);
        // Pushes and pulls on either stack share the base of 5 and the cost of one cycle per byte,
        // so an empty postbyte still costs 5.
        for (uint16_t opcode : {uint16_t{0x34}, uint16_t{0x35}, uint16_t{0x36}, uint16_t{0x37}}) {
            EXPECT_EQ(instruction_cycles(opcode, c.postbyte, false), 5 + c.bytes);
        }
    }
}

TEST(CycleTable, RtiReturnsInSixOrFifteen) {
    EXPECT_EQ(instruction_cycles(0x3B, 0, false), 6);
    // The condition stands for the E flag in the pulled CC. With it set, RTI pulls 12 bytes
    // instead of 3, and the 9 extra bytes take the count from 6 to 15.
    EXPECT_EQ(instruction_cycles(0x3B, 0, true), 15);
}

TEST(CycleTable, WholeInstructionsAddTheirPostbyte) {
    // Checks that base and postbyte cost are added up for the right opcodes. LDY [16-bit n,PCR] is
    // 6 + 8 = 14, while LDA #n stays at 2 although its operand 0x9F would cost 5 as an indexed
    // postbyte.
    struct WholeCase {
        const char* source;
        uint16_t opcode;
        uint8_t postbyte;
        int cycles;
    };
    const std::vector<WholeCase> cases = {
        {"LDA #n (no postbyte)", 0x86, 0x9F, 2},
        {"LDA ,X", 0xA6, 0x84, 4},
        {"LDA ,X+", 0xA6, 0x80, 6},
        {"LDA [,X]", 0xA6, 0x94, 7},
        {"LDA 16-bit n,Y", 0xA6, 0xA9, 8},
        {"LDD [n]", 0xEC, 0x9F, 10},
        {"STX ,--U", 0xAF, 0xC3, 8},
        {"LEAX 16-bit n,X", 0x30, 0x89, 8},
        {"LEAS -1,S (5-bit)", 0x32, 0x7F, 5},
        {"JMP [,X]", 0x6E, 0x94, 6},
        {"JSR D,X", 0xAD, 0x8B, 11},
        {"INC [8-bit n,U]", 0x6C, 0xD8, 10},
        {"LDY [16-bit n,PCR]", 0x10AE, 0x9D, 14},
        {"CMPS ,S++", 0x11AC, 0xE1, 10},
        {"CMPX undefined form 0x87", 0xAC, 0x87, 7},
        {"PSHS all", 0x34, 0xFF, 17},
        {"PULU A,B", 0x37, 0x06, 7},
    };
    for (const WholeCase& c : cases) {
        SCOPED_TRACE(c.source);
        EXPECT_EQ(instruction_cycles(c.opcode, c.postbyte, false), c.cycles);
    }
}

TEST(CycleTable, InterruptEntries) {
    // IRQ and NMI stack the entire state of 12 bytes, as SWI does, and cost the same 19. FIRQ
    // stacks only PC and CC, 3 bytes, which accounts for the 9 cycles less.
    EXPECT_EQ(IRQ_CYCLES, 19);
    EXPECT_EQ(NMI_CYCLES, 19);
    EXPECT_EQ(FIRQ_CYCLES, 10);
}

// ----- Against the core -----

constexpr uint16_t CODE = 0xF000;
// Both stack pointers are far from CODE, so a push does not overwrite the instruction being run.
const Registers BUSY = {.D = 0x1234, .X = 0x2345, .Y = 0x3456, .U = 0x4567, .S = 0x5678, .PC = CODE, .DP = 0x9A,
                        .CC = 0x5A};

// The status of one step over `bytes` (operand bytes all 0 behind them).
ExecStatus run(const std::vector<uint8_t>& bytes) {
    // Preparing afresh each time clears memory and restores the registers, so that no opcode sees
    // what an earlier one left behind.
    prepare(BUSY, {{CODE, bytes}});
    return execute_instruction();
}

TEST(CycleTable, HasALineExactlyForEachOpcodeTheCoreRuns) {
    int page1 = 0, page2 = 0, page3 = 0;
    for (int opcode = 0; opcode < 256; ++opcode) {
        SCOPED_TRACE(opcode);
        const uint8_t byte = static_cast<uint8_t>(opcode);
        // A prefix byte alone is not an instruction, so it is not run on page 1. It is still tried
        // as the second byte below, where 0x10 0x10 counts as an undefined page-2 opcode.
        if (opcode == 0x10 || opcode == 0x11) {
            EXPECT_EQ(PAGE1_CYCLES[byte].base, 0);  // prefixes: counted by their page's lines
            EXPECT_EQ(line_for(byte), nullptr);
        } else {
            // The core itself decides what is defined: EXEC_OK means that the opcode ran. A base
            // of 0 in the array means no count, so array, line list and core must agree on every
            // byte.
            const bool runs = run({byte}) == EXEC_OK;
            EXPECT_EQ(PAGE1_CYCLES[byte].base != 0, runs);
            EXPECT_EQ(line_for(byte) != nullptr, runs);
            // The bool adds 1 for an opcode that runs and 0 for one that does not.
            page1 += runs;
        }
        const bool runs2 = run({0x10, byte}) == EXEC_OK;
        EXPECT_EQ(PAGE2_CYCLES[byte].base != 0, runs2);
        EXPECT_EQ(line_for(static_cast<uint16_t>(0x1000 | opcode)) != nullptr, runs2);
        page2 += runs2;
        const bool runs3 = run({0x11, byte}) == EXEC_OK;
        EXPECT_EQ(PAGE3_CYCLES[byte].base != 0, runs3);
        EXPECT_EQ(line_for(static_cast<uint16_t>(0x1100 | opcode)) != nullptr, runs3);
        page3 += runs3;
    }
    // The 256 bytes less the 2 prefixes and the 32 undefined opcodes, which the next test counts.
    EXPECT_EQ(page1, 222);
    EXPECT_EQ(page2, 38);
    EXPECT_EQ(page3, 9);
    // Each opcode that runs has been found in the list, so a total of 222 + 38 + 9 = 269 lines
    // also rules out duplicates, which line_for would hide by returning the first match.
    EXPECT_EQ(CYCLE_TABLE.size(), static_cast<size_t>(page1 + page2 + page3));
}

// Undefined opcodes, the five ROM hooks among them, cost what the core does
// with them: NOP's 2 cycles, 3 with a prefix byte.
TEST(CycleTable, UndefinedOpcodesAndHooks) {
    int undefined = 0;
    for (int opcode = 0; opcode < 256; ++opcode) {
        const uint8_t byte = static_cast<uint8_t>(opcode);
        if (opcode == 0x10 || opcode == 0x11) continue;
        const ExecStatus status = run({byte});
        if (status == EXEC_OK) continue;
        SCOPED_TRACE(opcode);
        ++undefined;
        // The count is reached in two ways that must agree: from the status the core returned, and
        // from the opcode, whose entry in the page array has a base of 0.
        EXPECT_EQ(undefined_opcode_cycles(status), 2);
        EXPECT_EQ(instruction_cycles(byte, 0, false), 2);
    }
    EXPECT_EQ(undefined, 32);
    for (int hook : {0x41, 0x42, 0x45, 0x51, 0x52}) EXPECT_EQ(instruction_cycles(static_cast<uint16_t>(hook), 0, false), 2);
    // A sample of undefined prefixed opcodes, prefixes after prefixes included. Each is split into
    // its two bytes to run, as 0x118E into 0x11, 0x8E, which confirms that the core rejects it
    // before its cost is checked.
    for (int opcode : {0x1000, 0x1010, 0x1011, 0x1020, 0x1086, 0x108F, 0x1100, 0x118E, 0x11FF}) {
        SCOPED_TRACE(opcode);
        EXPECT_NE(run({static_cast<uint8_t>(opcode >> 8), static_cast<uint8_t>(opcode)}), EXEC_OK);
        EXPECT_EQ(instruction_cycles(static_cast<uint16_t>(opcode), 0, false), 3);
    }
    // On these two pages the status tells only the page and not the opcode, so one count must
    // serve each page.
    EXPECT_EQ(undefined_opcode_cycles(EXEC_UNDEFINED_PAGE2), 3);
    EXPECT_EQ(undefined_opcode_cycles(EXEC_UNDEFINED_PAGE3), 3);
}

// The datasheet rows above cover every line of the table: no count goes
// unchecked.
TEST(CycleTable, EveryLineIsADatasheetRowAbove) {
    // Gathers the opcodes of the expected rows and compares them with the table's own, so that a
    // line added to the table without a row here fails.
    std::set<uint16_t> rows;
    for (const ModifyRow& row : MODIFY_ROWS) {
        rows.insert({row.direct, row.indexed, row.extended});
        if (row.inherent_a != 0) rows.insert({row.inherent_a, row.inherent_b});
    }
    // The list holds pointers, because a braced list of the vectors themselves would copy them.
    for (const auto* table : {&ACCUMULATOR_ROWS, &WORD_ROWS}) {
        for (const ModeRow& row : *table) {
            for (uint16_t opcode : {row.immediate, row.direct, row.indexed, row.extended}) {
                // Here 0 is the marker for a missing mode. The real opcode 0x00 comes in through
                // MODIFY_ROWS.
                if (opcode != 0) rows.insert(opcode);
            }
        }
    }
    for (const FixedRow& row : FIXED_ROWS) rows.insert(row.opcode);
    for (uint16_t i = 0; i < 16; ++i) rows.insert(static_cast<uint16_t>(0x20 + i));
    // Fifteen opcodes from 0x1021 to 0x102F: LBRN and the fourteen conditional long branches,
    // which BranchFamily checks without a row table.
    for (uint16_t i = 0; i < 15; ++i) rows.insert(static_cast<uint16_t>(0x1021 + i));
    std::set<uint16_t> lines;
    for (const CycleEntry& line : CYCLE_TABLE) lines.insert(line.opcode);
    // Set equality works both ways: it fails on a table line without a row and on a row without a
    // line.
    EXPECT_EQ(rows, lines);
}

}  // namespace

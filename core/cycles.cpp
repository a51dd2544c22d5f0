// The MC6809 cycle table: one line per opcode that the core executes, in
// opcode order, with the mnemonic, the addressing mode and the count of the
// Motorola datasheet's programming tables (MC6809 at its E clock).
#include "cycles.h"

#include <cstddef>

namespace veska {

namespace {

// Columns as the datasheet heads them.
constexpr CycleMode INH = CycleMode::INHERENT;
// The mode column takes no part in the arithmetic below: page_cycles copies just the count and the
// extra of a line, and lines_consistent is the one function here that looks at the mode.
constexpr CycleMode IMM = CycleMode::IMMEDIATE;
constexpr CycleMode DIR = CycleMode::DIRECT;
constexpr CycleMode IDX = CycleMode::INDEXED;
constexpr CycleMode EXT = CycleMode::EXTENDED;
constexpr CycleMode REL = CycleMode::RELATIVE;
// The mode alone does not settle the extra: LBRA, LBSR and LBRN are LREL lines with a FIXED count,
// while the other long branches are LREL lines with PLUS_TAKEN.
constexpr CycleMode LREL = CycleMode::LONG_RELATIVE;

// NONE is the enumerator with value 0, so the zero-filled entries that page_cycles leaves for
// opcodes without a line also read as NONE.
constexpr CycleExtra FIXED = CycleExtra::NONE;
// LDA ,X++ is 0xA6 with postbyte 0x81: base 4 plus 3 for the double increment, 7 cycles.
constexpr CycleExtra PLUS_INDEXED = CycleExtra::INDEXED_POSTBYTE;  // "n+": indexed postbyte
// PSHS A,B,X has postbyte 0x16: 1 for A, 1 for B and 2 for the 16-bit X on top of 5, so 9 cycles.
constexpr CycleExtra PLUS_STACK = CycleExtra::STACK_POSTBYTE;      // "5+": one per byte
// The count in such a line is the one for the branch not taken. Short branches cost 3 either way
// and stay FIXED.
constexpr CycleExtra PLUS_TAKEN = CycleExtra::BRANCH_TAKEN;        // "5(6)": 6 when taken
// The count in the line is that of the short frame, CC and PC only; the choice depends on the CC
// byte pulled, so it is not known when the opcode is read.
constexpr CycleExtra PLUS_ENTIRE = CycleExtra::ENTIRE_STATE;       // "6/15": 15 with E

}  // namespace

// opcode, mnemonic, mode, cycles, what is added.
constexpr std::array<CycleEntry, CYCLE_TABLE_LINES> CYCLE_TABLE = {{
    // Page 1. 0x10 and 0x11 are the prefixes of pages 2 and 3; the 32
    // opcodes the core leaves undefined have no line.
    {0x00,   "NEG",   DIR,   6, FIXED},
    {0x01,   "(BRN)", REL,   3, FIXED},                   // no-op over one byte, timed as BRN
    {0x03,   "COM",   DIR,   6, FIXED},
    {0x04,   "LSR",   DIR,   6, FIXED},
    {0x06,   "ROR",   DIR,   6, FIXED},
    {0x07,   "ASR",   DIR,   6, FIXED},
    {0x08,   "ASL",   DIR,   6, FIXED},
    {0x09,   "ROL",   DIR,   6, FIXED},
    {0x0A,   "DEC",   DIR,   6, FIXED},
    {0x0C,   "INC",   DIR,   6, FIXED},
    {0x0D,   "TST",   DIR,   6, FIXED},
    {0x0E,   "JMP",   DIR,   3, FIXED},
    {0x0F,   "CLR",   DIR,   6, FIXED},
    {0x12,   "NOP",   INH,   2, FIXED},
    {0x13,   "SYNC",  INH,   4, FIXED},                   // the minimum: the core does not wait
    {0x16,   "LBRA",  LREL,  5, FIXED},
    {0x17,   "LBSR",  LREL,  9, FIXED},
    {0x19,   "DAA",   INH,   2, FIXED},
    {0x1A,   "ORCC",  IMM,   3, FIXED},
    {0x1C,   "ANDCC", IMM,   3, FIXED},
    {0x1D,   "SEX",   INH,   2, FIXED},
    {0x1E,   "EXG",   INH,   8, FIXED},
    {0x1F,   "TFR",   INH,   6, FIXED},
    {0x20,   "BRA",   REL,   3, FIXED},
    {0x21,   "BRN",   REL,   3, FIXED},
    {0x22,   "BHI",   REL,   3, FIXED},
    {0x23,   "BLS",   REL,   3, FIXED},
    {0x24,   "BCC",   REL,   3, FIXED},
    {0x25,   "BCS",   REL,   3, FIXED},
    {0x26,   "BNE",   REL,   3, FIXED},
    {0x27,   "BEQ",   REL,   3, FIXED},
    {0x28,   "BVC",   REL,   3, FIXED},
    {0x29,   "BVS",   REL,   3, FIXED},
    {0x2A,   "BPL",   REL,   3, FIXED},
    {0x2B,   "BMI",   REL,   3, FIXED},
    {0x2C,   "BGE",   REL,   3, FIXED},
    {0x2D,   "BLT",   REL,   3, FIXED},
    {0x2E,   "BGT",   REL,   3, FIXED},
    {0x2F,   "BLE",   REL,   3, FIXED},
    {0x30,   "LEAX",  IDX,   4, PLUS_INDEXED},
    {0x31,   "LEAY",  IDX,   4, PLUS_INDEXED},
    {0x32,   "LEAS",  IDX,   4, PLUS_INDEXED},
    {0x33,   "LEAU",  IDX,   4, PLUS_INDEXED},
    {0x34,   "PSHS",  INH,   5, PLUS_STACK},
    {0x35,   "PULS",  INH,   5, PLUS_STACK},
    {0x36,   "PSHU",  INH,   5, PLUS_STACK},
    {0x37,   "PULU",  INH,   5, PLUS_STACK},
    {0x39,   "RTS",   INH,   5, FIXED},
    {0x3A,   "ABX",   INH,   3, FIXED},
    {0x3B,   "RTI",   INH,   6, PLUS_ENTIRE},
    {0x3C,   "CWAI",  IMM,  20, FIXED},                   // the core neither stacks nor waits;
                                                          // the next IRQ is charged its own 19
    {0x3D,   "MUL",   INH,  11, FIXED},
    {0x3F,   "SWI",   INH,  19, FIXED},
    {0x40,   "NEGA",  INH,   2, FIXED},
    {0x43,   "COMA",  INH,   2, FIXED},
    {0x44,   "LSRA",  INH,   2, FIXED},
    {0x46,   "RORA",  INH,   2, FIXED},
    {0x47,   "ASRA",  INH,   2, FIXED},
    {0x48,   "ASLA",  INH,   2, FIXED},
    {0x49,   "ROLA",  INH,   2, FIXED},
    {0x4A,   "DECA",  INH,   2, FIXED},
    {0x4C,   "INCA",  INH,   2, FIXED},
    {0x4D,   "TSTA",  INH,   2, FIXED},
    {0x4F,   "CLRA",  INH,   2, FIXED},
    {0x50,   "NEGB",  INH,   2, FIXED},
    {0x53,   "COMB",  INH,   2, FIXED},
    {0x54,   "LSRB",  INH,   2, FIXED},
    {0x56,   "RORB",  INH,   2, FIXED},
    {0x57,   "ASRB",  INH,   2, FIXED},
    {0x58,   "ASLB",  INH,   2, FIXED},
    {0x59,   "ROLB",  INH,   2, FIXED},
    {0x5A,   "DECB",  INH,   2, FIXED},
    {0x5C,   "INCB",  INH,   2, FIXED},
    {0x5D,   "TSTB",  INH,   2, FIXED},
    {0x5F,   "CLRB",  INH,   2, FIXED},
    {0x60,   "NEG",   IDX,   6, PLUS_INDEXED},
    {0x63,   "COM",   IDX,   6, PLUS_INDEXED},
    {0x64,   "LSR",   IDX,   6, PLUS_INDEXED},
    {0x66,   "ROR",   IDX,   6, PLUS_INDEXED},
    {0x67,   "ASR",   IDX,   6, PLUS_INDEXED},
    {0x68,   "ASL",   IDX,   6, PLUS_INDEXED},
    {0x69,   "ROL",   IDX,   6, PLUS_INDEXED},
    {0x6A,   "DEC",   IDX,   6, PLUS_INDEXED},
    {0x6C,   "INC",   IDX,   6, PLUS_INDEXED},
    {0x6D,   "TST",   IDX,   6, PLUS_INDEXED},
    {0x6E,   "JMP",   IDX,   3, PLUS_INDEXED},
    {0x6F,   "CLR",   IDX,   6, PLUS_INDEXED},
    {0x70,   "NEG",   EXT,   7, FIXED},
    {0x73,   "COM",   EXT,   7, FIXED},
    {0x74,   "LSR",   EXT,   7, FIXED},
    {0x76,   "ROR",   EXT,   7, FIXED},
    {0x77,   "ASR",   EXT,   7, FIXED},
    {0x78,   "ASL",   EXT,   7, FIXED},
    {0x79,   "ROL",   EXT,   7, FIXED},
    {0x7A,   "DEC",   EXT,   7, FIXED},
    {0x7C,   "INC",   EXT,   7, FIXED},
    {0x7D,   "TST",   EXT,   7, FIXED},
    {0x7E,   "JMP",   EXT,   4, FIXED},
    {0x7F,   "CLR",   EXT,   7, FIXED},
    {0x80,   "SUBA",  IMM,   2, FIXED},
    {0x81,   "CMPA",  IMM,   2, FIXED},
    {0x82,   "SBCA",  IMM,   2, FIXED},
    {0x83,   "SUBD",  IMM,   4, FIXED},
    {0x84,   "ANDA",  IMM,   2, FIXED},
    {0x85,   "BITA",  IMM,   2, FIXED},
    {0x86,   "LDA",   IMM,   2, FIXED},
    {0x88,   "EORA",  IMM,   2, FIXED},
    {0x89,   "ADCA",  IMM,   2, FIXED},
    {0x8A,   "ORA",   IMM,   2, FIXED},
    {0x8B,   "ADDA",  IMM,   2, FIXED},
    {0x8C,   "CMPX",  IMM,   4, FIXED},
    {0x8D,   "BSR",   REL,   7, FIXED},
    {0x8E,   "LDX",   IMM,   3, FIXED},
    {0x90,   "SUBA",  DIR,   4, FIXED},
    {0x91,   "CMPA",  DIR,   4, FIXED},
    {0x92,   "SBCA",  DIR,   4, FIXED},
    {0x93,   "SUBD",  DIR,   6, FIXED},
    {0x94,   "ANDA",  DIR,   4, FIXED},
    {0x95,   "BITA",  DIR,   4, FIXED},
    {0x96,   "LDA",   DIR,   4, FIXED},
    {0x97,   "STA",   DIR,   4, FIXED},
    {0x98,   "EORA",  DIR,   4, FIXED},
    {0x99,   "ADCA",  DIR,   4, FIXED},
    {0x9A,   "ORA",   DIR,   4, FIXED},
    {0x9B,   "ADDA",  DIR,   4, FIXED},
    {0x9C,   "CMPX",  DIR,   6, FIXED},
    {0x9D,   "JSR",   DIR,   7, FIXED},
    {0x9E,   "LDX",   DIR,   5, FIXED},
    {0x9F,   "STX",   DIR,   5, FIXED},
    {0xA0,   "SUBA",  IDX,   4, PLUS_INDEXED},
    {0xA1,   "CMPA",  IDX,   4, PLUS_INDEXED},
    {0xA2,   "SBCA",  IDX,   4, PLUS_INDEXED},
    {0xA3,   "SUBD",  IDX,   6, PLUS_INDEXED},
    {0xA4,   "ANDA",  IDX,   4, PLUS_INDEXED},
    {0xA5,   "BITA",  IDX,   4, PLUS_INDEXED},
    {0xA6,   "LDA",   IDX,   4, PLUS_INDEXED},
    {0xA7,   "STA",   IDX,   4, PLUS_INDEXED},
    {0xA8,   "EORA",  IDX,   4, PLUS_INDEXED},
    {0xA9,   "ADCA",  IDX,   4, PLUS_INDEXED},
    {0xAA,   "ORA",   IDX,   4, PLUS_INDEXED},
    {0xAB,   "ADDA",  IDX,   4, PLUS_INDEXED},
    {0xAC,   "CMPX",  IDX,   6, PLUS_INDEXED},
    {0xAD,   "JSR",   IDX,   7, PLUS_INDEXED},
    {0xAE,   "LDX",   IDX,   5, PLUS_INDEXED},
    {0xAF,   "STX",   IDX,   5, PLUS_INDEXED},
    {0xB0,   "SUBA",  EXT,   5, FIXED},
    {0xB1,   "CMPA",  EXT,   5, FIXED},
    {0xB2,   "SBCA",  EXT,   5, FIXED},
    {0xB3,   "SUBD",  EXT,   7, FIXED},
    {0xB4,   "ANDA",  EXT,   5, FIXED},
    {0xB5,   "BITA",  EXT,   5, FIXED},
    {0xB6,   "LDA",   EXT,   5, FIXED},
    {0xB7,   "STA",   EXT,   5, FIXED},
    {0xB8,   "EORA",  EXT,   5, FIXED},
    {0xB9,   "ADCA",  EXT,   5, FIXED},
    {0xBA,   "ORA",   EXT,   5, FIXED},
    {0xBB,   "ADDA",  EXT,   5, FIXED},
    {0xBC,   "CMPX",  EXT,   7, FIXED},
    {0xBD,   "JSR",   EXT,   8, FIXED},
    {0xBE,   "LDX",   EXT,   6, FIXED},
    {0xBF,   "STX",   EXT,   6, FIXED},
    {0xC0,   "SUBB",  IMM,   2, FIXED},
    {0xC1,   "CMPB",  IMM,   2, FIXED},
    {0xC2,   "SBCB",  IMM,   2, FIXED},
    {0xC3,   "ADDD",  IMM,   4, FIXED},
    {0xC4,   "ANDB",  IMM,   2, FIXED},
    {0xC5,   "BITB",  IMM,   2, FIXED},
    {0xC6,   "LDB",   IMM,   2, FIXED},
    {0xC8,   "EORB",  IMM,   2, FIXED},
    {0xC9,   "ADCB",  IMM,   2, FIXED},
    {0xCA,   "ORB",   IMM,   2, FIXED},
    {0xCB,   "ADDB",  IMM,   2, FIXED},
    {0xCC,   "LDD",   IMM,   3, FIXED},
    {0xCE,   "LDU",   IMM,   3, FIXED},
    {0xD0,   "SUBB",  DIR,   4, FIXED},
    {0xD1,   "CMPB",  DIR,   4, FIXED},
    {0xD2,   "SBCB",  DIR,   4, FIXED},
    {0xD3,   "ADDD",  DIR,   6, FIXED},
    {0xD4,   "ANDB",  DIR,   4, FIXED},
    {0xD5,   "BITB",  DIR,   4, FIXED},
    {0xD6,   "LDB",   DIR,   4, FIXED},
    {0xD7,   "STB",   DIR,   4, FIXED},
    {0xD8,   "EORB",  DIR,   4, FIXED},
    {0xD9,   "ADCB",  DIR,   4, FIXED},
    {0xDA,   "ORB",   DIR,   4, FIXED},
    {0xDB,   "ADDB",  DIR,   4, FIXED},
    {0xDC,   "LDD",   DIR,   5, FIXED},
    {0xDD,   "STD",   DIR,   5, FIXED},
    {0xDE,   "LDU",   DIR,   5, FIXED},
    {0xDF,   "STU",   DIR,   5, FIXED},
    {0xE0,   "SUBB",  IDX,   4, PLUS_INDEXED},
    {0xE1,   "CMPB",  IDX,   4, PLUS_INDEXED},
    {0xE2,   "SBCB",  IDX,   4, PLUS_INDEXED},
    {0xE3,   "ADDD",  IDX,   6, PLUS_INDEXED},
    {0xE4,   "ANDB",  IDX,   4, PLUS_INDEXED},
    {0xE5,   "BITB",  IDX,   4, PLUS_INDEXED},
    {0xE6,   "LDB",   IDX,   4, PLUS_INDEXED},
    {0xE7,   "STB",   IDX,   4, PLUS_INDEXED},
    {0xE8,   "EORB",  IDX,   4, PLUS_INDEXED},
    {0xE9,   "ADCB",  IDX,   4, PLUS_INDEXED},
    {0xEA,   "ORB",   IDX,   4, PLUS_INDEXED},
    {0xEB,   "ADDB",  IDX,   4, PLUS_INDEXED},
    {0xEC,   "LDD",   IDX,   5, PLUS_INDEXED},
    {0xED,   "STD",   IDX,   5, PLUS_INDEXED},
    {0xEE,   "LDU",   IDX,   5, PLUS_INDEXED},
    {0xEF,   "STU",   IDX,   5, PLUS_INDEXED},
    {0xF0,   "SUBB",  EXT,   5, FIXED},
    {0xF1,   "CMPB",  EXT,   5, FIXED},
    {0xF2,   "SBCB",  EXT,   5, FIXED},
    {0xF3,   "ADDD",  EXT,   7, FIXED},
    {0xF4,   "ANDB",  EXT,   5, FIXED},
    {0xF5,   "BITB",  EXT,   5, FIXED},
    {0xF6,   "LDB",   EXT,   5, FIXED},
    {0xF7,   "STB",   EXT,   5, FIXED},
    {0xF8,   "EORB",  EXT,   5, FIXED},
    {0xF9,   "ADCB",  EXT,   5, FIXED},
    {0xFA,   "ORB",   EXT,   5, FIXED},
    {0xFB,   "ADDB",  EXT,   5, FIXED},
    {0xFC,   "LDD",   EXT,   6, FIXED},
    {0xFD,   "STD",   EXT,   6, FIXED},
    {0xFE,   "LDU",   EXT,   6, FIXED},
    {0xFF,   "STU",   EXT,   6, FIXED},

    // Page 2 (prefix 0x10).
    {0x1021, "LBRN",  LREL,  5, FIXED},
    {0x1022, "LBHI",  LREL,  5, PLUS_TAKEN},
    {0x1023, "LBLS",  LREL,  5, PLUS_TAKEN},
    {0x1024, "LBCC",  LREL,  5, PLUS_TAKEN},
    {0x1025, "LBCS",  LREL,  5, PLUS_TAKEN},
    {0x1026, "LBNE",  LREL,  5, PLUS_TAKEN},
    {0x1027, "LBEQ",  LREL,  5, PLUS_TAKEN},
    {0x1028, "LBVC",  LREL,  5, PLUS_TAKEN},
    {0x1029, "LBVS",  LREL,  5, PLUS_TAKEN},
    {0x102A, "LBPL",  LREL,  5, PLUS_TAKEN},
    {0x102B, "LBMI",  LREL,  5, PLUS_TAKEN},
    {0x102C, "LBGE",  LREL,  5, PLUS_TAKEN},
    {0x102D, "LBLT",  LREL,  5, PLUS_TAKEN},
    {0x102E, "LBGT",  LREL,  5, PLUS_TAKEN},
    {0x102F, "LBLE",  LREL,  5, PLUS_TAKEN},
    {0x103F, "SWI2",  INH,  20, FIXED},
    {0x1083, "CMPD",  IMM,   5, FIXED},
    {0x108C, "CMPY",  IMM,   5, FIXED},
    {0x108E, "LDY",   IMM,   4, FIXED},
    {0x1093, "CMPD",  DIR,   7, FIXED},
    {0x109C, "CMPY",  DIR,   7, FIXED},
    {0x109E, "LDY",   DIR,   6, FIXED},
    {0x109F, "STY",   DIR,   6, FIXED},
    {0x10A3, "CMPD",  IDX,   7, PLUS_INDEXED},
    {0x10AC, "CMPY",  IDX,   7, PLUS_INDEXED},
    {0x10AE, "LDY",   IDX,   6, PLUS_INDEXED},
    {0x10AF, "STY",   IDX,   6, PLUS_INDEXED},
    {0x10B3, "CMPD",  EXT,   8, FIXED},
    {0x10BC, "CMPY",  EXT,   8, FIXED},
    {0x10BE, "LDY",   EXT,   7, FIXED},
    {0x10BF, "STY",   EXT,   7, FIXED},
    {0x10CE, "LDS",   IMM,   4, FIXED},
    {0x10DE, "LDS",   DIR,   6, FIXED},
    {0x10DF, "STS",   DIR,   6, FIXED},
    {0x10EE, "LDS",   IDX,   6, PLUS_INDEXED},
    {0x10EF, "STS",   IDX,   6, PLUS_INDEXED},
    {0x10FE, "LDS",   EXT,   7, FIXED},
    {0x10FF, "STS",   EXT,   7, FIXED},

    // Page 3 (prefix 0x11).
    {0x113F, "SWI3",  INH,  20, FIXED},
    {0x1183, "CMPU",  IMM,   5, FIXED},
    {0x118C, "CMPS",  IMM,   5, FIXED},
    {0x1193, "CMPU",  DIR,   7, FIXED},
    {0x119C, "CMPS",  DIR,   7, FIXED},
    {0x11A3, "CMPU",  IDX,   7, PLUS_INDEXED},
    {0x11AC, "CMPS",  IDX,   7, PLUS_INDEXED},
    {0x11B3, "CMPU",  EXT,   8, FIXED},
    {0x11BC, "CMPS",  EXT,   8, FIXED},
}};

namespace {

// Spreads the lines of one page over an array indexed by the low opcode byte. The prefix is the
// high byte of the table's opcodes, 0x00 for page 1. Were an opcode listed twice, the later line
// would silently win here; in_opcode_order rules that out at compile time.
constexpr PageCycles page_cycles(unsigned prefix) {
    // The empty braces zero all 256 entries, and a base of 0 is what marks an opcode as undefined
    // further down. The prefixes 0x10 and 0x11 keep that zero on page 1 because they have no line.
    PageCycles page{};
    for (const CycleEntry& line : CYCLE_TABLE) {
        if ((line.opcode >> 8) == prefix) page[line.opcode & 0xFF] = {line.cycles, line.extra};
    }
    return page;
}

// The table is in strict opcode order, so no opcode has two lines and the
// size fills it exactly (a missing line would leave a zero opcode at the end).
constexpr bool in_opcode_order() {
    // Starts at 1 because each line is compared with the one before it.
    for (size_t i = 1; i < CYCLE_TABLE.size(); ++i) {
        // Using >= refuses equal neighbours as well as descending ones. The comparison is on the
        // full 16-bit opcode, so it also holds the pages in order: 0x00FF is below 0x1021, and
        // 0x10FF below 0x113F.
        if (CYCLE_TABLE[i - 1].opcode >= CYCLE_TABLE[i].opcode) return false;
    }
    return true;
}
// Evaluated by the compiler, so a misplaced or repeated line stops the build. Together with the
// fixed array size this means that adding an opcode needs both a line in its place and a new
// CYCLE_TABLE_LINES in cycles.h.
static_assert(in_opcode_order(), "cycle table lines out of opcode order");

// Every line has a count, and exactly the indexed lines add the postbyte's.
constexpr bool lines_consistent() {
    for (const CycleEntry& line : CYCLE_TABLE) {
        // A zero here would be taken for the undefined mark: step_cycles and instruction_cycles
        // would then charge 2 or 3 cycles for an opcode that the table lists.
        if (line.cycles == 0) return false;
        const unsigned page = line.opcode >> 8;
        // A line with any other high byte would match none of the three page_cycles calls and
        // vanish from the page arrays without notice.
        if (page != 0x00 && page != 0x10 && page != 0x11) return false;
        // Comparing the two truth values catches both mistakes: an indexed line marked FIXED would
        // lose its postbyte cycles, and a direct line marked PLUS_INDEXED would have its operand
        // byte decoded as a postbyte. The stack, branch and RTI extras are not covered by this
        // test, so they must be kept right by hand.
        if ((line.mode == IDX) != (line.extra == PLUS_INDEXED)) return false;
    }
    return true;
}
static_assert(lines_consistent(), "cycle table line without a count or with a wrong extra");

}  // namespace

// The extern declarations in cycles.h give these arrays external linkage; a constexpr variable at
// namespace scope would otherwise be private to this translation unit. They are computed at
// compile time, so no other static initializer can see them unfilled.
constexpr PageCycles PAGE1_CYCLES = page_cycles(0x00);
constexpr PageCycles PAGE2_CYCLES = page_cycles(0x10);
constexpr PageCycles PAGE3_CYCLES = page_cycles(0x11);

namespace {

// Flattens a page to one byte per opcode, with the undefined count already filled in, so that the
// counted step can add the entry without testing for an undefined opcode. The extras are dropped:
// they depend on a postbyte or an outcome that is not known at that point.
constexpr StepCycles step_cycles(const PageCycles& page, uint8_t undefined, bool has_prefixes) {
    StepCycles step{};
    // The index is a size_t because it has to reach 256 to end the loop; a uint8_t would wrap from
    // 255 to 0 and never stop.
    for (size_t opcode = 0; opcode < step.size(); ++opcode) {
        // On page 1, 0x02 has base 0 and becomes 2, while 0xA6 keeps its base of 4 whatever its
        // postbyte will add.
        step[opcode] = page[opcode].base != 0 ? page[opcode].base : undefined;
    }
    // Must follow the loop, which has just given both prefixes the undefined count. With that left
    // in, 0x10 0x83 (CMPD immediate) would cost 2 + 5 = 7 instead of 5. On pages 2 and 3 a second
    // byte of 0x10 or 0x11 is an ordinary undefined opcode and keeps its 3.
    if (has_prefixes) step[0x10] = step[0x11] = 0;
    return step;
}

}  // namespace

// Needs PAGE1_CYCLES defined above it, as a constant expression can only read a constexpr array
// whose value is already known.
constexpr StepCycles PAGE1_STEP_CYCLES = step_cycles(PAGE1_CYCLES, UNDEFINED_PAGE1_CYCLES, true);
// The undefined count of 3 covers both bytes, since the page 1 entry of the prefix added 0.
constexpr StepCycles PAGE2_STEP_CYCLES = step_cycles(PAGE2_CYCLES, UNDEFINED_PAGE23_CYCLES, false);
constexpr StepCycles PAGE3_STEP_CYCLES = step_cycles(PAGE3_CYCLES, UNDEFINED_PAGE23_CYCLES, false);

// Gives the full count, extras included, from values the caller already knows; it neither runs the
// instruction nor touches the bus or the registers. For example CMPY [n] is 0x10AC with postbyte
// 0x9F: base 7 plus 5, 12 cycles.
uint8_t instruction_cycles(uint16_t opcode, uint8_t postbyte, bool condition) {
    const unsigned prefix = opcode >> 8;
    // Selects the page by pointer, so the 256-entry array is not copied for a single lookup.
    const PageCycles* page = prefix == 0x00 ? &PAGE1_CYCLES
                             : prefix == 0x10 ? &PAGE2_CYCLES
                             : prefix == 0x11 ? &PAGE3_CYCLES
                                              : nullptr;
    // An opcode such as 0x1234 belongs to no page. It gets 3, which is also what
    // undefined_opcode_cycles gives for a status above 0xFF.
    if (page == nullptr) return UNDEFINED_PAGE23_CYCLES;
    const OpcodeCycles entry = (*page)[opcode & 0xFF];
    // Has to come before the switch: an empty entry carries the extra NONE and would be returned
    // as 0 cycles. A bare 0x10 or 0x11 has high byte 0x00 and ends here with 2.
    if (entry.base == 0) return prefix == 0x00 ? UNDEFINED_PAGE1_CYCLES : UNDEFINED_PAGE23_CYCLES;
    // There is no default case, so a compiler that warns about unhandled enumerators can point
    // here when CycleExtra gains one.
    switch (entry.extra) {
    case CycleExtra::NONE: return entry.base;
    // The sum is computed as int and narrowed back. The largest is 15, a base of 7 with the 8 of a
    // 16-bit [n,PCR].
    case CycleExtra::INDEXED_POSTBYTE: return static_cast<uint8_t>(entry.base + indexed_extra_cycles(postbyte));
    // With all eight bits set the postbyte moves 12 bytes, so the largest result is 17; an empty
    // mask leaves the base of 5.
    case CycleExtra::STACK_POSTBYTE: return static_cast<uint8_t>(entry.base + stack_extra_cycles(postbyte));
    case CycleExtra::BRANCH_TAKEN:
        // LBNE gives 6 when taken and 5 when not. LBRN is a FIXED line, so its condition is never
        // looked at.
        return static_cast<uint8_t>(entry.base + (condition ? LONG_BRANCH_TAKEN_CYCLES : 0));
    case CycleExtra::ENTIRE_STATE:
        // The condition here is the E bit of the CC that RTI pulled, not of the CC before it ran.
        return static_cast<uint8_t>(entry.base + (condition ? RTI_ENTIRE_STATE_CYCLES : 0));
    }
    // Every enumerator returns inside the switch, so this is reached only by a value outside
    // CycleExtra; it also gives the function a result on every path.
    return entry.base;
}

}  // namespace veska

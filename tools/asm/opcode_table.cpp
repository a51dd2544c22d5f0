// The Motorola 6809 opcode map as data: one line per (opcode, mnemonic,
// addressing mode), page 1 then the 0x10 and 0x11 pages, in opcode order.
#include <algorithm>
#include <array>
#include <cctype>

#include "asm.h"

namespace veska {

namespace {

// Fourth field of a table row. It marks a second spelling of the opcode in the row just above, as
// LSL under ASL for 0x0008. Lookup by opcode skips such rows and so finds ASL, while lookup by
// name still finds LSL. A new alias needs a main row with the same opcode, or the opcode index
// will have no entry for it.
constexpr bool ALIAS = true;

// clang-format off
constexpr OpcodeEntry OPCODE_TABLE[] = {
    // 0x00-0x0F: read-modify-write, direct
    {0x0000, "NEG",   MODE_DIRECT},
    {0x0003, "COM",   MODE_DIRECT},
    {0x0004, "LSR",   MODE_DIRECT},
    {0x0006, "ROR",   MODE_DIRECT},
    {0x0007, "ASR",   MODE_DIRECT},
    {0x0008, "ASL",   MODE_DIRECT},
    {0x0008, "LSL",   MODE_DIRECT, ALIAS},
    {0x0009, "ROL",   MODE_DIRECT},
    {0x000A, "DEC",   MODE_DIRECT},
    {0x000C, "INC",   MODE_DIRECT},
    {0x000D, "TST",   MODE_DIRECT},
    {0x000E, "JMP",   MODE_DIRECT},
    {0x000F, "CLR",   MODE_DIRECT},
    // 0x10-0x1F: control (0x10 and 0x11 are the page prefixes)
    {0x0012, "NOP",   MODE_INHERENT},
    {0x0013, "SYNC",  MODE_INHERENT},
    {0x0016, "LBRA",  MODE_RELATIVE16},
    {0x0017, "LBSR",  MODE_RELATIVE16},
    {0x0019, "DAA",   MODE_INHERENT},
    {0x001A, "ORCC",  MODE_IMMEDIATE8},
    {0x001C, "ANDCC", MODE_IMMEDIATE8},
    {0x001D, "SEX",   MODE_INHERENT},
    {0x001E, "EXG",   MODE_REGISTER_PAIR},
    {0x001F, "TFR",   MODE_REGISTER_PAIR},
    // 0x20-0x2F: short branches
    {0x0020, "BRA",   MODE_RELATIVE8},
    {0x0021, "BRN",   MODE_RELATIVE8},
    {0x0022, "BHI",   MODE_RELATIVE8},
    {0x0023, "BLS",   MODE_RELATIVE8},
    {0x0024, "BCC",   MODE_RELATIVE8},
    {0x0024, "BHS",   MODE_RELATIVE8, ALIAS},
    {0x0025, "BCS",   MODE_RELATIVE8},
    {0x0025, "BLO",   MODE_RELATIVE8, ALIAS},
    {0x0026, "BNE",   MODE_RELATIVE8},
    {0x0027, "BEQ",   MODE_RELATIVE8},
    {0x0028, "BVC",   MODE_RELATIVE8},
    {0x0029, "BVS",   MODE_RELATIVE8},
    {0x002A, "BPL",   MODE_RELATIVE8},
    {0x002B, "BMI",   MODE_RELATIVE8},
    {0x002C, "BGE",   MODE_RELATIVE8},
    {0x002D, "BLT",   MODE_RELATIVE8},
    {0x002E, "BGT",   MODE_RELATIVE8},
    {0x002F, "BLE",   MODE_RELATIVE8},
    // 0x30-0x3F: effective addresses, stacks, returns, interrupts
    {0x0030, "LEAX",  MODE_INDEXED},
    {0x0031, "LEAY",  MODE_INDEXED},
    {0x0032, "LEAS",  MODE_INDEXED},
    {0x0033, "LEAU",  MODE_INDEXED},
    {0x0034, "PSHS",  MODE_REGISTER_LIST_S},
    {0x0035, "PULS",  MODE_REGISTER_LIST_S},
    {0x0036, "PSHU",  MODE_REGISTER_LIST_U},
    {0x0037, "PULU",  MODE_REGISTER_LIST_U},
    {0x0039, "RTS",   MODE_INHERENT},
    {0x003A, "ABX",   MODE_INHERENT},
    {0x003B, "RTI",   MODE_INHERENT},
    {0x003C, "CWAI",  MODE_IMMEDIATE8},
    {0x003D, "MUL",   MODE_INHERENT},
    {0x003F, "SWI",   MODE_INHERENT},
    // 0x40-0x4F: read-modify-write, A
    {0x0040, "NEGA",  MODE_INHERENT},
    {0x0043, "COMA",  MODE_INHERENT},
    {0x0044, "LSRA",  MODE_INHERENT},
    {0x0046, "RORA",  MODE_INHERENT},
    {0x0047, "ASRA",  MODE_INHERENT},
    {0x0048, "ASLA",  MODE_INHERENT},
    {0x0048, "LSLA",  MODE_INHERENT, ALIAS},
    {0x0049, "ROLA",  MODE_INHERENT},
    {0x004A, "DECA",  MODE_INHERENT},
    {0x004C, "INCA",  MODE_INHERENT},
    {0x004D, "TSTA",  MODE_INHERENT},
    {0x004F, "CLRA",  MODE_INHERENT},
    // 0x50-0x5F: read-modify-write, B
    {0x0050, "NEGB",  MODE_INHERENT},
    {0x0053, "COMB",  MODE_INHERENT},
    {0x0054, "LSRB",  MODE_INHERENT},
    {0x0056, "RORB",  MODE_INHERENT},
    {0x0057, "ASRB",  MODE_INHERENT},
    {0x0058, "ASLB",  MODE_INHERENT},
    {0x0058, "LSLB",  MODE_INHERENT, ALIAS},
    {0x0059, "ROLB",  MODE_INHERENT},
    {0x005A, "DECB",  MODE_INHERENT},
    {0x005C, "INCB",  MODE_INHERENT},
    {0x005D, "TSTB",  MODE_INHERENT},
    {0x005F, "CLRB",  MODE_INHERENT},
    // 0x60-0x6F: read-modify-write, indexed
    {0x0060, "NEG",   MODE_INDEXED},
    {0x0063, "COM",   MODE_INDEXED},
    {0x0064, "LSR",   MODE_INDEXED},
    {0x0066, "ROR",   MODE_INDEXED},
    {0x0067, "ASR",   MODE_INDEXED},
    {0x0068, "ASL",   MODE_INDEXED},
    {0x0068, "LSL",   MODE_INDEXED, ALIAS},
    {0x0069, "ROL",   MODE_INDEXED},
    {0x006A, "DEC",   MODE_INDEXED},
    {0x006C, "INC",   MODE_INDEXED},
    {0x006D, "TST",   MODE_INDEXED},
    {0x006E, "JMP",   MODE_INDEXED},
    {0x006F, "CLR",   MODE_INDEXED},
    // 0x70-0x7F: read-modify-write, extended
    {0x0070, "NEG",   MODE_EXTENDED},
    {0x0073, "COM",   MODE_EXTENDED},
    {0x0074, "LSR",   MODE_EXTENDED},
    {0x0076, "ROR",   MODE_EXTENDED},
    {0x0077, "ASR",   MODE_EXTENDED},
    {0x0078, "ASL",   MODE_EXTENDED},
    {0x0078, "LSL",   MODE_EXTENDED, ALIAS},
    {0x0079, "ROL",   MODE_EXTENDED},
    {0x007A, "DEC",   MODE_EXTENDED},
    {0x007C, "INC",   MODE_EXTENDED},
    {0x007D, "TST",   MODE_EXTENDED},
    {0x007E, "JMP",   MODE_EXTENDED},
    {0x007F, "CLR",   MODE_EXTENDED},
    // 0x80-0x8F: A, X, D, immediate; BSR
    {0x0080, "SUBA",  MODE_IMMEDIATE8},
    {0x0081, "CMPA",  MODE_IMMEDIATE8},
    {0x0082, "SBCA",  MODE_IMMEDIATE8},
    {0x0083, "SUBD",  MODE_IMMEDIATE16},
    {0x0084, "ANDA",  MODE_IMMEDIATE8},
    {0x0085, "BITA",  MODE_IMMEDIATE8},
    {0x0086, "LDA",   MODE_IMMEDIATE8},
    {0x0088, "EORA",  MODE_IMMEDIATE8},
    {0x0089, "ADCA",  MODE_IMMEDIATE8},
    {0x008A, "ORA",   MODE_IMMEDIATE8},
    {0x008B, "ADDA",  MODE_IMMEDIATE8},
    {0x008C, "CMPX",  MODE_IMMEDIATE16},
    {0x008D, "BSR",   MODE_RELATIVE8},
    {0x008E, "LDX",   MODE_IMMEDIATE16},
    // 0x90-0x9F: direct
    {0x0090, "SUBA",  MODE_DIRECT},
    {0x0091, "CMPA",  MODE_DIRECT},
    {0x0092, "SBCA",  MODE_DIRECT},
    {0x0093, "SUBD",  MODE_DIRECT},
    {0x0094, "ANDA",  MODE_DIRECT},
    {0x0095, "BITA",  MODE_DIRECT},
    {0x0096, "LDA",   MODE_DIRECT},
    {0x0097, "STA",   MODE_DIRECT},
    {0x0098, "EORA",  MODE_DIRECT},
    {0x0099, "ADCA",  MODE_DIRECT},
    {0x009A, "ORA",   MODE_DIRECT},
    {0x009B, "ADDA",  MODE_DIRECT},
    {0x009C, "CMPX",  MODE_DIRECT},
    {0x009D, "JSR",   MODE_DIRECT},
    {0x009E, "LDX",   MODE_DIRECT},
    {0x009F, "STX",   MODE_DIRECT},
    // 0xA0-0xAF: indexed
    {0x00A0, "SUBA",  MODE_INDEXED},
    {0x00A1, "CMPA",  MODE_INDEXED},
    {0x00A2, "SBCA",  MODE_INDEXED},
    {0x00A3, "SUBD",  MODE_INDEXED},
    {0x00A4, "ANDA",  MODE_INDEXED},
    {0x00A5, "BITA",  MODE_INDEXED},
    {0x00A6, "LDA",   MODE_INDEXED},
    {0x00A7, "STA",   MODE_INDEXED},
    {0x00A8, "EORA",  MODE_INDEXED},
    {0x00A9, "ADCA",  MODE_INDEXED},
    {0x00AA, "ORA",   MODE_INDEXED},
    {0x00AB, "ADDA",  MODE_INDEXED},
    {0x00AC, "CMPX",  MODE_INDEXED},
    {0x00AD, "JSR",   MODE_INDEXED},
    {0x00AE, "LDX",   MODE_INDEXED},
    {0x00AF, "STX",   MODE_INDEXED},
    // 0xB0-0xBF: extended
    {0x00B0, "SUBA",  MODE_EXTENDED},
    {0x00B1, "CMPA",  MODE_EXTENDED},
    {0x00B2, "SBCA",  MODE_EXTENDED},
    {0x00B3, "SUBD",  MODE_EXTENDED},
    {0x00B4, "ANDA",  MODE_EXTENDED},
    {0x00B5, "BITA",  MODE_EXTENDED},
    {0x00B6, "LDA",   MODE_EXTENDED},
    {0x00B7, "STA",   MODE_EXTENDED},
    {0x00B8, "EORA",  MODE_EXTENDED},
    {0x00B9, "ADCA",  MODE_EXTENDED},
    {0x00BA, "ORA",   MODE_EXTENDED},
    {0x00BB, "ADDA",  MODE_EXTENDED},
    {0x00BC, "CMPX",  MODE_EXTENDED},
    {0x00BD, "JSR",   MODE_EXTENDED},
    {0x00BE, "LDX",   MODE_EXTENDED},
    {0x00BF, "STX",   MODE_EXTENDED},
    // 0xC0-0xCF: B, D, U, immediate
    {0x00C0, "SUBB",  MODE_IMMEDIATE8},
    {0x00C1, "CMPB",  MODE_IMMEDIATE8},
    {0x00C2, "SBCB",  MODE_IMMEDIATE8},
    {0x00C3, "ADDD",  MODE_IMMEDIATE16},
    {0x00C4, "ANDB",  MODE_IMMEDIATE8},
    {0x00C5, "BITB",  MODE_IMMEDIATE8},
    {0x00C6, "LDB",   MODE_IMMEDIATE8},
    {0x00C8, "EORB",  MODE_IMMEDIATE8},
    {0x00C9, "ADCB",  MODE_IMMEDIATE8},
    {0x00CA, "ORB",   MODE_IMMEDIATE8},
    {0x00CB, "ADDB",  MODE_IMMEDIATE8},
    {0x00CC, "LDD",   MODE_IMMEDIATE16},
    {0x00CE, "LDU",   MODE_IMMEDIATE16},
    // 0xD0-0xDF: direct
    {0x00D0, "SUBB",  MODE_DIRECT},
    {0x00D1, "CMPB",  MODE_DIRECT},
    {0x00D2, "SBCB",  MODE_DIRECT},
    {0x00D3, "ADDD",  MODE_DIRECT},
    {0x00D4, "ANDB",  MODE_DIRECT},
    {0x00D5, "BITB",  MODE_DIRECT},
    {0x00D6, "LDB",   MODE_DIRECT},
    {0x00D7, "STB",   MODE_DIRECT},
    {0x00D8, "EORB",  MODE_DIRECT},
    {0x00D9, "ADCB",  MODE_DIRECT},
    {0x00DA, "ORB",   MODE_DIRECT},
    {0x00DB, "ADDB",  MODE_DIRECT},
    {0x00DC, "LDD",   MODE_DIRECT},
    {0x00DD, "STD",   MODE_DIRECT},
    {0x00DE, "LDU",   MODE_DIRECT},
    {0x00DF, "STU",   MODE_DIRECT},
    // 0xE0-0xEF: indexed
    {0x00E0, "SUBB",  MODE_INDEXED},
    {0x00E1, "CMPB",  MODE_INDEXED},
    {0x00E2, "SBCB",  MODE_INDEXED},
    {0x00E3, "ADDD",  MODE_INDEXED},
    {0x00E4, "ANDB",  MODE_INDEXED},
    {0x00E5, "BITB",  MODE_INDEXED},
    {0x00E6, "LDB",   MODE_INDEXED},
    {0x00E7, "STB",   MODE_INDEXED},
    {0x00E8, "EORB",  MODE_INDEXED},
    {0x00E9, "ADCB",  MODE_INDEXED},
    {0x00EA, "ORB",   MODE_INDEXED},
    {0x00EB, "ADDB",  MODE_INDEXED},
    {0x00EC, "LDD",   MODE_INDEXED},
    {0x00ED, "STD",   MODE_INDEXED},
    {0x00EE, "LDU",   MODE_INDEXED},
    {0x00EF, "STU",   MODE_INDEXED},
    // 0xF0-0xFF: extended
    {0x00F0, "SUBB",  MODE_EXTENDED},
    {0x00F1, "CMPB",  MODE_EXTENDED},
    {0x00F2, "SBCB",  MODE_EXTENDED},
    {0x00F3, "ADDD",  MODE_EXTENDED},
    {0x00F4, "ANDB",  MODE_EXTENDED},
    {0x00F5, "BITB",  MODE_EXTENDED},
    {0x00F6, "LDB",   MODE_EXTENDED},
    {0x00F7, "STB",   MODE_EXTENDED},
    {0x00F8, "EORB",  MODE_EXTENDED},
    {0x00F9, "ADCB",  MODE_EXTENDED},
    {0x00FA, "ORB",   MODE_EXTENDED},
    {0x00FB, "ADDB",  MODE_EXTENDED},
    {0x00FC, "LDD",   MODE_EXTENDED},
    {0x00FD, "STD",   MODE_EXTENDED},
    {0x00FE, "LDU",   MODE_EXTENDED},
    {0x00FF, "STU",   MODE_EXTENDED},

    // Page 2, prefix 0x10: long conditional branches
    {0x1021, "LBRN",  MODE_RELATIVE16},
    {0x1022, "LBHI",  MODE_RELATIVE16},
    {0x1023, "LBLS",  MODE_RELATIVE16},
    {0x1024, "LBCC",  MODE_RELATIVE16},
    {0x1024, "LBHS",  MODE_RELATIVE16, ALIAS},
    {0x1025, "LBCS",  MODE_RELATIVE16},
    {0x1025, "LBLO",  MODE_RELATIVE16, ALIAS},
    {0x1026, "LBNE",  MODE_RELATIVE16},
    {0x1027, "LBEQ",  MODE_RELATIVE16},
    {0x1028, "LBVC",  MODE_RELATIVE16},
    {0x1029, "LBVS",  MODE_RELATIVE16},
    {0x102A, "LBPL",  MODE_RELATIVE16},
    {0x102B, "LBMI",  MODE_RELATIVE16},
    {0x102C, "LBGE",  MODE_RELATIVE16},
    {0x102D, "LBLT",  MODE_RELATIVE16},
    {0x102E, "LBGT",  MODE_RELATIVE16},
    {0x102F, "LBLE",  MODE_RELATIVE16},
    {0x103F, "SWI2",  MODE_INHERENT},
    // Page 2: D, Y and S
    {0x1083, "CMPD",  MODE_IMMEDIATE16},
    {0x108C, "CMPY",  MODE_IMMEDIATE16},
    {0x108E, "LDY",   MODE_IMMEDIATE16},
    {0x1093, "CMPD",  MODE_DIRECT},
    {0x109C, "CMPY",  MODE_DIRECT},
    {0x109E, "LDY",   MODE_DIRECT},
    {0x109F, "STY",   MODE_DIRECT},
    {0x10A3, "CMPD",  MODE_INDEXED},
    {0x10AC, "CMPY",  MODE_INDEXED},
    {0x10AE, "LDY",   MODE_INDEXED},
    {0x10AF, "STY",   MODE_INDEXED},
    {0x10B3, "CMPD",  MODE_EXTENDED},
    {0x10BC, "CMPY",  MODE_EXTENDED},
    {0x10BE, "LDY",   MODE_EXTENDED},
    {0x10BF, "STY",   MODE_EXTENDED},
    {0x10CE, "LDS",   MODE_IMMEDIATE16},
    {0x10DE, "LDS",   MODE_DIRECT},
    {0x10DF, "STS",   MODE_DIRECT},
    {0x10EE, "LDS",   MODE_INDEXED},
    {0x10EF, "STS",   MODE_INDEXED},
    {0x10FE, "LDS",   MODE_EXTENDED},
    {0x10FF, "STS",   MODE_EXTENDED},

    // Page 3, prefix 0x11: SWI3, U and S compares
    {0x113F, "SWI3",  MODE_INHERENT},
    {0x1183, "CMPU",  MODE_IMMEDIATE16},
    {0x118C, "CMPS",  MODE_IMMEDIATE16},
    {0x1193, "CMPU",  MODE_DIRECT},
    {0x119C, "CMPS",  MODE_DIRECT},
    {0x11A3, "CMPU",  MODE_INDEXED},
    {0x11AC, "CMPS",  MODE_INDEXED},
    {0x11B3, "CMPU",  MODE_EXTENDED},
    {0x11BC, "CMPS",  MODE_EXTENDED},
};
// clang-format on

// Page index 0, 1, 2 for prefixes none, 0x10, 0x11; -1 for anything else.
int page_of(uint16_t opcode) {
    // The high byte alone picks the page: 0x10AE >> 8 is 0x10, which gives page 1, while the
    // one-byte opcode 0xAE arrives as 0x00AE and gives page 0.
    switch (opcode >> 8) {
    case 0x00: return 0;
    case 0x10: return 1;
    case 0x11: return 2;
    // The -1 must be tested before it is turned into an array index. find_opcode does so because
    // it takes any 16-bit number; the index builder does not, and relies on table rows having a
    // high byte of 0x00, 0x10 or 0x11.
    default: return -1;
    }
}

// Opcode to main entry, for the three pages; built once from the table.
struct OpcodeIndex {
    // The low opcode byte picks the slot within a page. The braces set every slot to null, so an
    // opcode without a main row, such as 0x0001 or the bare prefix 0x0010, stays null and reads as
    // undefined. The pointers refer to rows of OPCODE_TABLE, which lives as long as the program,
    // so nothing here owns memory.
    std::array<std::array<const OpcodeEntry*, 256>, 3> pages{};
};

// Gives out the one shared index by reference, so that find_opcode costs two array steps rather
// than a scan of the table.
const OpcodeIndex& opcode_index() {
    // A static local is filled on the first call and not again, and the language makes that first
    // call safe between threads. It also means that code running during static initialization
    // elsewhere can already look up opcodes, since the table itself is a compile-time constant.
    static const OpcodeIndex index = [] {
        OpcodeIndex built;
        // The loop variable has to be a reference: its address is stored below, and the address of
        // a copy would be stale after each turn.
        for (const OpcodeEntry& entry : OPCODE_TABLE) {
            // 0x108E (LDY immediate) goes to page 1, slot 0x8E. Alias rows are left out so that
            // the slot keeps the main name: for 0x0024 it holds BCC, not BHS. Two main rows with
            // one opcode would leave only the later one here.
            if (!entry.alias) built.pages[static_cast<size_t>(page_of(entry.opcode))][entry.opcode & 0xFF] = &entry;
        }
        // Returning by value is harmless to the pointers, since they aim at the table and not into
        // this local object.
        return built;
    }();
    return index;
}

// Compares without regard to case, but raises only the caller's text to upper case. The names in
// the table must therefore be written in capitals: "lda" and "Lda" both match "LDA", while a row
// spelled "lda" could not be found.
bool same_name(std::string_view a, const char* b) {
    std::string_view other(b);
    // Different lengths can't match, so "LD" does not find "LDA". The test also keeps the loop
    // below within both texts, as it runs over the length of the first and indexes the second.
    if (a.size() != other.size()) return false;
    for (size_t i = 0; i < a.size(); ++i) {
        // std::toupper is defined only for values of unsigned char and EOF, so a character above
        // 0x7F, negative where char is signed, has to be cast first.
        if (std::toupper(static_cast<unsigned char>(a[i])) != other[i]) return false;
    }
    return true;
}

}  // namespace

// A view of the whole table without a copy, aliases included, in ascending opcode order with a
// main row ahead of its alias. It stays valid for the life of the program.
std::span<const OpcodeEntry> opcode_table() {
    return OPCODE_TABLE;
}

// Expects the prefix in the high byte, as the table writes it: 0x10AE for LDY indexed. The row
// returned is the main one, so 0x0025 comes back as BCS and not BLO.
const OpcodeEntry* find_opcode(uint16_t opcode) {
    int page = page_of(opcode);
    // A null result has two sources: a high byte that is no page, as in 0x2000, caught here, and
    // an empty slot in a real page, as for 0x0087, which comes out of the index below.
    if (page < 0) return nullptr;
    return opcode_index().pages[static_cast<size_t>(page)][opcode & 0xFF];
}

// Collects the rows of one mnemonic, one for each addressing mode it has. "LDA" gives four: 0x86
// immediate, 0x96 direct, 0xA6 indexed and 0xB6 extended. assemble_instruction then picks among
// them by the shape of the operand.
std::vector<const OpcodeEntry*> find_mnemonic(std::string_view mnemonic) {
    std::vector<const OpcodeEntry*> found;
    // A plain scan of the table keeps opcode order in the result, so the front entry is the one
    // with the lowest opcode. Alias rows take part, which is how source text may use LSL or BLO.
    for (const OpcodeEntry& entry : OPCODE_TABLE) {
        if (same_name(mnemonic, entry.mnemonic)) found.push_back(&entry);
    }
    // Empty for an unknown name. The caller has to check for that before assemble_instruction,
    // which reads the front entry without a test.
    return found;
}

// Counts the opcode bytes alone, prefix included, and no postbyte or operand: 1 for 0x008E (LDX),
// 2 for 0x108E (LDY). Operand code adds the rest to get instruction sizes and the address that
// branch offsets count from. The result must agree with the number of bytes emit_opcode writes. It
// does not check that the opcode exists.
int opcode_length(uint16_t opcode) {
    return (opcode >> 8) == 0 ? 1 : 2;
}

}  // namespace veska

// The disassembler: its text for known bytes, and the round trip over every
// opcode of the three pages and every indexed postbyte (disassemble, then
// reassemble the text at the same address, and get the same bytes).
#include <gtest/gtest.h>

#include <cstdio>

#include "tool_test_support.h"

using namespace veska;

namespace {

struct DisassemblyCase {
    std::vector<uint8_t> bytes;
    uint16_t address;
    const char* text;
    int length;
};

// clang-format off
const DisassemblyCase DISASSEMBLY_CASES[] = {
    {{0x12}, 0x1000, "NOP", 1},
    {{0x86, 0x12}, 0x1000, "LDA   #$12", 2},
    {{0x10, 0xAE, 0x9F, 0x12, 0x34}, 0x1000, "LDY   [$1234]", 5},
    {{0x11, 0xA3, 0x84}, 0x1000, "CMPU  ,X", 3},
    {{0xCC, 0xBE, 0xEF}, 0x1000, "LDD   #$BEEF", 3},
    {{0x96, 0x10}, 0x1000, "LDA   <$10", 2},
    {{0xB6, 0x00, 0x10}, 0x1000, "LDA   >$0010", 3},     // would be direct without '>'
    {{0xB6, 0xA7, 0xC0}, 0x1000, "LDA   $A7C0", 3},
    {{0x20, 0xFE}, 0x1000, "BRA   $1000", 2},
    {{0x26, 0x10}, 0xFFF0, "BNE   $0002", 2},           // wraps past $FFFF
    {{0x10, 0x27, 0xFF, 0xFC}, 0x2000, "LBEQ  $2000", 4},
    {{0x17, 0x01, 0x00}, 0x2000, "LBSR  $2103", 3},
    {{0x8D, 0x80}, 0x2000, "BSR   $1F82", 2},
    {{0x24, 0x00}, 0x2000, "BCC   $2002", 2},           // the main name, not BHS
    {{0x48}, 0x2000, "ASLA", 1},                        // not LSLA
    {{0xA6, 0x05}, 0, "LDA   5,X", 2},
    {{0xA6, 0x7F}, 0, "LDA   -1,S", 2},
    {{0xA6, 0x00}, 0, "LDA   <<0,X", 2},
    {{0xA6, 0x88, 0x05}, 0, "LDA   <5,X", 3},
    {{0xA6, 0x88, 0x80}, 0, "LDA   -128,X", 3},
    {{0xA6, 0x89, 0x00, 0x05}, 0, "LDA   >$0005,X", 4},
    {{0xA6, 0xC9, 0x12, 0x34}, 0, "LDA   $1234,U", 4},
    {{0xA6, 0xE1}, 0, "LDA   ,S++", 2},
    {{0xA6, 0xA2}, 0, "LDA   ,-Y", 2},
    {{0xA6, 0x8B}, 0, "LDA   D,X", 2},
    {{0xA6, 0x8C, 0x10}, 0x1000, "LDA   $1013,PCR", 3},
    {{0xA6, 0x8D, 0x00, 0x10}, 0x1000, "LDA   >$1014,PCR", 4},
    {{0xA6, 0x8D, 0x10, 0x00}, 0x1000, "LDA   $2004,PCR", 4},
    {{0xA6, 0x94}, 0, "LDA   [,X]", 2},
    {{0xA6, 0x98, 0x00}, 0, "LDA   [<0,X]", 3},
    {{0xA6, 0xB3}, 0, "LDA   [,--Y]", 2},
    {{0xA6, 0x9F, 0xFF, 0xFE}, 0, "LDA   [$FFFE]", 4},
    {{0x34, 0x96}, 0, "PSHS  A,B,X,PC", 2},
    {{0x36, 0x40}, 0, "PSHU  S", 2},
    {{0x35, 0x40}, 0, "PULS  U", 2},
    {{0x1F, 0x89}, 0, "TFR   A,B", 2},
    {{0x1E, 0x05}, 0, "EXG   D,PC", 2},
    {{0x1A, 0x50}, 0, "ORCC  #$50", 2},
    // Undefined opcodes and encodings with no source form of their own
    {{0x01, 0x00}, 0, "FCB   $01", 1},
    {{0x41}, 0, "FCB   $41", 1},
    {{0x87, 0x00}, 0, "FCB   $87", 1},
    {{0x10, 0x86, 0x00}, 0, "FCB   $10,$86", 2},
    {{0x10, 0x10}, 0, "FCB   $10,$10", 2},
    {{0x11, 0x8E, 0x00, 0x00}, 0, "FCB   $11,$8E", 2},
    {{0xA6, 0x87, 0x00}, 0, "FCB   $A6,$87 ; LDA   (undefined indexed postbyte $87)", 2},
    {{0xA6, 0x90}, 0, "FCB   $A6,$90 ; LDA   (undefined indexed postbyte $90)", 2},
    {{0xA6, 0xBF, 0x12, 0x34}, 0, "FCB   $A6,$BF,$12,$34 ; LDA   [$1234]", 4},
    {{0xA6, 0xAC, 0x00}, 0x1000, "FCB   $A6,$AC,$00 ; LDA   $1003,PCR", 3},
    {{0x1F, 0x18}, 0, "FCB   $1F,$18 ; TFR   X,A", 2},
    {{0x1E, 0x6C}, 0, "FCB   $1E,$6C ; EXG   ?,?", 2},
    {{0x34, 0x00}, 0, "FCB   $34,$00 ; PSHS  (no registers)", 2},
    // Cut short by the end of the bytes
    {{0x86}, 0, "FCB   $86", 1},
    {{0x10}, 0, "FCB   $10", 1},
    {{0x10, 0xAE, 0x9F, 0x12}, 0, "FCB   $10,$AE,$9F,$12", 4},
    {{0xA6, 0x89, 0x00}, 0, "FCB   $A6,$89,$00", 3},
};
// clang-format on

TEST(Disassembler, TextOfKnownBytes) {
    for (const DisassemblyCase& c : DISASSEMBLY_CASES) {
        std::string text;
        int length = disassemble(c.bytes.data(), c.bytes.size(), c.address, text);
        EXPECT_EQ(text, c.text) << hex_bytes(c.bytes);
        EXPECT_EQ(length, c.length) << hex_bytes(c.bytes);
    }
    std::string text = "old";
    EXPECT_EQ(disassemble(nullptr, 0, 0, text), 0);
    EXPECT_EQ(text, "");
}

// Every instruction, placed right after the one before, is disassembled;
// the texts are reassembled as one program (each line with its own ORG, so
// a line that came out longer would overwrite the next and fail) and must
// give back the same bytes at the same addresses.
struct RoundTrip {
    std::vector<uint8_t> bytes;
    uint16_t address;
    std::string text;
    int length;
};

void check_round_trips(const std::vector<RoundTrip>& cases) {
    std::string source;
    for (const RoundTrip& c : cases) {
        char org[32];
        std::snprintf(org, sizeof org, " ORG $%04X\n ", c.address);
        source += org + c.text + "\n";
    }
    AsmResult result = assemble_snippet(source);
    ASSERT_TRUE(result.ok) << result.errors.size() << " errors, first: " << result.errors[0];
    for (const RoundTrip& c : cases) {
        std::vector<uint8_t> original(c.bytes.begin(), c.bytes.begin() + c.length);
        size_t at = c.address - result.origin;
        ASSERT_LE(at + static_cast<size_t>(c.length), result.image.size());
        std::vector<uint8_t> reassembled(result.image.begin() + static_cast<long>(at),
                                         result.image.begin() + static_cast<long>(at) + c.length);
        EXPECT_EQ(hex_bytes(reassembled), hex_bytes(original)) << "at $" << std::hex << c.address << ": " << c.text;
    }
}

// Operand bytes after the opcode (and postbyte): zero, small, large,
// negative and sign-boundary offsets.
const std::vector<std::vector<uint8_t>> OPERAND_PATTERNS = {
    {0x12, 0x34, 0x56}, {0x00, 0x05, 0x00}, {0xFF, 0xF0, 0x80},
    {0x80, 0x00, 0x7F}, {0x00, 0x00, 0x00}, {0x7F, 0xFF, 0x01},
};

void add_round_trip(std::vector<RoundTrip>& cases, std::vector<uint8_t> bytes, uint32_t& address) {
    RoundTrip c;
    c.bytes = std::move(bytes);
    c.address = static_cast<uint16_t>(address);
    c.length = disassemble(c.bytes.data(), c.bytes.size(), c.address, c.text);
    address += static_cast<uint32_t>(c.length);
    cases.push_back(std::move(c));
    if (address > 0xFFF0) {
        check_round_trips(cases);
        cases.clear();
        address = 0x0000;
    }
}

TEST(Disassembler, RoundTripOverEveryOpcodeAndIndexedPostbyte) {
    std::vector<RoundTrip> cases;
    uint32_t address = 0x0000;
    int instructions = 0;
    for (int prefix : {0x00, 0x10, 0x11}) {
        for (int second = 0; second < 256; ++second) {
            if (prefix == 0 && (second == 0x10 || second == 0x11)) continue;
            std::vector<uint8_t> opcode;
            if (prefix) opcode.push_back(static_cast<uint8_t>(prefix));
            opcode.push_back(static_cast<uint8_t>(second));
            const OpcodeEntry* entry = find_opcode(static_cast<uint16_t>(prefix << 8 | second));
            bool indexed = entry != nullptr && entry->mode == MODE_INDEXED;
            for (int postbyte = 0; postbyte < (indexed ? 256 : 1); ++postbyte) {
                for (const std::vector<uint8_t>& pattern : OPERAND_PATTERNS) {
                    std::vector<uint8_t> bytes = opcode;
                    if (indexed) bytes.push_back(static_cast<uint8_t>(postbyte));
                    bytes.insert(bytes.end(), pattern.begin(), pattern.end());
                    add_round_trip(cases, bytes, address);
                    ++instructions;
                }
            }
        }
    }
    // The prefixes themselves, followed by further prefixes.
    for (const std::vector<uint8_t>& bytes : std::vector<std::vector<uint8_t>>{
             {0x10, 0x10, 0x86, 0x00}, {0x10, 0x11, 0x3F}, {0x11, 0x10, 0x3F}, {0x11, 0x11, 0x83}}) {
        add_round_trip(cases, bytes, address);
    }
    if (!cases.empty()) check_round_trips(cases);
    // 56 indexed opcodes with 256 postbytes each, and the other 254 + 256 + 256
    // - 56 first and second bytes once, each with every operand pattern.
    EXPECT_EQ(instructions, (56 * 256 + 254 + 256 + 256 - 56) * 6);
}

TEST(Disassembler, PcRelativeRoundTripNearTheTopOfMemory) {
    std::vector<RoundTrip> cases;
    const std::vector<std::vector<uint8_t>> programs = {
        {0x30, 0x8C, 0x10}, {0x30, 0x8D, 0x00, 0x20}, {0x20, 0x7F}, {0x16, 0x00, 0x40}, {0x10, 0xAE, 0x9D, 0x00, 0x01},
    };
    uint16_t address = 0xFFC0;
    for (const std::vector<uint8_t>& bytes : programs) {
        RoundTrip c{bytes, address, "", 0};
        c.length = disassemble(bytes.data(), bytes.size(), address, c.text);
        cases.push_back(c);
        address = static_cast<uint16_t>(address + 8);
    }
    check_round_trips(cases);
}

}  // namespace

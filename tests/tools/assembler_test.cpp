// The assembler's passes, expressions, directives, listing and symbols,
// through the library interface.
#include <gtest/gtest.h>

#include <filesystem>
#include <map>

#include "tool_test_support.h"

using namespace veska;

namespace {

std::map<std::string, int64_t> symbol_map(const AsmResult& result) {
    std::map<std::string, int64_t> symbols;
    for (const AsmSymbol& symbol : result.symbols) symbols[symbol.name] = symbol.value;
    return symbols;
}

// Calling front() on an empty vector is undefined, so a failed result without messages gives an
// empty string.
std::string first_error(const AsmResult& result) {
    return result.errors.empty() ? "" : result.errors.front();
}

// ---- forward references and instruction lengths -------------------------------

TEST(Assembler, ForwardReferencesTakeTheShortestForms) {
    AsmResult result = assemble_snippet(
        "        ORG $1000\n"
        "        BRA fwd           ; 20 0E\n"
        "        LDA small,X       ; A6 04: 5-bit offset\n"
        "        LDA big,X         ; A6 89 12 34\n"
        "        LEAX target,PCR   ; 30 8C 06: 8-bit offset\n"
        "        LDA page0         ; 96 20: direct\n"
        "        JMP later         ; 7E 10 12: extended\n"
        "fwd     NOP\n"
        "target  NOP\n"
        "later   RTS\n"
        "small   EQU 4\n"
        "page0   EQU $20\n"
        "big     EQU $1234\n");
    ASSERT_TRUE(result.ok) << first_error(result);
    // Branch and PCR offsets count from the end of the instruction. BRA ends at $1002 and $1002 +
    // $0E is fwd at $1010; LEAX ends at $100B and $100B + $06 is target at $1011. One form chosen
    // too long would move the labels and change these offsets as well.
    EXPECT_EQ(hex_bytes(result.image),
              "20 0E A6 04 A6 89 12 34 30 8C 06 96 20 7E 10 12 12 12 39");
    EXPECT_EQ(symbol_map(result)["later"], 0x1012);
}

TEST(Assembler, BackwardReferencesTakeTheShortestForms) {
    // zero and minus are defined after their use, so the choice of index form has to wait for
    // their values even though the code label lies behind. For back at $2000, LEAX ends at $2004
    // and needs -4 (FC), and BNE ends at $2006 and needs -6 (FA).
    AsmResult result = assemble_snippet(
        "        ORG $2000\n"
        "back    NOP\n"
        "        LEAX back,PCR     ; 30 8C FC\n"
        "        BNE back          ; 26 FA\n"
        "        LDA zero,Y        ; A6 A4: no offset\n"
        "        LDA [zero,Y]      ; A6 B4\n"
        "        LDA [minus,Y]     ; A6 B8 FB: indirect has no 5-bit offset\n"
        "zero    EQU 0\n"
        "minus   EQU -5\n");
    ASSERT_TRUE(result.ok) << first_error(result);
    EXPECT_EQ(hex_bytes(result.image), "12 30 8C FC 26 FA A6 A4 A6 B4 A6 B8 FB");
}

// A chain of forward PC-relative references whose sizes depend on each
// other near the 8-bit limit: each LEAX reaches just past or just within
// 127 bytes depending on the size of the LDA between, whose own target lies
// in the next group. The passes must settle, every offset must land on its
// label, and the short form must be taken exactly where it reaches.
TEST(Assembler, ChainedForwardReferencesSettleConsistently) {
    // Since 7 and 13 share no factor, the gap takes all values from 115 to 127. With a four-byte
    // LDA in between, LEAX must reach gap + 4 bytes: a gap of 123 gives 127 and fits the short
    // form, 124 gives 128 and does not.
    auto gap = [](int i) { return 115 + (i * 7) % 13; };
    std::string source = "        ORG $3000\n";
    for (int i = 0; i < 40; ++i) {
        source += "        LEAX l" + std::to_string(i) + ",PCR\n";
        // This target lies beyond two gaps, at least 237 bytes away, so the long form is needed
        // except in the last group. There l40 directly follows l39's single byte, and the reach is
        // 115 + 1 = 116.
        source += "        LDA l" + std::to_string(i + 1) + ",PCR\n";
        source += "        RMB " + std::to_string(gap(i)) + "\n";
        source += "l" + std::to_string(i) + "      RMB 1\n";
    }
    source += "l40     NOP\n";
    AsmResult result = assemble_snippet(source);
    ASSERT_TRUE(result.ok) << first_error(result);
    std::map<std::string, int64_t> symbols = symbol_map(result);
    // Follows the code by decoded lengths alone, so a wrong length puts the later decodes out of
    // step with the labels.
    uint32_t address = 0x3000;
    int short_forms = 0;
    int long_forms = 0;
    for (int i = 0; i < 40; ++i) {
        for (int j = 0; j < 2; ++j) {
            int64_t target = symbols["l" + std::to_string(i + j)];
            std::string text;
            // The image begins at result.origin, not at address 0, so an address must be made
            // relative before it can index the bytes.
            size_t at = address - result.origin;
            int length = disassemble(result.image.data() + at, result.image.size() - at, static_cast<uint16_t>(address), text);
            (length == 3 ? short_forms : long_forms)++;
            char expected[16];
            std::snprintf(expected, sizeof expected, "$%04X,PCR", static_cast<unsigned>(target));
            EXPECT_NE(text.find(expected), std::string::npos) << text << " wanted " << expected;
            // address + 3 is where a short form would end, so reach is the offset it would have to
            // hold. Comparing the two conditions for equality fails both a short form that cannot
            // reach and a long form that was not needed.
            int64_t reach = target - (address + 3);
            EXPECT_EQ(length == 3, reach >= -128 && reach <= 127) << text;
            address += static_cast<uint32_t>(length);
        }
        // Skips the reserved gap and the one byte under the label, neither of which holds an
        // instruction.
        address += static_cast<uint32_t>(gap(i) + 1);
    }
    // These gaps give 29 short forms (28 LEAX and the last LDA) and 51 long ones. The looser
    // bounds only make sure that both forms really occur, so the checks in the loop are not
    // one-sided.
    EXPECT_GT(short_forms, 5);
    EXPECT_GT(long_forms, 40);
    // Guards against sizes that settle only one link of the 40-group chain per pass.
    EXPECT_LT(result.passes, 10);
}

// ---- expressions ------------------------------------------------------------------

TEST(Assembler, ExpressionsFollowCPrecedence) {
    // Some cases pin down less obvious rules. Division truncates toward zero, so -7/2 is -3 and
    // -7%3 is -1. In 1|2^3&4, 3&4 is 0, 2^0 is 2 and 1|2 is 3. A leading * is the current address,
    // so **2 is $1234 times 2, and text after a blank that cannot continue the expression is
    // ignored, as in "(1+2)*3 is 9".
    struct {
        const char* expression;
        int64_t value;
    } cases[] = {
        {"1+2*3", 7},        {"(1+2)*3", 9},       {"-5+3", -2},          {"~0", -1},
        {"!0", 1},           {"!5", 0},            {"7/2", 3},            {"-7/2", -3},
        {"-7%3", -1},        {"10%4", 2},          {"1<<4", 16},          {"256>>4", 16},
        {"3<5", 1},          {"5<=5", 1},          {"6>7", 0},            {"7>=8", 0},
        {"4==4", 1},         {"4!=4", 0},          {"$F0&$3C", 0x30},     {"$F0^$FF", 0x0F},
        {"$F0|$0F", 0xFF},   {"1&&0", 0},          {"0||2", 1},           {"1+2==3&&4", 1},
        {"1|2^3&4", 3},      {"1<<2+1", 8},        {"2*3+4*5", 26},       {"8-2-1", 5},
        {"64/4/2", 8},       {"$10", 16},          {"0x1F", 31},          {"%1010", 10},
        {"0b11", 3},         {"'A'", 65},          {"'A", 65},            {"'\\n'", 10},
        {"-(-3)", 3},        {"~$FF&$FFFF", 0xFF00}, {"*", 0x1234},       {"*+2", 0x1236},
        {"**2", 0x2468},     {"(1+2)*3 is 9", 9},  {"5>3==1", 1},     {"-$8000", -0x8000},
    };
    for (const auto& c : cases) {
        // EQU exposes the value as a symbol instead of emitted bytes, so negative results such as
        // -$8000 arrive untruncated. ORG gives * a known value, and VALUE must start in column 1
        // to be a label.
        AsmResult result = assemble_snippet(std::string(" ORG $1234\nVALUE EQU ") + c.expression + "\n");
        ASSERT_TRUE(result.ok) << c.expression << ": " << first_error(result);
        EXPECT_EQ(symbol_map(result)["VALUE"], c.value) << c.expression;
    }
}

TEST(Assembler, SymbolsAreCaseSensitiveAndMnemonicsAreNot) {
    AsmResult result = assemble_snippet(
        "Value   EQU 1\n"
        "value   EQU 2\n"
        "        ORG $10\n"
        "        ldb #Value\n"
        "        LdB #value\n");
    ASSERT_TRUE(result.ok) << first_error(result);
    EXPECT_EQ(hex_bytes(result.image), "C6 01 C6 02");
}

// ---- directives -------------------------------------------------------------------

TEST(Assembler, DataDirectives) {
    // A semicolon or comma inside quotes or FCC delimiters is data, not a comment or separator.
    // FDB *,* gives $1000 twice because * stays at the start of the statement while its items are
    // emitted. RMB between two data bytes shows up as FF, the default fill.
    struct {
        const char* source;
        const char* bytes;
    } cases[] = {
        {" FCB 1,-1,255,\"AB\",'c'", "01 FF FF 41 42 63"},
        {" FCB \"a\\tb\\0\\\"\\x7F\"", "61 09 62 00 22 7F"},
        {" FDB $1234,-2,0", "12 34 FF FE 00 00"},
        {" FCC /Hi;there/", "48 69 3B 74 68 65 72 65"},
        {" FCC \"OK\",13,0 ; with a comment", "4F 4B 0D 00"},
        {" FCC 'x y'", "78 20 79"},
        {" FILL $AA,3", "AA AA AA"},
        {" FILL -1,2", "FF FF"},
        {" FCB 1\n RMB 2\n FCB 2", "01 FF FF 02"},
        {" FCB ';',','", "3B 2C"},
        {" FDB *,*", "10 00 10 00"},
    };
    for (const auto& c : cases) {
        AsmResult result = assemble_snippet(std::string(" ORG $1000\n") + c.source + "\n");
        ASSERT_TRUE(result.ok) << c.source << ": " << first_error(result);
        EXPECT_EQ(hex_bytes(result.image), c.bytes) << c.source;
    }
}

TEST(Assembler, LabelsEquatesCommentsAndEnd) {
    // The line after END would not assemble, so a successful result also shows that reading
    // stopped there.
    AsmResult result = assemble_snippet(
        "* a comment in column 1\n"
        "; another comment\n"
        "SIZE = 3\n"
        "TWICE=SIZE*2\n"
        "COUNT:  EQU 5\n"
        "        ORG $4000\n"
        "start:  LDA #SIZE          ; label with colon\n"
        "   next: LDB #TWICE        ; indented label with colon\n"
        "outer   LDX #COUNT\n"
        ".loop   BNE .loop          ; local to outer\n"
        "inner   NOP\n"
        ".loop   BRA .loop          ; local to inner\n"
        "        BRA outer.loop\n"
        "NOP     NOP                ; column 1 holds a label, even one spelled like a mnemonic\n"
        "tight:NOP                  ; no space after the colon\n"
        "        END\n"
        "        this line is not assembled\n");
    ASSERT_TRUE(result.ok) << first_error(result);
    // The last branch proves how local labels are scoped: it ends at $400E, and F9 is -7, which
    // leads to outer.loop at $4007 rather than inner.loop at $400A.
    EXPECT_EQ(hex_bytes(result.image), "86 03 C6 06 8E 00 05 26 FE 12 20 FE 20 F9 12 12");
    std::map<std::string, int64_t> symbols = symbol_map(result);
    EXPECT_EQ(symbols["start"], 0x4000);
    EXPECT_EQ(symbols["next"], 0x4002);
    EXPECT_EQ(symbols["outer.loop"], 0x4007);
    EXPECT_EQ(symbols["inner.loop"], 0x400A);
    EXPECT_EQ(symbols["TWICE"], 6);
    EXPECT_EQ(symbols["tight"], 0x400F);
    EXPECT_EQ(symbols["NOP"], 0x400E);
}

TEST(Assembler, OrgLabelTakesTheNewAddressAndRmbReserves) {
    AsmResult result = assemble_snippet(
        "buffer  ORG $2000\n"
        "        RMB 16\n"
        "after   FCB 1\n"
        "        ORG $2100\n"
        "        FCB 2\n");
    ASSERT_TRUE(result.ok) << first_error(result);
    EXPECT_EQ(symbol_map(result)["buffer"], 0x2000);
    EXPECT_EQ(symbol_map(result)["after"], 0x2010);
    EXPECT_EQ(result.origin, 0x2010u);  // reserved bytes are not written
    // The image runs from the first written byte at $2010 through $2100, so its size is $2100 -
    // $2010 + 1 = $F1. The size is asserted because the index below would be invalid in a shorter
    // image.
    ASSERT_EQ(result.image.size(), 0xF1u);
    EXPECT_EQ(result.image.front(), 0x01);
    EXPECT_EQ(result.image[0x50], 0xFF);  // gap
    EXPECT_EQ(result.image.back(), 0x02);
}

TEST(Assembler, FixedImageAndFill) {
    AsmOptions options;
    // The image now covers base to base + size whatever the source writes: it starts at $FFF0
    // although the first byte goes to $FFF2, at offset 2. The range ends exactly at $FFFF, and
    // unwritten bytes take the fill of 00 instead of FF.
    options.fixed_image = true;
    options.base = 0xFFF0;
    options.size = 16;
    options.fill = 0x00;
    AsmResult result = assemble_snippet(
        " ORG $FFF2\n"
        " FCB $AB\n"
        " ORG $FFFE\n"
        " FDB $C000\n",
        options);
    ASSERT_TRUE(result.ok) << first_error(result);
    EXPECT_EQ(result.origin, 0xFFF0u);
    EXPECT_EQ(hex_bytes(result.image), "00 00 AB 00 00 00 00 00 00 00 00 00 00 00 C0 00");
}

TEST(Assembler, DefinesAreSymbolsFromTheStart) {
    AsmOptions options;
    options.defines = {{"FLAG", 7}, {"BASE", 0x3000}};
    // ORG uses BASE on the very first line, so the defines must be known before any source is
    // read.
    AsmResult result = assemble_snippet(" ORG BASE\n LDA #FLAG\n", options);
    ASSERT_TRUE(result.ok) << first_error(result);
    EXPECT_EQ(result.origin, 0x3000u);
    EXPECT_EQ(hex_bytes(result.image), "86 07");
}

TEST(Assembler, IncludeSearchesTheIncludingDirectoryThenIncludeDirs) {
    ScratchDirectory dir;
    std::filesystem::create_directories(dir.file("sub"));
    std::filesystem::create_directories(dir.file("lib"));
    write_text_file(dir.file("main.asm"),
                    "        ORG $5000\n"
                    "        INCLUDE \"sub/first.asm\"\n"
                    "        LDA #DEEP\n"
                    "        INCLUDE \"shared.asm\"\n");
    // second.asm exists only in sub, so finding it requires searching beside first.asm, not just
    // beside main.asm. shared.asm exists only in lib and is found through include_dirs.
    write_text_file(dir.file("sub/first.asm"),
                    "        FCB 1\n"
                    "        INCLUDE \"second.asm\"   ; beside first.asm\n");
    write_text_file(dir.file("sub/second.asm"), "DEEP    EQU $42\n        FCB 2\n");
    write_text_file(dir.file("lib/shared.asm"), "        FCB 3\n");
    AsmOptions options;
    options.include_dirs = {dir.file("lib")};
    AsmResult result = assemble_file(dir.file("main.asm"), options);
    ASSERT_TRUE(result.ok) << first_error(result);
    // The operand 42 comes from DEEP, defined two includes down, so included files share one
    // symbol table with the file that includes them.
    EXPECT_EQ(hex_bytes(result.image), "01 02 86 42 03");
    ASSERT_EQ(result.files.size(), 4u);
    EXPECT_EQ(result.files[1], dir.file("sub/first.asm"));
    EXPECT_EQ(result.files[2], dir.file("sub/second.asm"));
    EXPECT_EQ(result.files[3], dir.file("lib/shared.asm"));
}

// ---- listing and symbols ----------------------------------------------------------

TEST(Assembler, ListingShowsAddressBytesAndSource) {
    AsmResult result = assemble_snippet(
        "* demo\n"
        "        ORG $C000\n"
        "LIMIT   EQU 10\n"
        "start   LDY [$1234]\n"
        "        FCC \"ABCDEFG\"\n"
        "\n"
        "        RMB 2\n"
        "        BRA start\n");
    ASSERT_TRUE(result.ok) << first_error(result);
    // A row holds at most five bytes; the seven of FCC continue on a row with its own address,
    // $C005 + 5 = $C00A, and no source text. An EQU shows its value in place of an address, RMB
    // shows an address without bytes, and an empty source line stays free of padding.
    EXPECT_EQ(result.listing,
              "                      * demo\n"
              "C000                          ORG $C000\n"
              "      =$000A          LIMIT   EQU 10\n"
              "C000  10 AE 9F 12 34  start   LDY [$1234]\n"
              "C005  41 42 43 44 45          FCC \"ABCDEFG\"\n"
              "C00A  46 47\n"
              "\n"
              "C00C                          RMB 2\n"
              "C00E  20 F0                   BRA start\n");
}

TEST(Assembler, SymbolTextIsSortedByName) {
    AsmResult result = assemble_snippet(
        "zeta    EQU -16\n"
        "        ORG $E000\n"
        "alpha   NOP\n"
        "Mid     EQU $12345\n");
    ASSERT_TRUE(result.ok) << first_error(result);
    // Names sort by character code, which puts capital M before lowercase a. Values line up after
    // the longest name, have at least four hex digits but are not cut to four, and a negative one
    // is a minus sign and its magnitude: -16 becomes -$0010.
    EXPECT_EQ(format_symbols(result.symbols),
              "Mid   $12345\n"
              "alpha $E000\n"
              "zeta  -$0010\n");
}

TEST(Assembler, DepfileNamesTheTargetAndEverySource) {
    // Make separates names at spaces, so the space inside a path needs a backslash. The backslash
    // at a line end continues the rule, and the last source must go without one.
    EXPECT_EQ(format_depfile("/b/out.bin", {"/s/main.asm", "/s/my inc.asm"}),
              "/b/out.bin: \\\n  /s/main.asm \\\n  /s/my\\ inc.asm\n");
}

}  // namespace

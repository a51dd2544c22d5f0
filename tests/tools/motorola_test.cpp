// The source conventions of existing 6809 code: the Motorola layout,
// symbol characters and numeric local labels, number forms and operators,
// macros, conditional assembly and the further directives. Each table holds
// the smallest sources that show one feature.
#include <gtest/gtest.h>

#include <map>

#include "tool_test_support.h"

using namespace veska;

namespace {

// Assembles very small sources and compares the result with hex bytes, symbol values or error
// text, one language feature per test. Tables of BytesCase go through expect_bytes, which puts ORG
// $1000 in front of each source, so branch offsets and label addresses in the expected bytes count
// from there. Tests that need symbols, an entry address or a file list call the assembler
// themselves and read the AsmResult. Error tables pass their source unchanged, so their line
// numbers are those of the source as written.
struct BytesCase {
    const char* source;  // assembled after " ORG $1000"
    // Two-digit upper-case hex with single blanks between, the form hex_bytes returns. The
    // comparison is on text, so spacing and case count.
    const char* bytes;
};

// The ASSERT inside returns from this helper, not from the calling test: the remaining rows are
// skipped, but statements after the call still run.
void expect_bytes(const BytesCase* cases, size_t count, const AsmOptions& options = {}) {
    for (size_t i = 0; i < count; ++i) {
        const BytesCase& c = cases[i];
        AsmResult result = assemble_snippet(std::string(" ORG $1000\n") + c.source, options);
        // The message guards against an empty error list, so a failure without any error text is
        // still reported properly.
        ASSERT_TRUE(result.ok) << c.source << "\n" << (result.errors.empty() ? "" : result.errors[0]);
        EXPECT_EQ(hex_bytes(result.image), c.bytes) << c.source;
    }
}

// Takes the row count from the array type, so a table can grow without a number to keep in step.
// Passing N as second argument selects the pointer overload above.
template <size_t N>
void expect_bytes(const BytesCase (&cases)[N], const AsmOptions& options = {}) {
    expect_bytes(cases, N, options);
}

std::map<std::string, int64_t> symbol_map(const AsmResult& result) {
    std::map<std::string, int64_t> symbols;
    // Reading a missing name from the map with [] yields 0. Tests that compare values this way
    // expect non-zero ones, so a symbol that was not defined still fails them.
    for (const AsmSymbol& symbol : result.symbols) symbols[symbol.name] = symbol.value;
    return symbols;
}

// ---- layout -----------------------------------------------------------------------

TEST(MotorolaLayout, TheOperandEndsAtTheFirstBlankOutsideQuotes) {
    // The first blank outside quotes starts the comment: "LDA #1 2" gives 86 01 and the 2 is
    // ignored, while the blank in "LDA #' " is the operand itself, $20. An instruction that takes
    // no operand treats everything after it as comment, so "NOP 1" is just 12.
    const BytesCase cases[] = {
        {" RTS  back to caller\n", "39"},
        {" NOP 1\n", "12"},  // an instruction without operand: all of it is comment
        {" LDA #1 2\n", "86 01"},
        {" LDA #1+2 plus two\n", "86 03"},
        {" LDA #'  a blank, then the comment\n", "86 20"},
        {" FCB ' ,\"a b\",'; the comment\n", "20 61 20 62 3B"},
        {" FCC /ABC/ text\n", "41 42 43"},
        {" FCC /A B/,13 text\n", "41 20 42 0D"},
        {" FDB 1,2 ;3\n", "00 01 00 02"},
        {" LDX #1;comment without blank\n", "8E 00 01"},
        {"* a comment line\n    * indented, still a comment\n NOP\n", "12"},
        {"\t\tLDB\t#2\ttab separated\n", "C6 02"},
    };
    expect_bytes(cases);
}

TEST(MotorolaLayout, AColumnOneNameIsAlwaysALabel) {
    // Mnemonics and directives are used as names here. In column one END does not end the source,
    // and NOP and RTS: alone on a line define a label and emit no byte.
    AsmResult result = assemble_snippet(
        " ORG $2000\n"
        "TST FCB 0\n"
        "END BSR ER01\n"
        "NOP\n"
        "ER01 RTS\n"
        "RTS:\n");
    ASSERT_TRUE(result.ok) << result.errors[0];
    // The 00 after 8D is the branch offset: ER01 is the address right after the BSR. NOP and ER01
    // share $2003 because the NOP line takes no space.
    EXPECT_EQ(hex_bytes(result.image), "00 8D 00 39");
    std::map<std::string, int64_t> symbols = symbol_map(result);
    EXPECT_EQ(symbols["TST"], 0x2000);
    EXPECT_EQ(symbols["END"], 0x2001);
    EXPECT_EQ(symbols["NOP"], 0x2003);
    EXPECT_EQ(symbols["ER01"], 0x2003);
    EXPECT_EQ(symbols["RTS"], 0x2004);
}

// ---- symbols and local labels -------------------------------------------------------

TEST(MotorolaSymbols, NamesTakeDotDollarQuestionAtAndUnderscore) {
    // The EQU values 1 to 5 are distinct, so the bytes show that each name was read whole and not
    // cut at its special character.
    AsmResult result = assemble_snippet(
        "a.b EQU 1\n"
        "c$d EQU 2\n"
        "?e EQU 3\n"
        "f@g EQU 4\n"
        "_h_ EQU 5\n"
        " ORG $10\n"
        " FCB a.b,c$d,?e,f@g,_h_\n");
    ASSERT_TRUE(result.ok) << result.errors[0];
    EXPECT_EQ(hex_bytes(result.image), "01 02 03 04 05");
}

TEST(MotorolaSymbols, NumericLocalLabelsReachTheNearestOne) {
    // The same number may label several lines; 1b takes the nearest one at or before the line, 1f
    // the nearest after it. In the first row the BRA ends at $1003 and the label is at $1000, so
    // the offset is -3, FD. A branch to the label on its own line is -2, FE.
    const BytesCase cases[] = {
        {"1 NOP\n BRA 1b\n", "12 20 FD"},
        {" BRA 1f\n NOP\n1 NOP\n", "20 01 12 12"},
        {"1 BRA 1b\n", "20 FE"},  // the line's own label is the nearest backwards
        {"1 NOP\n1 NOP\n BRA 1b\n", "12 12 20 FD"},
        {" BRA 1f\n1 NOP\n BRA 1f\n1 NOP\n", "20 00 12 20 00 12"},
        {"1 NOP\n BRA 1f\n1 BRA 1b\n", "12 20 00 20 FE"},
        {"12 NOP\n BRA 12b\n", "12 20 FD"},
        {"1: NOP\n BRA 1b\n", "12 20 FD"},
        {" FDB 1f\n1 FCB 11b\n", "10 02 03"},  // no label 11: 11b is binary 3
    };
    expect_bytes(cases);
}

TEST(MotorolaSymbols, DotLocalsAreScopedUnlessGlobalDotsIsAsked) {
    // With scoping, a dot name belongs to the last ordinary label before it, so the two .x become
    // outer.x and inner.x, and the qualified form reaches the first from inside the second.
    const char* source =
        "outer NOP\n"
        ".x    NOP\n"
        "inner NOP\n"
        ".x    BRA outer.x\n";
    AsmResult scoped = assemble_snippet(source);
    ASSERT_TRUE(scoped.ok) << scoped.errors[0];
    EXPECT_EQ(symbol_map(scoped).count("outer.x"), 1u);
    EXPECT_EQ(symbol_map(scoped).count("inner.x"), 1u);

    AsmOptions global;
    global.dot_locals = false;
    // The BRA stands after "label", so with scoping it would look for label.x. As a plain name, .x
    // is found at the start: 4 bytes back from the end of the branch, FC.
    AsmResult plain = assemble_snippet(".x NOP\nlabel NOP\n BRA .x\n", global);
    ASSERT_TRUE(plain.ok) << plain.errors[0];
    EXPECT_EQ(hex_bytes(plain.image), "12 12 20 FC");
    EXPECT_EQ(symbol_map(plain).count(".x"), 1u);
    // The source that was fine with scoping now defines one name twice.
    AsmResult twice = assemble_snippet(source, global);
    ASSERT_FALSE(twice.ok);
    EXPECT_NE(twice.errors[0].find("duplicate label '.x'"), std::string::npos) << twice.errors[0];
}

// ---- numbers and operators ----------------------------------------------------------

TEST(MotorolaExpressions, NumberFormsCharactersAndOperators) {
    // A few rows settle precedence or packing. "1!<2+1" is 8 because the addition comes first, 1
    // shifted by 3; the other order would give 5. 'AB' is $41 * 256 + $42 = $4142. "2!=3" must be
    // read as one comparison, although ! also begins the operators !<, !>, !. and !+.
    struct {
        const char* expression;
        int64_t value;
    } cases[] = {
        {"@17", 15},         {"17q", 15},          {"17Q", 15},         {"17o", 15},
        {"0FFh", 255},       {"0ffH", 255},        {"12h", 18},         {"1010b", 10},
        {"1010B", 10},       {"0b101", 5},         {"0x1F", 0x1F},     {"'AB'", 0x4142},
        {"'A'", 0x41},       {"'A", 0x41},         {"'AB'+1", 0x4143},  {"$F0!.$3C", 0x30},
        {"$F0!+$0F", 0xFF},  {"1!<4", 16},         {"$100!>4", 16},     {"1!+2!.3", 3},
        {"1!<2+1", 8},       {"2!=3", 1},
    };
    for (const auto& c : cases) {
        // EQU keeps the value in the symbol table without emitting bytes, so results wider than 8
        // bits need no special row.
        AsmResult result = assemble_snippet(std::string("VALUE EQU ") + c.expression + "\n");
        ASSERT_TRUE(result.ok) << c.expression << ": " << result.errors[0];
        EXPECT_EQ(symbol_map(result)["VALUE"], c.value) << c.expression;
    }
}

TEST(MotorolaExpressions, TheLabelReadingOfNbWins) {
    // With a local label 1 (or 10) in the source, 1b and 10b are label
    // references, not the binary numbers 1 and 2.
    const BytesCase cases[] = {
        {"1 FDB 1b\n", "10 00"},
        {"10 FCB 0\n FDB 10b\n", "00 10 00"},
        {" FCB 10b\n", "02"},
        {"1 FCB 0\n FCB 11b\n", "00 03"},
    };
    // Without a label 10, "10b" is binary 2. The whole number has to match: a label 1 does not
    // turn 11b into a reference, so it stays 3.
    expect_bytes(cases);
}

// ---- macros -----------------------------------------------------------------------

TEST(MotorolaMacros, ParametersCountUniqueSuffixAndNesting) {
    // The doubled backslashes are C++ escapes; the assembler sees \1, \0 and \@. Arguments are put
    // in as text: "1\2" with no second argument becomes 1, and "out 10" turns into FCB 10+1 and
    // FCB 10+2. \0 is the number of arguments. \@ differs from call to call, which lets lp define
    // its label twice without a duplicate. A comma inside quotes does not split an argument.
    const BytesCase cases[] = {
        {"two MACRO\n FCB \\1,\\2\n ENDM\n two 1,2\n", "01 02"},
        {"cnt MACRO\n FCB \\0\n ENDM\n cnt\n cnt 7\n cnt 7,8,9\n", "00 01 03"},
        {"pair MACRO\n FCB 1\\2\n ENDM\n pair 5\n", "01"},  // a missing argument is empty
        {"lp MACRO\nx\\@ BRA x\\@\n ENDM\n lp\n lp\n", "20 FE 20 FE"},
        {"in MACRO\n FCB \\1\n ENDM\nout MACRO\n in \\1+1\n in \\1+2\n ENDM\n out 10\n", "0B 0C"},
        {"str MACRO\n FCC \\1\n ENDM\n str \"a,b\"\n", "61 2C 62"},
        {"lab MACRO\n NOP\n ENDM\nhere lab\n BRA here\n", "12 20 FD"},
        {"Mix MACRO\n NOP\n ENDM\n MIX\n mix\n", "12 12"},  // names are not case-sensitive
        {"def MACRO\ninner MACRO\n FCB 9\n ENDM\n ENDM\n def\n inner\n", "09"},
    };
    expect_bytes(cases);
}

TEST(MotorolaMacros, ErrorsNameTheCallingLineAndTheMacro) {
    struct {
        const char* source;
        int line;
        const char* message;
    } cases[] = {
        {"self MACRO\n self\n ENDM\n self\n", 4, "macro 'SELF' nested more than 32 deep"},
        {"m MACRO\n LDA #300\n ENDM\n NOP\n m\n", 5, "8-bit value out of range (-128..255): 300 (in macro 'M')"},
        {"open MACRO\n NOP\n", 1, "MACRO 'OPEN' without ENDM"},
        {" ENDM\n", 1, "ENDM without MACRO"},
        {" MACRO\n ENDM\n", 1, "MACRO needs a name in the label field"},
        {"m MACRO\n ENDM\nm MACRO\n ENDM\n", 3, "duplicate macro 'M' (first defined at snippet.asm:1)"},
    };
    for (const auto& c : cases) {
        AsmResult result = assemble_snippet(c.source);
        ASSERT_FALSE(result.ok) << c.source;
        std::string prefix = "snippet.asm:" + std::to_string(c.line) + ": error: ";
        EXPECT_EQ(result.errors[0].rfind(prefix, 0), 0u) << result.errors[0];
        EXPECT_NE(result.errors[0].find(c.message), std::string::npos) << result.errors[0] << "\nwanted: " << c.message;
    }
    // The recursion is reported once, not once per level or per call.
    EXPECT_EQ(assemble_snippet("self MACRO\n self\n ENDM\n self\n").errors.size(), 1u);
    // This body calls itself twice, so the number of calls doubles at each level. Carrying on
    // after the first depth error would mean billions of calls, not just more messages.
    EXPECT_EQ(assemble_snippet("two MACRO\n two\n two\n ENDM\n two\n").errors.size(), 1u);
}

TEST(MotorolaMacros, AnExpansionThatExplodesIsCutShort) {
    // m18 calls m17 twice, which calls m16 twice... 2^18 SET lines, never 32 deep.
    std::string source = "m0 MACRO\nx SET 1\n ENDM\n";
    // Each step adds a macro of four lines that calls the previous one twice, so m18 reaches m0
    // 2^18 = 262144 times. m0 uses SET because repeating an EQU would be a duplicate label.
    for (int i = 1; i <= 18; ++i) {
        std::string inner = " m" + std::to_string(i - 1) + "\n";
        source += "m" + std::to_string(i) + " MACRO\n" + inner + inner + " ENDM\n";
    }
    AsmResult result = assemble_snippet(source + " NOP\n m18\n");
    ASSERT_EQ(result.errors.size(), 1u);
    EXPECT_EQ(result.errors[0].rfind("snippet.asm:77: error: macros expand to more than 200000 lines", 0), 0u)
        << result.errors[0];
}

// ---- conditional assembly -------------------------------------------------------------

TEST(MotorolaConditionals, EveryFormNestedWithElse) {
    // Skipped blocks must still be followed for nesting. In the row with IF 1 inside IF 0, the
    // inner ELSE and ENDIF belong to the inner IF; taken for the outer one, they would let FCB 2
    // through. Nothing else in a skipped block counts: unknown mnemonics raise no error, and an
    // END does not stop the assembly, so the FCB 5 after it is still assembled.
    const BytesCase cases[] = {
        {" IF 1\n FCB 1\n ENDIF\n", "01"},
        {" IF 0\n FCB 1\n ELSE\n FCB 2\n ENDIF\n", "02"},
        {" IFNE 3\n FCB 1\n ENDC\n", "01"},
        {" IFEQ 0\n FCB 1\n ELSE\n FCB 2\n ENDC\n", "01"},
        {" IFEQ 1\n FCB 1\n ELSE\n FCB 2\n ENDC\n", "02"},
        {" IFGT 1\n FCB 1\n ENDC\n IFGT 0\n FCB 2\n ENDC\n", "01"},
        {" IFLT -1\n FCB 1\n ENDC\n IFLT 0\n FCB 2\n ENDC\n", "01"},
        {" IFGE 0\n FCB 1\n ENDC\n IFLE 1\n FCB 2\n ENDC\n", "01"},
        {"X EQU 1\n IFDEF X\n FCB 1\n ENDC\n IFNDEF X\n FCB 2\n ENDC\n", "01"},
        {" IFDEF Y\n FCB 1\n ELSE\n FCB 2\n ENDC\n", "02"},
        {" IF 1\n IF 0\n FCB 1\n ELSE\n FCB 2\n ENDIF\n FCB 3\n ENDIF\n", "02 03"},
        {" IF 0\n IF 1\n FCB 1\n ELSE\n FCB 2\n ENDIF\n ELSE\n FCB 3\n ENDIF\n", "03"},
        {" IF 0\n bad line ; not assembled\n FROB\n ENDIF\n FCB 4\n", "04"},
        {" IF 0\n END\n ENDIF\n FCB 5\n", "05"},
        {"m MACRO\n IFEQ \\0\n FCB 0\n ELSE\n FCB \\1\n ENDIF\n ENDM\n m\n m 6\n", "00 06"},
    };
    expect_bytes(cases);
}

TEST(MotorolaConditionals, UnbalancedBlocksAreErrors) {
    struct {
        const char* source;
        int line;
        const char* message;
    } cases[] = {
        {" NOP\n IF 1\n NOP\n", 2, "IF without ENDIF"},
        {" ELSE\n", 1, "ELSE without IF"},
        {" ENDIF\n", 1, "ENDIF without IF"},
        {" ENDC\n", 1, "ENDC without IF"},
        {" IF 1\n ELSE\n ELSE\n ENDIF\n", 3, "second ELSE for one IF"},
        {" IF nowhere\n ENDIF\n", 1, "undefined symbol 'nowhere'"},
        {" IFDEF 1x\n ENDIF\n", 1, "IFDEF needs a symbol name"},
    };
    for (const auto& c : cases) {
        AsmResult result = assemble_snippet(c.source);
        ASSERT_FALSE(result.ok) << c.source;
        std::string prefix = "snippet.asm:" + std::to_string(c.line) + ": error: ";
        EXPECT_EQ(result.errors[0].rfind(prefix, 0), 0u) << result.errors[0];
        EXPECT_NE(result.errors[0].find(c.message), std::string::npos) << result.errors[0] << "\nwanted: " << c.message;
    }
}

// ---- directives ---------------------------------------------------------------------

TEST(MotorolaDirectives, DataReservationAndIgnoredOnes) {
    // ALIGN pads up to the next multiple: from $1001 to $1004 takes three bytes, and from $1000
    // with ALIGN 16 none. Padding and the gap of RMD are $FF unless ALIGN names a value. RMD
    // counts in two-byte units. FCS sets the top bit of the last character of the string, $42 to
    // $C2, and leaves a number after it alone, so "A",13 ends in 0D. The last row lists directives
    // that are accepted and emit nothing.
    const BytesCase cases[] = {
        {"N SET 1\n FCB N\nN SET N+1\n FCB N\n", "01 02"},
        {" FCN /AB/\n", "41 42 00"},
        {" FCN \"\"\n", "00"},
        {" FCS /AB/\n", "41 C2"},
        {" FCS \"A\",13\n", "C1 0D"},
        {" FQB $12345678,-1\n", "12 34 56 78 FF FF FF FF"},
        {" ZMB 3\n", "00 00 00"},
        {" BSZ 2\n", "00 00"},
        {" FCB 1\n ALIGN 4\n FCB 2\n", "01 FF FF FF 02"},
        {" FCB 1\n ALIGN 4,$AA\n", "01 AA AA AA"},
        {" ALIGN 16\n FCB 3\n", "03"},
        {" FCB 1\n RMD 2\n FCB 2\n", "01 FF FF FF FF 02"},
        {" NAM a program\n TTL The Title\n OPT L,S\n PAGE\n SPC 2\n LIST\n NOLIST\n FCB 1\n", "01"},
    };
    expect_bytes(cases);
}

TEST(MotorolaDirectives, SetIsRedefinableAndEquIsNot) {
    // Both orders are tried, since either directive may be the one that meets the existing name.
    AsmResult result = assemble_snippet("A SET 1\nA EQU 2\n");
    ASSERT_FALSE(result.ok);
    EXPECT_NE(result.errors[0].find("duplicate label 'A'"), std::string::npos) << result.errors[0];
    result = assemble_snippet("B EQU 1\nB SET 2\n");
    ASSERT_FALSE(result.ok);
    EXPECT_NE(result.errors[0].find("duplicate label 'B'"), std::string::npos) << result.errors[0];
}

TEST(MotorolaDirectives, IncludeBinTakesTheFileBytes) {
    ScratchDirectory dir;
    // The length is given because the data holds a zero byte, where a plain C string would end.
    // The semicolon shows that the bytes are copied and not read as source, where it would start a
    // comment.
    write_text_file(dir.file("data.bin"), std::string("\x01\x00\xFF;", 4));
    write_text_file(dir.file("main.asm"), " ORG $3000\n INCLUDEBIN \"data.bin\"\n FCB 2\n INCLUDEBIN data.bin\n");
    AsmResult result = assemble_file(dir.file("main.asm"), {});
    ASSERT_TRUE(result.ok) << result.errors[0];
    EXPECT_EQ(hex_bytes(result.image), "01 00 FF 3B 02 01 00 FF 3B");
    ASSERT_EQ(result.files.size(), 2u);  // listed once, for the dependency file
    // The file is included twice, once with a quoted and once with a bare name. Both lead to the
    // same path, which is what keeps the list at two entries.
    EXPECT_EQ(result.files[1], dir.file("data.bin"));
    AsmResult missing = assemble_snippet(" INCLUDEBIN nothing.bin\n");
    ASSERT_FALSE(missing.ok);
    EXPECT_NE(missing.errors[0].find("cannot open include file 'nothing.bin'"), std::string::npos);
}

TEST(MotorolaDirectives, EndGivesTheEntryAddress) {
    AsmResult result = assemble_snippet(" ORG $4000\nstart NOP\n END start\n");
    ASSERT_TRUE(result.ok);
    EXPECT_TRUE(result.has_entry);
    EXPECT_EQ(result.entry, 0x4000u);
    // An END without operand sets no entry, so has_entry has to be checked before entry is used.
    EXPECT_FALSE(assemble_snippet(" NOP\n END\n").has_entry);
}

// ---- errors -------------------------------------------------------------------------

TEST(MotorolaErrors, AnUndefinedSymbolIsReportedOnceWhereFirstUsed) {
    AsmResult result = assemble_snippet(
        " NOP\n"
        " LDA nowhere\n"
        " LDB nowhere\n"
        "X EQU nowhere+1\n"
        "Y EQU X*2\n"
        " LDX #Y\n"
        " FCB X\n");
    ASSERT_EQ(result.errors.size(), 1u) << result.errors[1];
    EXPECT_EQ(result.errors[0], "snippet.asm:2: error: undefined symbol 'nowhere'");
    // A true circle still is one.
    AsmResult circle = assemble_snippet("A EQU B\nB EQU A\n");
    // Here no name is undefined, each one waits for the other, so the circular message must
    // survive the suppression tested above.
    ASSERT_FALSE(circle.ok);
    EXPECT_NE(circle.errors[0].find("has no value (circular definition?)"), std::string::npos);
}

TEST(MotorolaErrors, BadNumbersAndLocalLabels) {
    // In the row "FDB 1b" with the label 1 on the next line, a label 1 exists, so 1b is a
    // reference and not binary 1; it then fails because that label comes later. These rows check
    // the message without its line.
    struct {
        const char* source;
        const char* message;
    } cases[] = {
        {" FCB @18\n", "bad octal number"},
        {" FCB 19q\n", "bad octal number"},
        {" FCB 0FGh\n", "bad hexadecimal number"},
        {" FCB 102b\n", "bad binary number"},
        {" FCB 12x\n", "bad decimal number"},
        {" FCB 1.5\n", "bad number '1.'"},
        {" BRA 1f\n", "no local label 1 after '1f'"},
        {" FDB 1b\n1 NOP\n", "no local label 1 before '1b'"},
        {"1 EQU 5\n", "a local label cannot take EQU"},
    };
    for (const auto& c : cases) {
        AsmResult result = assemble_snippet(c.source);
        ASSERT_FALSE(result.ok) << c.source;
        EXPECT_NE(result.errors[0].find(c.message), std::string::npos) << result.errors[0] << "\nwanted: " << c.message;
    }
}

}  // namespace

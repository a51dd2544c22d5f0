// Assembler errors: each names file:line and the problem, through the
// library and through veska-asm, which then exits non-zero and leaves no
// output file behind.
#include <gtest/gtest.h>

#include <filesystem>
#include <unistd.h>

#include "tool_test_support.h"

using namespace veska;

namespace {

// One faulty program and the first error it must give. Each row is used twice, through
// assemble_snippet and through the veska-asm program, so a row has to hold for both. A new row
// should put its intended fault first, because only the first error is compared.
struct ErrorCase {
    const char* source;
    int line;
    // A piece of the error text, so it may stop early. For the third row, back is at 0 and RMB 127
    // puts BSR at 128; the next instruction is at 130, and the offset back is -130.
    const char* message;
};

// clang-format off
const ErrorCase ERROR_CASES[] = {
    {" ORG 0\n BRA far\n RMB 200\nfar RTS\n", 2, "branch out of range (200 bytes, limit -128..127)"},
    {" ORG 0\n BEQ far\n RMB 128\nfar RTS\n", 2, "branch out of range (128 bytes"},
    {"back NOP\n RMB 127\n BSR back\n", 3, "branch out of range (-130 bytes"},
    {" LDA #256\n", 1, "8-bit value out of range (-128..255): 256"},
    {" CMPB #-129\n", 1, "8-bit value out of range (-128..255): -129"},
    {" FCB 1,300\n", 1, "8-bit value out of range (-128..255): 300"},
    {" FILL 256,2\n", 1, "8-bit value out of range"},
    {" LDX #$10000\n", 1, "16-bit value out of range (-32768..65535): 65536"},
    {" FDB -32769\n", 1, "16-bit value out of range"},
    {" NOP\n LDA nowhere\n", 2, "undefined symbol 'nowhere'"},
    {" BRA .missing\n", 1, "undefined symbol '.missing'"},
    {"here NOP\nhere NOP\n", 2, "duplicate label 'here' (first defined at snippet.asm:1)"},
    {"x EQU 1\nx EQU 1\n", 2, "duplicate label 'x'"},
    {" NOP\n\n FROB #1\n", 3, "unknown mnemonic 'FROB'"},
    {" STA #1\n", 1, "bad addressing mode: STA has no immediate form"},
    {" JSR #$1000\n", 1, "bad addressing mode: JSR has no immediate form"},
    {" LEAX $1234\n", 1, "bad addressing mode: LEAX has no extended form"},
    {" LDA [,X+]\n", 1, "bad addressing mode: [,R+] and [,-R] do not exist"},
    {" LDA [,-Y]\n", 1, "bad addressing mode: [,R+] and [,-R] do not exist"},
    {" LDA [<<1,X]\n", 1, "bad addressing mode: no 5-bit offset in indirect mode"},
    {" LDA ,PC+\n", 1, "bad addressing mode"},
    {" LDA 1,X+\n", 1, "bad addressing mode"},
    {" ANDCC $EF\n", 1, "bad addressing mode"},
    {" PSHS S\n", 1, "bad register list: PSHS cannot name S"},
    {" PULU U,X\n", 1, "bad register list: PULU cannot name U"},
    {" PSHS A,Q\n", 1, "bad register list: unknown register 'Q'"},
    {" PSHS A,A\n", 1, "bad register list: A named twice"},
    {" PULS\n", 1, "bad register list: no register named"},
    {" TFR A,X\n", 1, "bad register pair for TFR: A and X differ in size"},
    {" EXG A\n", 1, "bad register pair for EXG: expected two registers"},
    {" TFR A,Q\n", 1, "bad register pair for TFR: unknown register 'Q'"},
    {" LDA 16,Z\n", 1, "bad index register 'Z'"},
    {" LDA <<16,X\n", 1, "5-bit offset out of range (-16..15): 16"},
    {" LDA <200,X\n", 1, "8-bit offset out of range (-128..127): 200"},
    {" ORG $1000\n LDA <$1200,PCR\n", 2, "8-bit PC offset out of range"},
    {" ORG $1000\n LDA <$2010\n", 2, "address $2010 is not in the direct page $0000"},
    {" LDA #(1+2\n", 1, "missing ')' in expression"},
    {" LDA #1/0\n", 1, "division by zero"},
    {" LDA #$G1\n", 1, "bad hexadecimal number"},
    {" LDA #1)\n", 1, "unexpected ')' after expression"},
    {"1abc NOP\n", 1, "bad label '1abc'"},
    {" EQU 5\n", 1, "EQU needs a label"},
    {" NOP\n INCLUDE \"missing.asm\"\n", 2, "cannot open include file 'missing.asm'"},
    {" ORG $FFFF\n FCB 1,2\n", 2, "address $10000 is outside the 6809's 64 KiB"},
    {" ORG $1000\n FCB 1\n ORG $1000\n FCB 2\n", 4, "address $1000 is written twice (first at snippet.asm:2)"},
    {"A EQU B\nB EQU A\n", 1, "has no value"},
    {" BRA\n", 1, "missing branch target for BRA"},
    {" LDA\n", 1, "missing operand for LDA"},
    {" FCC /abc\n", 1, "unterminated string in FCC"},
    {" LBRA $12345\n", 1, "branch target out of range"},
    {" SETDP 256\n", 1, "SETDP page out of range"},
    {" ORG $10000\n", 1, "ORG address out of range"},
    {" RMB -1\n", 1, "RMB count out of range"},
    {" LDA 1,X,Y\n", 1, "bad operand"},
};
// clang-format on

TEST(AssemblerErrors, EachErrorNamesFileLineAndProblem) {
    for (const ErrorCase& c : ERROR_CASES) {
        AsmResult result = assemble_snippet(c.source);
        EXPECT_FALSE(result.ok) << c.source;
        // ASSERT rather than EXPECT, because errors[0] is read below and would be out of bounds on
        // an empty list. A failure here ends the test, so later rows do not run.
        ASSERT_FALSE(result.errors.empty()) << c.source;
        std::string prefix = "snippet.asm:" + std::to_string(c.line) + ": error: ";
        // rfind with position 0 can match only at the very start, which makes this a starts-with
        // test.
        EXPECT_EQ(result.errors[0].rfind(prefix, 0), 0u) << result.errors[0];
        EXPECT_NE(result.errors[0].find(c.message), std::string::npos) << result.errors[0] << "\nwanted: " << c.message;
        // A failed assembly must hand back no bytes at all, not the part that did assemble.
        EXPECT_TRUE(result.image.empty());
    }
}

// The four faults differ in when they can be known: BOGUS is wrong on sight, but a name is
// undefined only once the whole source has been read. The list must still follow the source lines.
TEST(AssemblerErrors, EveryErrorIsReportedInSourceOrder) {
    AsmResult result = assemble_snippet(
        " LDA #300\n"
        " NOP\n"
        " BOGUS\n"
        " STA #1\n"
        " JMP undefined\n");
    ASSERT_EQ(result.errors.size(), 4u);
    EXPECT_NE(result.errors[0].find("snippet.asm:1:"), std::string::npos);
    EXPECT_NE(result.errors[1].find("snippet.asm:3:"), std::string::npos);
    EXPECT_NE(result.errors[2].find("snippet.asm:4:"), std::string::npos);
    EXPECT_NE(result.errors[3].find("snippet.asm:5:"), std::string::npos);
}

// Every one of the 150 lines is wrong. The list keeps the first 100 errors and adds one closing
// entry that counts the rest, 150 - 100 = 50, which gives 101 entries.
TEST(AssemblerErrors, AFloodOfErrorsIsCutShort) {
    std::string source;
    for (int i = 0; i < 150; ++i) source += " LDA #1000\n";
    AsmResult result = assemble_snippet(source);
    ASSERT_EQ(result.errors.size(), 101u);
    EXPECT_EQ(result.errors[99].rfind("snippet.asm:100: error: ", 0), 0u) << result.errors[99];
    // The closing entry names the file without a line, as it stands for many lines.
    EXPECT_EQ(result.errors[100], "snippet.asm: error: 50 more errors not listed");
}

// A base of $C000 and a size of 16 make $C00F the last valid address. The first FCB fills it and
// must pass; the second lands on $C010 and is the single error expected.
TEST(AssemblerErrors, OutsideTheFixedImage) {
    AsmOptions options;
    options.fixed_image = true;
    options.base = 0xC000;
    options.size = 16;
    AsmResult result = assemble_snippet(" ORG $C00F\n FCB 1\n FCB 2\n", options);
    ASSERT_EQ(result.errors.size(), 1u);
    EXPECT_EQ(result.errors[0], "snippet.asm:3: error: address $C010 is outside the image $C000-$C00F");
}

TEST(AssemblerErrors, ErrorsInsideAnIncludedFileNameThatFile) {
    ScratchDirectory dir;
    write_text_file(dir.file("main.asm"), " NOP\n INCLUDE \"part.asm\"\n");
    write_text_file(dir.file("part.asm"), " NOP\n LDA #999\n");
    AsmResult result = assemble_file(dir.file("main.asm"), {});
    ASSERT_EQ(result.errors.size(), 1u);
    EXPECT_EQ(result.errors[0], dir.file("part.asm") + ":2: error: 8-bit value out of range (-128..255): 999");
}

// Each level includes the same file again, so without a limit on depth this would never end. Just
// the message is checked, not the line or the depth reached.
TEST(AssemblerErrors, SelfIncludeStopsAtTheDepthLimit) {
    ScratchDirectory dir;
    write_text_file(dir.file("loop.asm"), " NOP\n INCLUDE \"loop.asm\"\n");
    AsmResult result = assemble_file(dir.file("loop.asm"), {});
    ASSERT_FALSE(result.ok);
    EXPECT_NE(result.errors[0].find("INCLUDE nested too deeply"), std::string::npos) << result.errors[0];
}

// Sources that once crashed veska-asm or ran it out of time or memory: each
// now ends with an error at the line where a budget ran out or a value is
// refused, through the library and through veska-asm (exit status 1). The
// files are main.asm, which is assembled, and those beside it; a size
// instead of a content is a sparse file of that many bytes.
TEST(AssemblerBudgets, EachEndsWithAnErrorAtItsLine) {
    struct File {
        const char* name;
        std::string content;
        // Zero means the file is just its content. A positive value sets the final length, for
        // example 17 << 20 = 17825792 bytes, the number quoted in the expected messages.
        off_t sparse_size = 0;
    };
    // The parentheses balance, so the depth is the one thing wrong with this expression.
    const std::string parentheses = std::string(100000, '(') + "1" + std::string(100000, ')');
    const std::string long_comment = "*" + std::string(4094, 'x');  // 4096 bytes with its line end
    std::string many_calls;
    for (int i = 0; i < 4100; ++i) many_calls += " m\n";
    const std::string big_fill = " ORG 0\n FILL 0,$10000\n FILL 0,$10000\n FILL 0,$10000\n FILL 0,$10000\n FILL 0,1\n";
    struct {
        std::vector<File> files;
        std::string place;  // "main.asm:1", or the file alone
        // The whole message, unlike in ErrorCase: it is compared for equality, so a change of
        // wording or of a budget's default has to be made here too.
        std::string message;
    } cases[] = {
        {{{"main.asm", " FILL 1,-5-x\n"}}, "main.asm:1", "undefined symbol 'x'"},
        {{{"main.asm", " FILL 1,$1000000000000+x\nx EQU 0\n"}}, "main.asm:1",
         "FILL count out of range: 281474976710656"},
        {{{"main.asm", " NOP\n LDA #" + parentheses + "\n"}}, "main.asm:2", "expression nested more than 256 deep"},
        {{{"main.asm", " LDA #" + std::string(100000, '-') + "1\n"}}, "main.asm:1",
         "expression nested more than 256 deep"},
        {{{"main.asm", " INCLUDE \"main.asm\"\n INCLUDE \"main.asm\"\n INCLUDE \"main.asm\"\n"}}, "main.asm:3",
         "the sources run to more than 250000 lines (each INCLUDE counts anew)"},
        {{{"main.asm", "grow MACRO\n grow \\1\\1\n ENDM\n grow x\n"}}, "main.asm:4",
         "macro line longer than 4096 characters once its arguments are in (in macro 'GROW')"},
        {{{"main.asm", "m MACRO\n FCB \\1\n ENDM\n NOP\n m " + std::string(4097, '1') + "\n"}}, "main.asm:5",
         "macro argument longer than 4096 characters"},
        {{{"main.asm", "m MACRO\n" + long_comment + "\n ENDM\n" + many_calls}}, "main.asm:4100",
         "macros expand to more than 16777216 bytes (in macro 'M')"},
        {{{"main.asm", big_fill}}, "main.asm:6", "the lines emit more than 262144 bytes (memory holds 65536)"},
        {{{"main.asm", " ORG $1000\n INCLUDEBIN \"part.bin\"\n"}, {"part.bin", std::string(65537, 'x')}},
         "main.asm:2", "cannot open include file 'part.bin': too large for an INCLUDEBIN file (65537 bytes)"},
        {{{"main.asm", " NOP\n INCLUDE \"big.asm\"\n"}, {"big.asm", "", 17 << 20}}, "main.asm:2",
         "cannot open include file 'big.asm': too large for a source file (17825792 bytes)"},
        {{{"main.asm", "", 17 << 20}}, "main.asm", "cannot open file: too large for a source file (17825792 bytes)"},
        {{{"main.asm", " NOP\n LBEQ -9223372036854775808\n"}}, "main.asm:2",
         "branch target out of range: -9223372036854775808"},
        {{{"main.asm", " FCB $10000000000000000\n"}}, "main.asm:1", "number beyond 64 bits"},
        {{{"main.asm", " FDB 18446744073709551616\n"}}, "main.asm:1", "number beyond 64 bits"},
        {{{"main.asm", " FQB %1" + std::string(64, '0') + "\n"}}, "main.asm:1", "number beyond 64 bits"},
        {{{"main.asm", " FQB 1" + std::string(16, '0') + "h\n"}}, "main.asm:1", "number beyond 64 bits"},
        {{{"main.asm", " LDA #\xC3\xA9\n"}}, "main.asm:1", "unexpected '\xC3\xA9' in expression"},
    };
    for (const auto& c : cases) {
        ScratchDirectory dir;
        for (const File& file : c.files) {
            write_text_file(dir.file(file.name), file.content);
            if (file.sparse_size > 0) {
                // Stops the test on failure, since the file would otherwise stay empty and the
                // size limit would not be reached.
                ASSERT_EQ(truncate(dir.file(file.name).c_str(), file.sparse_size), 0);
            }
        }
        // The text as veska-asm prints it when run inside the directory with a bare file name. The
        // library is given the full path, so its errors have the directory in front.
        const std::string wanted = c.place + ": error: " + c.message;
        AsmResult result = assemble_file(dir.file("main.asm"), {});
        EXPECT_FALSE(result.ok) << wanted;
        bool found = false;
        // Any position in the list will do, because a source may give other errors before the one
        // wanted.
        for (const std::string& error : result.errors) found = found || error == dir.path + "/" + wanted;
        EXPECT_TRUE(found) << "wanted: " << wanted << "\nfirst: " << (result.errors.empty() ? "" : result.errors[0]);

        ToolRun run = run_tool(VESKA_ASM_PATH, {"main.asm"}, dir.path);
        EXPECT_EQ(run.exit_code, 1) << wanted;
        // The added newline ties the match to the end of the message, so longer text after it
        // would fail. The output shown on failure is cut to 300 characters.
        EXPECT_NE(run.err.find(wanted + "\n"), std::string::npos) << wanted << "\n" << run.err.substr(0, 300);
        // No -o is given, so main.bin is the name that a successful run would have used.
        EXPECT_FALSE(file_exists(dir.file("main.bin"))) << wanted;
    }
}

// The budgets are the caller's to make smaller (the fuzzer does): each is
// then reported with its own number.
TEST(AssemblerBudgets, SmallerBudgetsAreReportedWithTheirNumbers) {
    AsmOptions options;
    options.budgets.pass_source_lines = 3;
    AsmResult result = assemble_text(" NOP\n NOP\n NOP\n NOP\n", "snippet.asm", options);
    ASSERT_EQ(result.errors.size(), 1u);
    EXPECT_EQ(result.errors[0], "snippet.asm:4: error: the sources run to more than 3 lines (each INCLUDE counts anew)");
    // Back to the defaults, so that the depth is the only budget made smaller in the second half.
    options = {};
    options.budgets.expression_depth = 3;  // ((1)) nests three deep: the term, and two parentheses
    result = assemble_text(" FCB ((1))\n FCB (((1)))\n", "snippet.asm", options);
    ASSERT_EQ(result.errors.size(), 1u);
    EXPECT_EQ(result.errors[0], "snippet.asm:2: error: expression nested more than 3 deep");
}

// Through the program: exit status 1, the message on stderr, and no output,
// listing or symbol file (nor a temporary one) in the directory.
TEST(AssemblerErrors, VeskaAsmExitsNonZeroAndWritesNothing) {
    for (const ErrorCase& c : ERROR_CASES) {
        ScratchDirectory dir;
        write_text_file(dir.file("bad.asm"), c.source);
        // All three outputs are asked for, so that each has the chance to be left behind.
        ToolRun run = run_tool(VESKA_ASM_PATH, {"bad.asm", "-o", "out.bin", "--listing", "out.lst", "--symbols", "out.sym"},
                               dir.path);
        EXPECT_EQ(run.exit_code, 1) << c.source;
        std::string expected = "bad.asm:" + std::to_string(c.line) + ": error: ";
        // The error must be the very first text on stderr, with no banner or other message before
        // it.
        EXPECT_EQ(run.err.rfind(expected, 0), 0u) << run.err;
        std::string message = c.message;
        // Some messages quote the file a second time, as in "first defined at snippet.asm:1",
        // which here must read bad.asm:1. The 11 is the length of "snippet.asm", and one
        // occurrence per message is replaced.
        if (size_t at = message.find("snippet.asm"); at != std::string::npos) message.replace(at, 11, "bad.asm");
        EXPECT_NE(run.err.find(message), std::string::npos) << run.err;
        EXPECT_EQ(run.out, "");
        int entries = 0;
        for (const auto& entry : std::filesystem::directory_iterator(dir.path)) {
            // Any other name fails here, so a temporary file is caught whatever it is called.
            EXPECT_EQ(entry.path().filename(), "bad.asm");
            ++entries;
        }
        // The loop alone would also pass on an empty directory; the count makes sure that the
        // source file is still there.
        EXPECT_EQ(entries, 1);
    }
}

// The lower edge of the image, where the library test above takes the upper one. The size 16384 is
// $4000, so the image runs from $C000 to $FFFF, and $BFFF is one byte below it.
TEST(AssemblerErrors, VeskaAsmReportsOutsideTheImage) {
    ScratchDirectory dir;
    write_text_file(dir.file("rom.asm"), " ORG $BFFF\n FCB 1\n");
    ToolRun run = run_tool(VESKA_ASM_PATH, {"--base", "0xC000", "--size", "16384", "rom.asm"}, dir.path);
    EXPECT_EQ(run.exit_code, 1);
    // Compared as a whole, so nothing else may appear on stderr.
    EXPECT_EQ(run.err, "rom.asm:2: error: address $BFFF is outside the image $C000-$FFFF\n");
    EXPECT_FALSE(file_exists(dir.file("rom.bin")));
}

// With no -o the output name is prog.bin, which already exists. Its content must survive a failed
// run, so the program may not open or empty its output before it knows that the source assembled.
TEST(AssemblerErrors, VeskaAsmLeavesAnEarlierOutputUntouched) {
    ScratchDirectory dir;
    write_text_file(dir.file("prog.bin"), "previous");
    write_text_file(dir.file("prog.asm"), " LDA #1000\n");
    ToolRun run = run_tool(VESKA_ASM_PATH, {"prog.asm"}, dir.path);
    EXPECT_EQ(run.exit_code, 1);
    EXPECT_EQ(read_text_file(dir.file("prog.bin")), "previous");
}

}  // namespace

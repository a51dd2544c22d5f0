// veska-asm and veska-dis as programs: options, files written, exit codes;
// and what all three tools share: --help, --version, bad arguments.
#include <gtest/gtest.h>

#include <filesystem>
#include <sstream>

#include "tool_test_support.h"

using namespace veska;

namespace {

const char PROGRAM[] =
    "* A short program with a vector table\n"
    "        INCLUDE \"defs.asm\"\n"
    "        ORG $C000\n"
    "reset   LDS #STACK\n"
    "        LDA #'A'\n"
    "        STA <SCREEN\n"
    "        BRA reset\n"
    "        ORG $FFFE\n"
    "        FDB reset\n";

const char DEFINITIONS[] =
    "STACK   EQU $2000\n"
    "SCREEN  EQU $0040\n";

struct ProgramDirectory {
    ScratchDirectory dir;
    ProgramDirectory() {
        write_text_file(dir.file("prog.asm"), PROGRAM);
        write_text_file(dir.file("defs.asm"), DEFINITIONS);
    }
};

TEST(VeskaAsm, WritesBinaryListingSymbolsAndDepfile) {
    ProgramDirectory program;
    ToolRun run = run_tool(VESKA_ASM_PATH,
                           {"prog.asm", "-o", "prog.img", "--listing", "prog.lst", "--symbols", "prog.sym",
                            "--depfile", "prog.d", "--fill", "0"},
                           program.dir.path);
    ASSERT_EQ(run.exit_code, 0) << run.err;
    EXPECT_EQ(run.err, "");
    std::string image = read_text_file(program.dir.file("prog.img"));
    ASSERT_EQ(image.size(), 0x10000u - 0xC000u);
    const std::vector<uint8_t> start = {0x10, 0xCE, 0x20, 0x00, 0x86, 0x41, 0x97, 0x40, 0x20, 0xF6};
    EXPECT_EQ(hex_bytes(std::vector<uint8_t>(image.begin(), image.begin() + 10)), hex_bytes(start));
    EXPECT_EQ(image[10], '\0');  // --fill 0
    EXPECT_EQ(hex_bytes(std::vector<uint8_t>(image.end() - 2, image.end())), "C0 00");
    EXPECT_EQ(read_text_file(program.dir.file("prog.sym")),
              "SCREEN $0040\n"
              "STACK  $2000\n"
              "reset  $C000\n");
    std::string listing = read_text_file(program.dir.file("prog.lst"));
    EXPECT_NE(listing.find("C000  10 CE 20 00     reset   LDS #STACK\n"), std::string::npos) << listing;
    EXPECT_NE(listing.find("      =$2000          STACK   EQU $2000\n"), std::string::npos) << listing;
    EXPECT_NE(listing.find("FFFE  C0 00                   FDB reset\n"), std::string::npos) << listing;
    EXPECT_EQ(read_text_file(program.dir.file("prog.d")), "prog.img: \\\n  prog.asm \\\n  defs.asm\n");
}

TEST(VeskaAsm, DefaultOutputNameAndFixedRomImage) {
    ProgramDirectory program;
    ToolRun run = run_tool(VESKA_ASM_PATH, {"--base", "$C000", "--size", "16384", "prog.asm"}, program.dir.path);
    ASSERT_EQ(run.exit_code, 0) << run.err;
    std::string image = read_text_file(program.dir.file("prog.bin"));
    ASSERT_EQ(image.size(), 16384u);
    EXPECT_EQ(static_cast<uint8_t>(image[0]), 0x10);
    EXPECT_EQ(static_cast<uint8_t>(image[0x100]), 0xFF);  // default fill
    EXPECT_EQ(static_cast<uint8_t>(image[0x3FFE]), 0xC0);
    EXPECT_EQ(static_cast<uint8_t>(image[0x3FFF]), 0x00);
}

TEST(VeskaAsm, DefinesAndIncludeDirectories) {
    ScratchDirectory dir;
    write_text_file(dir.file("main.asm"), " INCLUDE \"lib.asm\"\n ORG $100\n LDA #VALUE\n");
    std::string lib = dir.file("lib");
    std::filesystem::create_directories(lib);
    write_text_file(lib + "/lib.asm", "VALUE EQU LEVEL+1\n");
    ToolRun run = run_tool(VESKA_ASM_PATH, {"-I", "lib", "-D", "LEVEL=$10", "main.asm"}, dir.path);
    ASSERT_EQ(run.exit_code, 0) << run.err;
    EXPECT_EQ(read_text_file(dir.file("main.bin")), std::string("\x86\x11", 2));
    run = run_tool(VESKA_ASM_PATH, {"-I", "lib", "--define", "LEVEL=-3", "main.asm"}, dir.path);
    ASSERT_EQ(run.exit_code, 0) << run.err;
    EXPECT_EQ(read_text_file(dir.file("main.bin")), std::string("\x86\xFE", 2));
}

TEST(VeskaAsm, AFileThatCannotBeWrittenLeavesNoOutputAtAll) {
    ProgramDirectory program;
    ToolRun run = run_tool(VESKA_ASM_PATH, {"prog.asm", "--listing", "no/such/dir/prog.lst"}, program.dir.path);
    EXPECT_EQ(run.exit_code, 1);
    EXPECT_EQ(run.err, "veska-asm: cannot write 'no/such/dir/prog.lst': No such file or directory\n");
    int entries = 0;
    for (const auto& entry : std::filesystem::directory_iterator(program.dir.path)) {
        std::string name = entry.path().filename().string();
        EXPECT_TRUE(name == "prog.asm" || name == "defs.asm") << name;
        ++entries;
    }
    EXPECT_EQ(entries, 2);
}

TEST(VeskaAsm, BadCommandLines) {
    ProgramDirectory program;
    struct {
        std::vector<std::string> arguments;
        int exit_code;
        const char* message;
    } cases[] = {
        {{}, 2, "veska-asm: no source file"},
        {{"--base", "0xC000", "prog.asm"}, 2, "veska-asm: --base and --size go together"},
        {{"--base", "0xC000", "--size", "0x8000", "prog.asm"}, 2, "veska-asm: --base + --size passes $FFFF"},
        {{"--size", "ten", "prog.asm"}, 2, "veska-asm: bad value 'ten' for --size"},
        {{"--frobnicate", "prog.asm"}, 2, "veska-asm: unknown option --frobnicate"},
        {{"prog.asm", "other.asm"}, 2, "veska-asm: only one source file may be given"},
        {{"missing.asm"}, 1, "missing.asm: error: cannot open file"},
    };
    for (const auto& c : cases) {
        ToolRun run = run_tool(VESKA_ASM_PATH, c.arguments, program.dir.path);
        EXPECT_EQ(run.exit_code, c.exit_code) << c.message;
        EXPECT_EQ(run.err.rfind(c.message, 0), 0u) << run.err;
        EXPECT_FALSE(file_exists(program.dir.file("prog.bin")));
    }
}

TEST(VeskaDis, PrintsAddressBytesAndDisassembly) {
    ScratchDirectory dir;
    // 10 CE 20 00  LDS #$2000 / A6 9F FF FE  LDA [$FFFE] / 41  hook / 20 F5  BRA $C000
    write_text_file(dir.file("code.bin"), std::string("\x10\xCE\x20\x00\xA6\x9F\xFF\xFE\x41\x20\xF5", 11));
    ToolRun run = run_tool(VESKA_DIS_PATH, {"--base", "0xC000", "code.bin"}, dir.path);
    ASSERT_EQ(run.exit_code, 0) << run.err;
    EXPECT_EQ(run.out,
              "C000  10 CE 20 00     LDS   #$2000\n"
              "C004  A6 9F FF FE     LDA   [$FFFE]\n"
              "C008  41              FCB   $41\n"
              "C009  20 F5           BRA   $C000\n");
    run = run_tool(VESKA_DIS_PATH, {"--base", "$C000", "--start", "$C004", "--count", "2", "code.bin"}, dir.path);
    ASSERT_EQ(run.exit_code, 0) << run.err;
    EXPECT_EQ(run.out,
              "C004  A6 9F FF FE     LDA   [$FFFE]\n"
              "C008  41              FCB   $41\n");
}

TEST(VeskaDis, BadCommandLines) {
    ScratchDirectory dir;
    write_text_file(dir.file("code.bin"), "\x12\x12");
    struct {
        std::vector<std::string> arguments;
        int exit_code;
        const char* message;
    } cases[] = {
        {{}, 2, "veska-dis: no file"},
        {{"nothing.bin"}, 1, "veska-dis: cannot read 'nothing.bin'"},
        {{"--base", "$1000", "--start", "$0FFF", "code.bin"}, 1, "veska-dis: start $0FFF is outside the file"},
        {{"--count", "-1", "code.bin"}, 2, "veska-dis: bad value '-1' for --count"},
        {{"--base", "x", "code.bin"}, 2, "veska-dis: bad value 'x' for --base"},
    };
    for (const auto& c : cases) {
        ToolRun run = run_tool(VESKA_DIS_PATH, c.arguments, dir.path);
        EXPECT_EQ(run.exit_code, c.exit_code) << c.message;
        EXPECT_EQ(run.err.rfind(c.message, 0), 0u) << run.err;
        EXPECT_EQ(run.out, "");
    }
}

struct Tool {
    const char* name;
    const char* path;
};
const Tool TOOLS[] = {{"veska-run", VESKA_RUN_PATH}, {"veska-asm", VESKA_ASM_PATH}, {"veska-dis", VESKA_DIS_PATH}};

TEST(AllTools, HelpAndVersion) {
    ScratchDirectory dir;
    for (const Tool& tool : TOOLS) {
        ToolRun version = run_tool(tool.path, {"--version"}, dir.path);
        EXPECT_EQ(version.exit_code, 0) << tool.name;
        EXPECT_EQ(version.out, std::string(tool.name) + " " + PROJECT_VERSION_TEXT + "\n");
        EXPECT_EQ(version.err, "") << tool.name;
        for (const char* flag : {"--help", "-h"}) {
            ToolRun help = run_tool(tool.path, {flag}, dir.path);
            EXPECT_EQ(help.exit_code, 0) << tool.name;
            EXPECT_EQ(help.out.rfind(std::string("usage: ") + tool.name + " ", 0), 0u) << help.out;
            for (const char* line : {"\n  -h, --help ", "\n  --version ", "Numbers may be decimal, $hex, 0xhex or %binary."})
                EXPECT_NE(help.out.find(line), std::string::npos) << tool.name << ": " << line;
            EXPECT_EQ(help.err, "") << tool.name;
        }
        // Each option acts where it is read: --help before a bad argument
        // shows the help, after one it comes too late.
        ToolRun early = run_tool(tool.path, {"--help", "--no-such-option", "--version"}, dir.path);
        EXPECT_EQ(early.exit_code, 0) << tool.name;
        EXPECT_EQ(early.out.rfind(std::string("usage: ") + tool.name + " ", 0), 0u) << early.out;
        ToolRun late = run_tool(tool.path, {"--base", "x", "--frames", "x", "--help"}, dir.path);
        EXPECT_EQ(late.exit_code, 2) << tool.name;
        EXPECT_EQ(late.out, "") << tool.name;
    }
}

// Whatever a tool prints on a standard output that takes nothing (a full
// disk) is a failure, with a message: its help, its version, veska-dis's
// listing, veska-run's statistics and its debugger console.
TEST(AllTools, AFullStandardOutputIsAFailureWithAMessage) {
    ScratchDirectory dir;
    write_text_file(dir.file("code.bin"), std::string("\x12\x12\x39", 3));
    write_text_file(dir.file("rom.asm"), " ORG $C000\nloop BRA loop\n ORG $FFFE\n FDB loop\n");
    ASSERT_EQ(run_tool(VESKA_ASM_PATH, {"--base", "0xC000", "--size", "16384", "rom.asm"}, dir.path).exit_code, 0);
    const std::vector<std::string> rom = {"--rom", "rom.bin"};
    auto with = [](std::vector<std::string> first, std::vector<std::string> more) {
        first.insert(first.end(), more.begin(), more.end());
        return first;
    };
    struct {
        const Tool& tool;
        std::vector<std::string> arguments;
        const char* input;
        const char* reason;  // "" where the failed write's reason is gone with its bytes
    } cases[] = {
        {TOOLS[0], {"--help"}, "", ": No space left on device"},
        {TOOLS[0], {"--version"}, "", ": No space left on device"},
        {TOOLS[0], with(rom, {"--frames", "2", "--stats"}), "", ""},
        {TOOLS[0], with(rom, {"--debug"}), "regs\nquit\n", ""},
        {TOOLS[0], with(rom, {"--debug", "--frames", "3"}), "continue\n", ""},
        {TOOLS[1], {"--help"}, "", ": No space left on device"},
        {TOOLS[1], {"--version"}, "", ": No space left on device"},
        {TOOLS[2], {"--help"}, "", ": No space left on device"},
        {TOOLS[2], {"code.bin"}, "", ": No space left on device"},
    };
    for (const auto& c : cases) {
        ToolRun run = run_tool_redirected(c.tool.path, c.arguments, dir.path, c.input, "/dev/full");
        const std::string context = std::string(c.tool.name) + " " + c.arguments.back();
        EXPECT_EQ(run.exit_code, 1) << context;
        EXPECT_EQ(run.err, std::string(c.tool.name) + ": cannot write the standard output" + c.reason + "\n")
            << context;
    }
}

// Each is refused with 2 and a message naming the tool, before any file is
// read or written.
TEST(AllTools, BadArgumentsExitWithTwo) {
    ScratchDirectory dir;
    write_text_file(dir.file("p.asm"), " ORG $100\n NOP\n");
    write_text_file(dir.file("code.bin"), "\x12");
    struct {
        const Tool& tool;
        std::vector<std::string> arguments;
        const char* message;
    } cases[] = {
        {TOOLS[0], {"--bogus"}, "unknown option '--bogus'"},
        {TOOLS[0], {"stray"}, "unknown option 'stray'"},
        {TOOLS[0], {"--frames"}, "--frames needs a value"},
        {TOOLS[0], {"--frames", "$1G"}, "--frames: bad number '$1G'"},
        {TOOLS[0], {"--frames", "18446744073709551616"}, "--frames: bad number '18446744073709551616'"},
        {TOOLS[0], {"--frames", "-1"}, "--frames: bad number '-1'"},
        {TOOLS[0], {"--speed", "$3E8"}, "--speed: bad number '$3E8'"},
        {TOOLS[0], {"--type-hold", "%0"}, "--type-hold: bad number '%0'"},
        {TOOLS[0], {"--screenshot-every", "5"}, "--screenshot-every needs N and DIR"},
        {TOOLS[0], {"--press", "0x10000000000000000:A"}, "--press takes FRAME:KEY[:FRAMES]"},
        {TOOLS[0], {"--press", "1:$FFFF"}, "host key index out of range: $FFFF"},
        {TOOLS[0], {"--save-state-at", "x:f.state"}, "--save-state-at takes FRAME:FILE"},
        {TOOLS[0], {"--load-state", "a", "--cartridge", "b"},
         "--load-state and --cartridge cannot be combined: the state holds the cartridge"},
        {TOOLS[1], {}, "no source file"},
        {TOOLS[1], {"--frob", "p.asm"}, "unknown option --frob"},
        {TOOLS[1], {"p.asm", "-o"}, "missing value after --output"},
        {TOOLS[1], {"--fill", "$100", "p.asm"}, "bad value '$100' for --fill"},
        {TOOLS[1], {"--base", "%10000000000000000", "--size", "1", "p.asm"},
         "bad value '%10000000000000000' for --base"},
        {TOOLS[1], {"--size", "0", "p.asm"}, "bad value '0' for --size"},
        {TOOLS[1], {"--format", "exe", "p.asm"}, "bad value 'exe' for --format"},
        {TOOLS[1], {"-D", "X=99999999999999999999", "p.asm"}, "bad definition 'X=99999999999999999999'"},
        {TOOLS[1], {"-D", "=1", "p.asm"}, "bad definition '=1'"},
        {TOOLS[2], {}, "no file"},
        {TOOLS[2], {"code.bin", "more.bin"}, "only one file may be given"},
        {TOOLS[2], {"-z", "code.bin"}, "unknown option -z"},
        {TOOLS[2], {"code.bin", "--start"}, "missing value after --start"},
        {TOOLS[2], {"--base", "$10000", "code.bin"}, "bad value '$10000' for --base"},
        {TOOLS[2], {"--count", "0x80000000", "code.bin"}, "bad value '0x80000000' for --count"},
        {TOOLS[2], {"--start", "%", "code.bin"}, "bad value '%' for --start"},
    };
    for (const auto& c : cases) {
        ToolRun run = run_tool(c.tool.path, c.arguments, dir.path);
        EXPECT_EQ(run.exit_code, 2) << c.tool.name << ": " << c.message;
        EXPECT_EQ(run.err.substr(0, run.err.find('\n')), std::string(c.tool.name) + ": " + c.message);
        EXPECT_EQ(run.out, "") << c.message;
        EXPECT_FALSE(file_exists(dir.file("p.bin"))) << c.message;
    }
}

// veska-dis's text column, given back to veska-asm, rebuilds the binary.
TEST(VeskaDis, OutputReassemblesToTheSameBinary) {
    ScratchDirectory dir;
    std::string code(
        "\x8E\x40\x00\xA6\x80\xE7\x1F\x31\x3F\x26\xF8\x34\x76\x1F\x8B\x30\x8D\x01\x00\x17\xFF\xEB\x10\x3F\x00"
        "\x11\x83\x12\x34\x18\xA6\xBF\x00\x01",
        34);
    write_text_file(dir.file("code.bin"), code);
    ToolRun run = run_tool(VESKA_DIS_PATH, {"--base", "0x3000", "code.bin"}, dir.path);
    ASSERT_EQ(run.exit_code, 0) << run.err;
    std::string source = " ORG $3000\n";
    std::istringstream lines(run.out);
    for (std::string line; std::getline(lines, line);) source += " " + line.substr(22) + "\n";
    write_text_file(dir.file("again.asm"), source);
    run = run_tool(VESKA_ASM_PATH, {"again.asm"}, dir.path);
    ASSERT_EQ(run.exit_code, 0) << run.err << source;
    EXPECT_EQ(hex_bytes(std::vector<uint8_t>(code.begin(), code.end())),
              hex_bytes([&] {
                  std::string again = read_text_file(dir.file("again.bin"));
                  return std::vector<uint8_t>(again.begin(), again.end());
              }()))
        << source;
}

}  // namespace

// State files in veska-run on the free ROM: a run resumed from a state
// saved on the way ends exactly as the whole run did; a state's cassette is
// never written unless the user names it again; bad files are reported.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <sys/stat.h>

#include "rom_test_support.h"

using namespace veska;

namespace {

uint32_t le32(const std::vector<uint8_t>& bytes, size_t at) {
    return static_cast<uint32_t>(bytes[at] | bytes[at + 1] << 8 | bytes[at + 2] << 16) |
           static_cast<uint32_t>(bytes[at + 3]) << 24;
}

// The payloads of a state file's sections by tag.
std::map<std::string, std::vector<uint8_t>> sections_of(const std::vector<uint8_t>& bytes) {
    std::map<std::string, std::vector<uint8_t>> found;
    size_t at = 32;
    for (uint32_t i = 0; i < le32(bytes, 28); ++i) {
        size_t length = le32(bytes, at + 4);
        auto begin = bytes.begin() + static_cast<long>(at);
        found[std::string(begin, begin + 4)] = std::vector<uint8_t>(begin + 8, begin + 8 + static_cast<long>(length));
        at += 8 + length;
    }
    return found;
}

std::vector<uint8_t> rom_bytes(uint16_t first, uint16_t last) {
    std::vector<uint8_t> bytes;
    for (uint32_t a = first; a <= last; ++a) bytes.push_back(free_rom().byte(static_cast<uint16_t>(a)));
    return bytes;
}

std::vector<std::string> with(std::vector<std::string> args, const std::vector<std::string>& more) {
    args.insert(args.end(), more.begin(), more.end());
    return args;
}

// --press arguments that type `keys` (legends) from `frame`, as --type does.
std::vector<std::string> presses(uint64_t frame, const std::vector<std::string>& keys) {
    std::vector<std::string> args;
    for (const std::string& key : keys) {
        args.push_back("--press");
        args.push_back(std::to_string(frame) + ":" + key + ":3");
        frame += 6;
    }
    return args;
}

class StateRunTest : public ::testing::Test {
protected:
    StateRunTest() : directory(false) {}
    std::string file(const std::string& name) const { return directory.file(name); }
    ScratchDirectory directory;
};

TEST_F(StateRunTest, ResumedRunEndsAsTheWholeRun) {
    // A cassette with one file on it; LOAD reads it before frame 120, SAVE
    // appends another after it, and the light pen points somewhere.
    const std::vector<uint8_t> first_file = k7_file(0x2400, rom_bytes(0xC100, 0xC17F));
    const std::string tape = file("tape.k7");
    write_file(tape, first_file);
    const std::vector<std::string> before_120 =
        with(presses(20, {"L", "O", "A", "D", "Space", "3", "0", "0", "0", "Ent"}), {"--mouse", "60:300,200"});

    ProcessResult whole = run_free_rom(with(before_120, {"--frames", "300", "--k7", tape, "--k7-write",
                                                         "--type-at", "140", "--type", "SAVE C000 C0FF\\n",
                                                         "--save-state-at", "120:" + file("at120.vst"),
                                                         "--save-state", file("whole.vst"), "--screenshot",
                                                         file("whole.png")}));
    ASSERT_EQ(whole.exit_code, 0) << whole.err;
    EXPECT_EQ(whole.err, "");
    const std::vector<uint8_t> whole_tape = read_file(tape);
    std::vector<uint8_t> expected_tape = first_file;
    const std::vector<uint8_t> second_file = k7_file(0xC000, rom_bytes(0xC000, 0xC0FF));
    expected_tape.insert(expected_tape.end(), second_file.begin(), second_file.end());
    ASSERT_EQ(whole_tape, expected_tape) << "LOAD then SAVE on the tape";

    // The cassette as it was at frame 120, then the same input from there.
    write_file(tape, first_file);
    ProcessResult resumed = run_free_rom({"--frames", "180", "--load-state", file("at120.vst"), "--k7", tape,
                                          "--k7-write", "--type-at", "20", "--type", "SAVE C000 C0FF\\n",
                                          "--save-state", file("resumed.vst"), "--screenshot", file("resumed.png")});
    ASSERT_EQ(resumed.exit_code, 0) << resumed.err;
    EXPECT_EQ(resumed.err, "");
    EXPECT_EQ(read_file(tape), whole_tape);

    Png whole_png, resumed_png;
    ASSERT_TRUE(read_png(file("whole.png"), whole_png));
    ASSERT_TRUE(read_png(file("resumed.png"), resumed_png));
    EXPECT_TRUE(whole_png.rgb == resumed_png.rgb) << "pixel-identical screenshots";
    ScreenText screen = read_screen(whole_png);
    EXPECT_NE(screen.all().find("LOADING 3000-307F"), std::string::npos) << screen.all();
    EXPECT_NE(screen.all().find("SAVING C000-C0FF"), std::string::npos) << screen.all();

    // Memory, registers, pen, cartridge, cassette place, border and the
    // frame's count are the same; only the sound device's pairing, which
    // belongs to each run's own device, may differ.
    auto a = sections_of(read_file(file("whole.vst")));
    auto b = sections_of(read_file(file("resumed.vst")));
    for (const char* tag : {"CPU ", "PEN ", "CART", "TAPE", "VIDE", "MEM "}) EXPECT_TRUE(a[tag] == b[tag]) << tag;
    EXPECT_EQ(std::vector<uint8_t>(a["FRAM"].begin(), a["FRAM"].begin() + 4),
              std::vector<uint8_t>(b["FRAM"].begin(), b["FRAM"].begin() + 4));
    EXPECT_EQ(le32(a["PEN "], 0), 300u);
}

TEST_F(StateRunTest, CassetteOfAStateIsNotWrittenUnlessNamedAgain) {
    std::filesystem::create_directories(directory.path() / "home");
    const std::string notes = file("home/notes.k7");
    const std::vector<uint8_t> content = k7_file(0x2400, rom_bytes(0xC000, 0xC03F));
    write_file(notes, content);
    ProcessResult saved = run_free_rom({"--frames", "20", "--k7", notes, "--k7-write", "--save-state", file("s.vst")});
    ASSERT_EQ(saved.exit_code, 0) << saved.err;

    // Loaded alone, the tape is back but write-protected: SAVE fails.
    ProcessResult loaded = run_free_rom({"--load-state", file("s.vst"), "--frames", "150", "--type-at", "5",
                                         "--type", "SAVE C000 C0FF\\n", "--screenshot", file("s.png")});
    EXPECT_EQ(loaded.exit_code, 3) << "a run that showed a VESKA error";
    EXPECT_EQ(loaded.err, "VESKA error: K7 is write protected\n");
    EXPECT_EQ(read_file(notes), content);

    // Named again with --k7-write, it is written where the state left it.
    ProcessResult named = run_free_rom({"--load-state", file("s.vst"), "--k7", notes, "--k7-write", "--frames", "150",
                                        "--type-at", "5", "--type", "SAVE C000 C0FF\\n"});
    EXPECT_EQ(named.exit_code, 0);
    EXPECT_EQ(named.err, "");
    EXPECT_EQ(read_file(notes), k7_file(0xC000, rom_bytes(0xC000, 0xC0FF)));
}

TEST_F(StateRunTest, BadStateFilesAreReported) {
    ProcessResult good = run_free_rom({"--frames", "5", "--save-state", file("good.vst")});
    ASSERT_EQ(good.exit_code, 0) << good.err;
    std::vector<uint8_t> bytes = read_file(file("good.vst"));
    write_file(file("cut.vst"), std::vector<uint8_t>(bytes.begin(), bytes.begin() + 1000));
    bytes[40] ^= 0xFF;
    write_file(file("bent.vst"), bytes);
    ASSERT_EQ(mkfifo(file("pipe.vst").c_str(), 0600), 0);
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"missing.vst", "cannot open: No such file or directory"},
        {"cut.vst", "truncated"},
        {"bent.vst", "damaged (CRC-32 mismatch)"},
        {"pipe.vst", "is not a regular file"},
    };
    for (const auto& [name, why] : cases) {
        ProcessResult result = run_free_rom({"--frames", "5", "--load-state", file(name)});
        EXPECT_EQ(result.exit_code, 1) << name;
        EXPECT_EQ(result.err, "VESKA error: State file error: " + file(name) + ": " + why + "\n");
    }
}

TEST_F(StateRunTest, SavesAtFramesAndArguments) {
    // States at 0, 10 and at the end of a 10-frame run: the last two equal.
    ProcessResult result = run_free_rom({"--frames", "10", "--save-state-at", "10:" + file("ten.vst"),
                                         "--save-state-at", "0:" + file("zero.vst"), "--save-state", file("end.vst")});
    ASSERT_EQ(result.exit_code, 0) << result.err;
    EXPECT_EQ(read_file(file("ten.vst")), read_file(file("end.vst")));
    EXPECT_NE(read_file(file("zero.vst")), read_file(file("end.vst")));

    ProcessResult late = run_free_rom({"--frames", "3", "--save-state-at", "7:" + file("late.vst")});
    EXPECT_EQ(late.exit_code, 1);
    EXPECT_EQ(late.err, "veska-run: --save-state-at 7: the run ended after 3 frames\n");
    EXPECT_FALSE(std::filesystem::exists(file("late.vst")));

    ProcessResult unwritable = run_free_rom({"--frames", "1", "--save-state", file("no/such/dir.vst")});
    EXPECT_EQ(unwritable.exit_code, 1);
    EXPECT_EQ(unwritable.err,
              "VESKA error: State file error: " + file("no/such/dir.vst") + ": cannot write: No such file or directory\n");

    for (std::vector<std::string> bad : std::vector<std::vector<std::string>>{
             {"--save-state-at", "x"}, {"--save-state-at", "5:"}, {"--load-state"}, {"--load-state", ""},
             {"--load-state", file("end.vst"), "--cartridge", file("end.vst")}}) {
        ProcessResult refused = run_free_rom(bad);
        EXPECT_EQ(refused.exit_code, 2) << bad[0];
    }
}

}  // namespace

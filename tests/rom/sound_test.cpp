// The key click: a short square wave on the speaker for each key that types
// something, none for the shift keys, as the sound device receives it
// (through the speaker's coupling: centred on 0x80, each edge a jump of
// about a quarter of the full scale).
#include <gtest/gtest.h>

#include "rom_test_support.h"

using namespace veska;

namespace {

// A run of equal samples.
struct SampleRun {
    uint8_t level;
    size_t start;
    size_t length;
};

// The speaker line behind veska-run's WAV file, split into runs of equal
// levels: a jump up of more than an eighth of the full scale is the line
// going to 0x80, one down going to 0x00. `samples` gets the file's samples.
std::vector<SampleRun> sample_runs(const std::vector<std::string>& args, std::vector<uint8_t>* samples = nullptr) {
    ScratchDirectory directory(false);
    std::string wav = directory.file("sound.wav");
    std::vector<std::string> all = args;
    all.insert(all.end(), {"--wav", wav});
    ProcessResult result = run_free_rom(all);
    EXPECT_EQ(result.exit_code, 0) << result.err;
    std::vector<uint8_t> bytes = read_file(wav);
    std::vector<SampleRun> runs;
    if (bytes.size() <= 44) {
        ADD_FAILURE() << "no samples";
        return runs;
    }
    uint8_t line = 0x00;
    for (size_t i = 44; i < bytes.size(); ++i) {
        int jump = i > 44 ? int(bytes[i]) - int(bytes[i - 1]) : 0;
        if (jump > 32) line = 0x80;
        if (jump < -32) line = 0x00;
        if (runs.empty() || runs.back().level != line) {
            runs.push_back(SampleRun{line, i - 44, 1});
        } else {
            ++runs.back().length;
        }
    }
    if (samples != nullptr) samples->assign(bytes.begin() + 44, bytes.end());
    return runs;
}

TEST(FreeRomSoundTest, EachKeyClicks) {
    // Two keys, 6 frames (6 x 436 samples) apart.
    std::vector<SampleRun> runs = sample_runs({"--frames", "150", "--type-at", "60", "--type", "AB"});
    std::vector<SampleRun> high;
    for (const SampleRun& run : runs) {
        ASSERT_TRUE(run.level == 0x00 || run.level == 0x80) << int(run.level);
        if (run.level == 0x80) high.push_back(run);
    }
    ASSERT_EQ(high.size(), 24u) << "12 pulses a click";
    // Silence up to the first key, typed at frame 60 and read by the ROM's
    // keyboard scan within a few frames; the file holds the samples of the
    // frames alone.
    EXPECT_GT(high[0].start, 60 * 436u);
    EXPECT_LT(high[0].start, 66 * 436u);
    for (size_t click = 0; click < 2; ++click) {
        for (size_t i = 0; i < 12; ++i) {
            const SampleRun& pulse = high[click * 12 + i];
            EXPECT_GE(pulse.length, 4u);
            EXPECT_LE(pulse.length, 6u);
            if (i > 0) {
                size_t period = pulse.start - high[click * 12 + i - 1].start;
                EXPECT_GE(period, 9u);
                EXPECT_LE(period, 11u);
            }
        }
    }
    size_t apart = high[12].start - high[0].start;
    EXPECT_GE(apart, 6 * 436u - 2);
    EXPECT_LE(apart, 6 * 436u + 2);
}

TEST(FreeRomSoundTest, RepeatsClickAndTheShiftsAreSilent) {
    std::vector<SampleRun> repeated = sample_runs({"--frames", "120", "--press", "30:A:31"});  // A, then 2 repeats
    size_t pulses = 0;
    for (const SampleRun& run : repeated) pulses += run.level == 0x80;
    EXPECT_EQ(pulses, 3 * 12u);

    std::vector<uint8_t> samples;
    std::vector<SampleRun> shifts = sample_runs(
        {"--frames", "120", "--press", "30:Shift:20", "--press", "60:Basic:20", "--press", "90:Cnt:5"}, &samples);
    ASSERT_EQ(shifts.size(), 1u);
    EXPECT_EQ(shifts[0].level, 0x00);
    // Silence is the middle level, from the first sample on.
    for (size_t i = 0; i < samples.size(); ++i) ASSERT_EQ(samples[i], 0x80) << i;
}

}  // namespace

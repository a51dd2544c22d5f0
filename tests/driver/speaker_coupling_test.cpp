// The speaker's coupling to the sound device: silence at the middle level, a
// constant line settling there, a square wave kept centred with its
// frequency, and no step when the speaker is connected or disconnected.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "driver.h"
#include "harness.h"

using namespace veska;

namespace {

class SpeakerCouplingTest : public ::testing::Test {
protected:
    void SetUp() override {
        reset_emulator_state();
        audio_clear_buffers();
        speaker_coupling_reset();
    }

    // Buffers filled by `line` (sample index -> 0x00 or 0x80, position 0 left
    // as the machine leaves it) and handed over in turn: what the device gets.
    template <typename Line>
    std::vector<uint8_t> play(int buffers, Line line) {
        std::vector<uint8_t> out;
        uint8_t coupled[AUDIO_BUFFER_BYTES];
        for (int b = 0; b < buffers; ++b) {
            for (int i = 1; i < AUDIO_BUFFER_BYTES; ++i) {
                audio_stream.buffers[b % 2][i] = line(b * AUDIO_BUFFER_BYTES + i);
            }
            speaker_coupling_filter(b % 2, coupled);
            out.insert(out.end(), coupled, coupled + AUDIO_BUFFER_BYTES);
        }
        return out;
    }
};

TEST_F(SpeakerCouplingTest, SilentBuffersAreTheMiddleLevel) {
    std::vector<uint8_t> out = play(2, [](int) { return uint8_t{0x00}; });
    for (size_t i = 0; i < out.size(); ++i) ASSERT_EQ(out[i], 0x80) << i;
}

TEST_F(SpeakerCouplingTest, ConstantLineSettlesWithin100Ms) {
    struct Case {
        const char* name;
        uint8_t before, after;
    };
    for (const Case& c : {Case{"line up", 0x00, 0x80}, Case{"line down", 0x80, 0x00}}) {
        SCOPED_TRACE(c.name);
        speaker_coupling_reset();
        // Settled at `before` over two buffers, then `after` from sample 20000.
        std::vector<uint8_t> out = play(5, [&](int n) { return n < 20000 ? c.before : c.after; });
        EXPECT_EQ(out[19999], 0x80);
        EXPECT_GE(std::abs(int(out[20000]) - 0x80), 120) << "the edge itself passes";
        // 100 ms later: within 1 % of full scale of the middle.
        for (int n = 20000 + AUDIO_SAMPLE_RATE / 10; n < 5 * AUDIO_BUFFER_BYTES; ++n) {
            ASSERT_LE(std::abs(int(out[static_cast<size_t>(n)]) - 0x80), 2) << n;
        }
    }
}

TEST_F(SpeakerCouplingTest, SquareWaveKeepsItsFrequencyCentred) {
    // 20 samples up, 20 down: 551.25 Hz.
    std::vector<uint8_t> out = play(4, [](int n) { return uint8_t((n / 20) % 2 ? 0x80 : 0x00); });
    long sum = 0, edges = 0, count = 0;
    int highest = 0, lowest = 255;
    for (size_t i = 2 * AUDIO_BUFFER_BYTES; i < out.size(); ++i) {
        sum += out[i];
        ++count;
        highest = std::max<int>(highest, out[i]);
        lowest = std::min<int>(lowest, out[i]);
        int jump = int(out[i]) - int(out[i - 1]);
        if (std::abs(jump) > 100) {
            ++edges;
            EXPECT_EQ(i % 20, 0u) << "an edge only where the line changes";
        }
    }
    EXPECT_NEAR(double(sum) / double(count), 128.0, 1.0);
    EXPECT_EQ(edges, count / 20);
    // Square shape: the swing of the line, half above and half below.
    EXPECT_GE(highest, 0x80 + 60);
    EXPECT_LE(lowest, 0x80 - 60);
}

TEST_F(SpeakerCouplingTest, PositionZeroKeepsTheLine) {
    // The machine never writes position 0 (it stays 0x00): a line held at
    // 0x80 gives no dip there.
    std::vector<uint8_t> out = play(6, [](int) { return uint8_t{0x80}; });
    for (size_t i = 4 * AUDIO_BUFFER_BYTES - 2; i < out.size(); ++i) ASSERT_EQ(out[i], 0x80) << i;
}

TEST_F(SpeakerCouplingTest, ConnectionChangeGivesNoStep) {
    // The line at 0x80 for long; the speaker is disconnected at sample 100 of
    // the buffer being filled, whose samples become 0x00 from there.
    std::vector<uint8_t> settled = play(4, [](int) { return uint8_t{0x80}; });
    ASSERT_EQ(settled.back(), 0x80);
    audio_stream.fill_buffer = 0;
    audio_stream.write_index = 99;
    speaker_coupling_connection_changed();
    for (int i = 1; i < AUDIO_BUFFER_BYTES; ++i) audio_stream.buffers[0][i] = i < 100 ? 0x80 : 0x00;
    uint8_t coupled[AUDIO_BUFFER_BYTES];
    speaker_coupling_filter(0, coupled);
    for (int i = 0; i < AUDIO_BUFFER_BYTES; ++i) ASSERT_EQ(coupled[i], 0x80) << i;
    // Without the change, the same fall is an edge.
    audio_clear_buffers();
    speaker_coupling_reset();
    play(4, [](int) { return uint8_t{0x80}; });
    for (int i = 1; i < AUDIO_BUFFER_BYTES; ++i) audio_stream.buffers[0][i] = i < 100 ? 0x80 : 0x00;
    speaker_coupling_filter(0, coupled);
    EXPECT_LT(coupled[100], 0x10);
}

}  // namespace

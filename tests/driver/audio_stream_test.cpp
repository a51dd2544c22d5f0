// The two sample buffers: completion of a returned buffer and the switch.
#include <gtest/gtest.h>

#include <cstring>

#include "driver.h"
#include "harness.h"

using namespace veska;

namespace {

// Checks what happens when a sample buffer comes back: the buffer being filled is completed with
// the last level from write_index + 1 on, the index returns to 0, and the returned buffer is
// filled next. The tests set the shared audio_stream directly and then call audio_buffer_returned.
// SetUp writes 0x55 everywhere before clearing, so that silence can only come from
// audio_clear_buffers.
class AudioStreamTest : public ::testing::Test {
protected:
    void SetUp() override {
        reset_emulator_state();
        std::memset(audio_stream.buffers, 0x55, sizeof audio_stream.buffers);
        audio_clear_buffers();
    }
};

TEST_F(AudioStreamTest, ClearGivesSilence) {
    for (auto& buffer : audio_stream.buffers)
        for (uint8_t sample : buffer) ASSERT_EQ(sample, 0x00);
}

TEST_F(AudioStreamTest, CompletionFillsWithTheLastLevel) {
    audio_stream.write_index = 100;
    audio_stream.level = 0x80;
    audio_buffer_returned(1);
    const uint8_t* done = audio_stream.buffers[0];
    EXPECT_EQ(done[100], 0x00) << "written samples stay";
    for (int i = 101; i < AUDIO_BUFFER_BYTES; ++i) ASSERT_EQ(done[i], 0x80) << i;
    EXPECT_EQ(audio_stream.write_index, 0);
    EXPECT_EQ(audio_stream.fill_buffer, 1);
}

// Index 0 counts as already written even when no sample has come since the switch, so the fill
// starts at 1 and sample 0 keeps its old value.
TEST_F(AudioStreamTest, NoSampleSinceTheLastChange) {
    audio_stream.level = 0x80;
    audio_buffer_returned(0);
    const uint8_t* done = audio_stream.buffers[0];
    EXPECT_EQ(done[0], 0x00);
    for (int i = 1; i < AUDIO_BUFFER_BYTES; ++i) ASSERT_EQ(done[i], 0x80) << i;
    EXPECT_EQ(audio_stream.fill_buffer, 0);
}

TEST_F(AudioStreamTest, FullBufferIsLeftAlone) {
    // With 8191 the fill would begin at 8192, past the last sample, and 8192 is already past it.
    // Neither may write anything, but the switch still takes place.
    for (int32_t index : {8191, 8192}) {
        audio_clear_buffers();
        audio_stream.fill_buffer = 1;
        audio_stream.write_index = index;
        audio_stream.level = 0x80;
        audio_buffer_returned(0);
        for (uint8_t sample : audio_stream.buffers[1]) ASSERT_EQ(sample, 0x00);
        EXPECT_EQ(audio_stream.fill_buffer, 0);
    }
}

TEST_F(AudioStreamTest, ReturnedBufferBecomesTheFillBuffer) {
    audio_buffer_returned(1);
    EXPECT_EQ(audio_stream.fill_buffer, 1);
    audio_buffer_returned(0);
    EXPECT_EQ(audio_stream.fill_buffer, 0);
}

}  // namespace

// The speaker's samples handed on to the sound device as they are made: at
// the end of each frame, everything run_frame stored since the last take.
// The two buffers keep their order and their completion fill; the buffer
// being filled changes as soon as it has no room for another frame, so that
// no sample is ever dropped and none is repeated.
#include <algorithm>

#include "driver.h"

namespace veska {

SampleFeed sample_feed{};

int32_t frame_samples_bound() {
    const uint32_t speed = speed_settings.speed_percent;
    // Instruction timing: one sample per period, the last period may pass
    // the budget.
    const uint32_t per_sample = std::max<uint32_t>(instructions_per_sample, 1);
    const auto periods = static_cast<int64_t>((uint32_t{FRAME_INSTRUCTIONS} + per_sample - 1) / per_sample);
    // Cycle timing: a point every CYCLE_SAMPLE_SPACING units of the frame,
    // one more when the grid falls on its start.
    const int64_t points = int64_t{FRAME_CYCLES} * cycle_sample_units_for(speed) / CYCLE_SAMPLE_SPACING + 1;
    return static_cast<int32_t>(std::min<int64_t>(std::max(periods, points), AUDIO_BUFFER_BYTES - 1));
}

int32_t sample_feed_take(uint8_t out[AUDIO_BUFFER_BYTES]) {
    AudioStream& audio = audio_stream;
    SampleFeed& feed = sample_feed;
    const int32_t made = std::min(audio.write_index, AUDIO_BUFFER_BYTES - 1);
    feed.handed = std::min(feed.handed, made);
    const int32_t count = made - feed.handed;
    speaker_coupling_filter(audio.buffers[audio.fill_buffer] + feed.handed + 1, count, out);
    feed.handed = made;
    // Like the return of the other buffer: this one is completed with the
    // last level (never handed on), the other is filled from position 1.
    if (AUDIO_BUFFER_BYTES - 1 - made < frame_samples_bound()) {
        audio_buffer_returned(1 - audio.fill_buffer);
        feed.handed = 0;
    }
    return count;
}

void sample_feed_restart() { sample_feed.handed = std::min(audio_stream.write_index, AUDIO_BUFFER_BYTES - 1); }

}  // namespace veska

// The speaker's two sample buffers: run_frame fills one while the sound
// device plays the other; a buffer that comes back is completed and refilled.
#include <cstring>

#include "driver.h"

namespace veska {

AudioStream audio_stream{};

void audio_clear_buffers() {
    std::memset(audio_stream.buffers, 0x00, sizeof audio_stream.buffers);
}

void audio_buffer_returned(int returned_buffer) {
    AudioStream& audio = audio_stream;
    // The rest of the buffer being filled holds the last level.
    for (int32_t i = audio.write_index + 1; i < AUDIO_BUFFER_BYTES; ++i) {
        audio.buffers[audio.fill_buffer][i] = audio.level;
    }
    audio.write_index = 0;
    audio.fill_buffer = returned_buffer == 1 ? 1 : 0;
}

}  // namespace veska

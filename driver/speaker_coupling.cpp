// The coupling capacitor between the MO5's speaker line and the sound
// device: a first-order high-pass applied where a completed buffer is handed
// to the device. The machine's samples stay 0x00 and 0x80; what the device
// receives is centred on 0x80, so a constant speaker level settles to the
// middle and a toggling one keeps its frequency and its square shape.
#include <algorithm>
#include <cmath>
#include <numbers>

#include "driver.h"

namespace veska {

SpeakerCoupling speaker_coupling{};

namespace {

// y[n] = a * (y[n-1] + x[n] - x[n-1]), the RC section sampled at 22050 Hz.
const double COUPLING_FACTOR =
    1.0 / (1.0 + 2.0 * std::numbers::pi * SPEAKER_COUPLING_CUTOFF_HZ / AUDIO_SAMPLE_RATE);

}  // namespace

void speaker_coupling_reset() { speaker_coupling = SpeakerCoupling{}; }

void speaker_coupling_connection_changed() {
    // The first sample taken with the new setting goes to write_index + 1;
    // past the end of the buffer, the samples are dropped until the other
    // buffer starts at position 1.
    SpeakerCoupling& coupling = speaker_coupling;
    int32_t position = audio_stream.write_index + 1;
    coupling.rebase_buffer = audio_stream.fill_buffer;
    if (position > AUDIO_BUFFER_BYTES - 1) {
        coupling.rebase_buffer = 1 - audio_stream.fill_buffer;
        position = 1;
    }
    coupling.rebase_position = position;
}

void speaker_coupling_filter(int buffer, uint8_t out[AUDIO_BUFFER_BYTES]) {
    SpeakerCoupling& coupling = speaker_coupling;
    const uint8_t* samples = audio_stream.buffers[buffer];
    for (int i = 0; i < AUDIO_BUFFER_BYTES; ++i) {
        // Position 0 is never written by the machine: the line keeps its level.
        double input = i == 0 ? coupling.input : static_cast<double>(samples[i]);
        // Connecting or disconnecting the speaker moves the line without a
        // step through the capacitor.
        if (buffer == coupling.rebase_buffer && i == coupling.rebase_position) {
            coupling.input = input;
            coupling.rebase_buffer = -1;
        }
        coupling.output = COUPLING_FACTOR * (coupling.output + input - coupling.input);
        coupling.input = input;
        double level = std::round(128.0 + coupling.output);
        out[i] = static_cast<uint8_t>(std::clamp(level, 0.0, 255.0));
    }
}

}  // namespace veska

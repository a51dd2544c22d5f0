// The sample stream as the sound device receives it, saved as a WAV file
// (PCM, 8-bit unsigned, mono, 22050 Hz).
#pragma once

#include <cstdint>
#include <string>

#include "host_file.h"

namespace veska {

struct WavWriter {
    HostOutput output;
    uint64_t data_bytes = 0;
};

// False if the file cannot be written; wav.output.error says why.
bool wav_open(WavWriter& wav, const std::string& path);
void wav_append(WavWriter& wav, const uint8_t* samples, uint32_t count);
// Writes the final sizes into the header and puts the file in place; false
// if anything failed (wav.output.error says why). Written in place (a pipe,
// a device), the header keeps the sizes of a stream of unknown length.
bool wav_close(WavWriter& wav);

}  // namespace veska

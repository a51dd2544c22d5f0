// The sample stream as the sound device receives it, saved as a WAV file
// (PCM, 8-bit unsigned, mono, 22050 Hz).
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>

struct WavWriter {
    std::FILE* file = nullptr;
    uint32_t data_bytes = 0;
    bool failed = false;
};

bool wav_open(WavWriter& wav, const std::string& path);
void wav_append(WavWriter& wav, const uint8_t* samples, uint32_t count);
// Writes the final sizes into the header and closes; false if anything failed.
bool wav_close(WavWriter& wav);

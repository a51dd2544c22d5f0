// The sample stream as the sound device receives it, written as a WAV file:
// veska-run's --wav and the desktop's Tools > "Record sound...".
#include "sound_file.h"

#include "driver.h"

namespace veska {

namespace {

void put_u32(uint8_t* out, uint32_t value) {
    for (int i = 0; i < 4; ++i) out[i] = static_cast<uint8_t>(value >> (8 * i));
}

void put_u16(uint8_t* out, uint16_t value) {
    out[0] = static_cast<uint8_t>(value);
    out[1] = static_cast<uint8_t>(value >> 8);
}

// Sizes of a stream whose length is not known, or too long for the header.
constexpr uint32_t UNKNOWN_SIZE = 0xFFFFFFFF;

// The 44-byte RIFF/WAVE header of a PCM stream of `data_bytes` bytes.
void make_header(uint8_t header[44], uint64_t data_bytes) {
    const uint8_t tags[] = "RIFF....WAVEfmt ";
    for (int i = 0; i < 16; ++i) header[i] = tags[i];
    const bool fits = data_bytes <= UNKNOWN_SIZE - 36;
    put_u32(header + 4, fits ? static_cast<uint32_t>(36 + data_bytes) : UNKNOWN_SIZE);
    put_u32(header + 16, 16);                         // fmt chunk size
    put_u16(header + 20, 1);                          // PCM
    put_u16(header + 22, 1);                          // mono
    put_u32(header + 24, AUDIO_SAMPLE_RATE);          // samples per second
    put_u32(header + 28, AUDIO_SAMPLE_RATE);          // bytes per second
    put_u16(header + 32, 1);                          // block alignment
    put_u16(header + 34, 8);                          // bits per sample
    header[36] = 'd';
    header[37] = 'a';
    header[38] = 't';
    header[39] = 'a';
    put_u32(header + 40, fits ? static_cast<uint32_t>(data_bytes) : UNKNOWN_SIZE);
}

}  // namespace

bool wav_open(WavWriter& wav, const std::string& path) {
    host_output_abandon(wav.output);
    wav.data_bytes = 0;
    uint8_t header[44];
    make_header(header, UINT64_MAX);
    return host_output_open(wav.output, path) && host_output_write(wav.output, header, sizeof header);
}

void wav_append(WavWriter& wav, const uint8_t* samples, uint32_t count) {
    if (host_output_write(wav.output, samples, count)) wav.data_bytes += count;
}

bool wav_close(WavWriter& wav) {
    if (host_output_can_rewrite(wav.output)) {
        uint8_t header[44];
        make_header(header, wav.data_bytes);
        host_output_rewrite(wav.output, 0, header, sizeof header);
    }
    return host_output_finish(wav.output);
}

}  // namespace veska

/*
 * Streams samples to a WAV file whose length is unknown until the end. Opening writes a header
 * with a data size of zero, appending adds bytes and counts them, and closing seeks back to
 * rewrite the header with the total. A failed write sets `failed`, which stops later writes.
 */
#include "sound_file.h"

#include "driver.h"

namespace {

// Least significant byte first whatever the host's byte order, as RIFF requires: 22050 (0x5622)
// becomes 22 56 00 00.
void put_u32(uint8_t* out, uint32_t value) {
    for (int i = 0; i < 4; ++i) out[i] = static_cast<uint8_t>(value >> (8 * i));
}

void put_u16(uint8_t* out, uint16_t value) {
    out[0] = static_cast<uint8_t>(value);
    out[1] = static_cast<uint8_t>(value >> 8);
}

// The 44-byte RIFF/WAVE header of a PCM stream of `data_bytes` bytes.
void make_header(uint8_t header[44], uint32_t data_bytes) {
    const uint8_t tags[] = "RIFF....WAVEfmt ";
    for (int i = 0; i < 16; ++i) header[i] = tags[i];
    // The RIFF size leaves out its own tag and size field, 44 - 8 = 36: 1000 data bytes give 1036.
    put_u32(header + 4, 36 + data_bytes);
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
    put_u32(header + 40, data_bytes);
}

}  // namespace

bool wav_open(WavWriter& wav, const std::string& path) {
    // Drops any earlier handle, so a writer still open must be closed first.
    wav = WavWriter{};
    wav.file = std::fopen(path.c_str(), "wb");
    if (wav.file == nullptr) return false;
    uint8_t header[44];
    make_header(header, 0);
    wav.failed = std::fwrite(header, 1, sizeof header, wav.file) != sizeof header;
    return !wav.failed;
}

void wav_append(WavWriter& wav, const uint8_t* samples, uint32_t count) {
    if (wav.file == nullptr || wav.failed) return;
    wav.failed = std::fwrite(samples, 1, count, wav.file) != count;
    wav.data_bytes += count;
}

bool wav_close(WavWriter& wav) {
    if (wav.file == nullptr) return false;
    uint8_t header[44];
    make_header(header, wav.data_bytes);
    if (!wav.failed) {
        wav.failed = std::fseek(wav.file, 0, SEEK_SET) != 0 ||
                     std::fwrite(header, 1, sizeof header, wav.file) != sizeof header;
    }
    // fclose() is tested first so that the file is closed even after a failure.
    bool ok = std::fclose(wav.file) == 0 && !wav.failed;
    wav.file = nullptr;
    return ok;
}

// The emulation driver: the frame runner with its ROM hooks, the cassette,
// the light pen and the speaker's sample buffers.
#pragma once

#include <cstdint>
#include <string>

#include "hooks.h"
#include "host_file.h"
#include "shared.h"

namespace veska {

// frame.cpp
constexpr int32_t FRAME_INSTRUCTIONS = 7400;

struct SpeedSettings {
    uint32_t speed_percent = 100;  // 10..999
    uint32_t display_fps = 10;     // 1..50
};
extern SpeedSettings speed_settings;

// Instructions run per audio sample; 17 at 100 %.
extern uint32_t instructions_per_sample;
constexpr uint32_t instructions_per_sample_for(uint32_t speed_percent) {
    return speed_percent * 75 / 441;
}
// Frame period in milliseconds at a speed: 20 ms at 100 %.
constexpr uint32_t pacing_period_ms(uint32_t speed_percent) { return 2000 / speed_percent; }
constexpr uint32_t display_period_ms(uint32_t display_fps) { return 1000 / display_fps; }

// The timing of the frames: instruction timing (a frame is a budget of
// instructions, the default) or cycle timing (a frame is FRAME_CYCLES cycles
// of the 1 MHz clock). Chosen by Options > "Cycle timing" and veska-run's
// --timing; off at start and never saved. Read when a frame starts.
struct TimingSettings {
    bool cycle_timing = false;
};
extern TimingSettings timing_settings;

// Runs one frame in the timing that timing_settings chooses. In cycle
// timing a budget above 0 stands for one frame of FRAME_CYCLES cycles.
void run_frame(int32_t budget);
// The next frame in cycle timing starts the cycle clock afresh: no carry
// from an earlier frame, its first sample at its start.
void restart_cycle_clock();

// start_up.cpp
// The machine's part of the start-up, after the program directory, the
// display objects and the audio device and before the timers: the ROM image
// (or the fatal "Cannot find veska.sys file"), then the hard reset.
void start_machine();
// The emulation speed (10..999 %) and the display rate (1..50 per second),
// with instructions_per_sample kept in step. The desktop's timers then take
// the new periods from apply_speed_settings.
void set_speed(uint32_t speed_percent, uint32_t display_fps);
// The zoom factors (1..4) with the drawing size client_width x client_height;
// the window's outer size, once set, changes by exactly as much.
void set_zoom(int zoom_x, int zoom_y);

// One executed instruction, for tracing: its address and first bytes as
// they were before it ran, and its status.
struct TracedInstruction {
    uint16_t address;
    uint8_t bytes[5];
    uint32_t status;
};
using TraceFunction = void (*)(const TracedInstruction& instruction);
// run_frame, calling `trace` after every instruction (hooks served first).
void run_frame_traced(int32_t budget, TraceFunction trace);

// tape.cpp
struct TapeDrive {
    HostFile file;                // not open: no K7 file
    bool write_protected = true;  // the read-only choice of the last file dialog
    uint8_t bit_mask = 0;         // bit of current_byte for the next bit read; 0: fetch a byte
    uint8_t current_byte = 0;     // last byte fetched from the file
    std::string path;             // absolute path of the open file; empty when none
};
extern TapeDrive tape_drive;

// MO5 RAM byte where the ROM's cassette routines build the byte in transit.
constexpr uint16_t TAPE_BYTE_ADDRESS = 0x2045;

// Puts the K7 file at `path` in the drive, as "&Open k7" (host/) does once
// a file is chosen: the write protection is set, then the file opened (for
// reading only when write-protected; created empty if missing when `create`
// says so, the user having been asked), with "K7 file open error" when it
// cannot be. True when the file is open.
bool tape_insert(const std::string& path, bool write_protected, bool create);
void tape_rewind();
void tape_seek_end();
void tape_close();
int tape_read_byte();               // 0..255; -1 no file; -2 after a read error
bool tape_write_byte(uint8_t value);
void hook_tape_read_bit();
void hook_tape_read_byte();
void hook_tape_write_byte();
// Sets menu items 9001-9004 from whether a file is open; with the tape unit
// disconnected all four are grayed.
void update_tape_menu(bool tape_unit_connected);

// light_pen.cpp
struct MouseState {
    uint32_t mouse_x = 0;  // drawing-area position, 0..65535
    uint32_t mouse_y = 0;
    bool mouse_button = false;
};
extern MouseState mouse_state;

void hook_light_pen_button();
void hook_light_pen_position();

// audio_stream.cpp: two buffers of 8-bit unsigned mono samples.
constexpr int AUDIO_BUFFER_BYTES = 8192;
constexpr int AUDIO_SAMPLE_RATE = 22050;

// Cycle timing's sample points (frame.cpp), on a grid that runs on from
// frame to frame: a cycle is cycle_sample_units_for(speed) units, AUDIO_SAMPLE_RATE
// x the pacing period in ms, and a sample falls every CYCLE_SAMPLE_SPACING
// units. A frame of FRAME_CYCLES cycles so holds 22.05 samples per ms of its
// pacing period: 441 at 100 %, and 22,050 per second of paced time at every
// speed, as the sound device plays them.
constexpr int64_t CYCLE_SAMPLE_SPACING = int64_t{FRAME_CYCLES} * 1000;
constexpr int64_t cycle_sample_units_for(uint32_t speed_percent) {
    return int64_t{AUDIO_SAMPLE_RATE} * pacing_period_ms(speed_percent);
}
struct AudioStream {
    uint8_t buffers[2][AUDIO_BUFFER_BYTES];
    int fill_buffer = 0;      // buffer that run_frame writes into (0: buffer 1)
    int32_t write_index = 0;  // position of the last sample written
    uint8_t level = 0;        // value of the last sample stored
};
extern AudioStream audio_stream;

// Clears both buffers to silence (the device opening does this).
void audio_clear_buffers();
// A buffer came back from the device (the sample feed's turn, once the buffer
// being filled has no room for another frame): completes the buffer being
// filled with `level`, and makes the returned buffer (0 or 1) the one being
// filled.
void audio_buffer_returned(int returned_buffer);

// speaker_coupling.cpp: the coupling capacitor between the speaker line and
// the sound device, a first-order high-pass applied to the samples in the
// order the device receives them (by the desktop's sound output and
// veska-run's WAV). The line swings by a quarter of the sample range, so a
// step from any settled level stays inside the range: 0x40 to 0xC0 at most.
constexpr double SPEAKER_COUPLING_CUTOFF_HZ = 10.0;
constexpr double SPEAKER_LINE_SWING = 64.0;
struct SpeakerCoupling {
    double input = 0.0;        // last line level seen, 0 or SPEAKER_LINE_SWING
    double output = 0.0;       // last output, centred on 0
    // The speaker's connection changed: the next sample moves the line
    // without a step through the capacitor.
    bool rebase_pending = false;
};
extern SpeakerCoupling speaker_coupling;

// Back to a line at rest (the sound device opening does this).
void speaker_coupling_reset();
// The Devices dialog connected or disconnected the speaker: the line's jump
// at the next sample passes without a click.
void speaker_coupling_connection_changed();
// `count` machine samples (0x00 or 0x80), following those filtered before,
// as the device receives them: centred on 0x80.
void speaker_coupling_filter(const uint8_t* samples, int32_t count, uint8_t* out);

// sample_feed.cpp: the samples handed on to the sound device piece by piece,
// at the end of each frame, instead of a buffer at a time. The buffer being
// filled changes once it has no room left for another frame's samples, so
// none is dropped; it is completed with the last level as at a return.
struct SampleFeed {
    int32_t handed = 0;  // position of the last sample handed on
};
extern SampleFeed sample_feed;

// The most samples one frame makes at the current speed, in either timing.
int32_t frame_samples_bound();
// The samples made since the last take (none past position 8191), through
// the coupling, into `out`; their count. Then changes the buffer being
// filled if another frame's samples would not fit in it.
int32_t sample_feed_take(uint8_t out[AUDIO_BUFFER_BYTES]);
// Nothing made so far is handed on (the samples were loaded, not made).
void sample_feed_restart();

}  // namespace veska

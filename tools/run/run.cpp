// veska-run: the MO5 without a window, for scripts, tests and benchmarks.
// It starts as the desktop program does (program directory, framebuffer,
// ROM image, hard reset, speed), then runs frames with scripted input and
// writes screenshots, the sound stream and statistics.
#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <optional>
#include <string>
#include <thread>
#include <sys/resource.h>
#include <vector>

#include "cpu.h"
#include "driver.h"
#include "image_file.h"
#include "machine.h"
#include "platform_headless.h"
#include "run_options.h"
#include "sound_file.h"
#include "trace.h"

namespace {

uint32_t framebuffer_storage[FRAMEBUFFER_WIDTH * FRAMEBUFFER_HEIGHT];
std::atomic<bool> interrupted{false};

void on_interrupt(int) { interrupted = true; }

std::string executable_directory(const char* argv0) {
    std::error_code error;
    std::filesystem::path self = std::filesystem::read_symlink("/proc/self/exe", error);
    if (error) self = std::filesystem::absolute(argv0, error);
    std::string directory = self.parent_path().string();
    if (directory.empty() || directory.back() != '/') directory += '/';
    return directory;
}

bool fatal_requested() { return !headless_platform.close_requests.empty(); }

// The sound device as veska-run imagines it: it takes both silent buffers
// when it opens and returns one buffer every 8192 / 22050 s of paced time,
// alternately buffer 1 and buffer 2. Each buffer is handed over once it is
// completed, at the return of the other one.
struct VirtualSoundDevice {
    uint64_t elapsed_ms = 0;
    uint64_t returns = 0;
    WavWriter wav;
    bool recording = false;
};

// What the device receives of a buffer: through the speaker's coupling.
void record_buffer(VirtualSoundDevice& device, int buffer) {
    static uint8_t coupled[AUDIO_BUFFER_BYTES];
    speaker_coupling_filter(buffer, coupled);
    wav_append(device.wav, coupled, AUDIO_BUFFER_BYTES);
}

void sound_device_open(VirtualSoundDevice& device) {
    audio_clear_buffers();
    speaker_coupling_reset();
    if (!device.recording) return;
    record_buffer(device, 0);
    record_buffer(device, 1);
}

void sound_device_advance(VirtualSoundDevice& device, uint32_t frame_ms) {
    device.elapsed_ms += frame_ms;
    // Return k happens at k * 8192 / 22050 s.
    while (device.elapsed_ms * AUDIO_SAMPLE_RATE >= (device.returns + 1) * AUDIO_BUFFER_BYTES * 1000ull) {
        int returned = static_cast<int>(device.returns % 2);
        int completed = audio_stream.fill_buffer;
        audio_buffer_returned(returned);
        if (device.recording) record_buffer(device, completed);
        ++device.returns;
    }
}

void apply_event(const ScheduledEvent& event) {
    switch (event.kind) {
    case ScheduledEvent::KEY: key_event(event.host_key, event.down); break;
    case ScheduledEvent::MOUSE:
        mouse_state.mouse_x = event.x;
        mouse_state.mouse_y = event.y;
        if (event.button != ScheduledEvent::BUTTON_KEEP) {
            mouse_state.mouse_button = event.button == ScheduledEvent::BUTTON_DOWN;
        }
        break;
    case ScheduledEvent::INIT_PROGRAM: init_program(); break;
    case ScheduledEvent::HARD_RESET: hard_reset(); break;
    case ScheduledEvent::K7_REWIND: tape_rewind(); break;
    case ScheduledEvent::K7_END: tape_seek_end(); break;
    }
}

std::string frame_file_name(const std::string& directory, uint64_t frame) {
    char name[32];
    std::snprintf(name, sizeof name, "frame_%06llu.png", static_cast<unsigned long long>(frame));
    return (std::filesystem::path(directory) / name).string();
}

bool screenshot(const std::string& path, const RunOptions& options) {
    const int scale_x = options.zoom_given ? options.zoom_x : 1;
    const int scale_y = options.zoom_given ? options.zoom_y : 1;
    if (write_framebuffer_png(path, framebuffer.pixels, scale_x, scale_y)) return true;
    std::fprintf(stderr, "veska-run: cannot write %s\n", path.c_str());
    return false;
}

long peak_rss_kb() {
    struct rusage usage {};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss;
}

void print_stats(uint64_t frames, uint64_t instructions, double host_seconds) {
    const double emulated_seconds = static_cast<double>(frames) * 0.020;
    std::printf("frames=%llu instructions=%llu emulated_s=%.3f host_s=%.3f ips=%.0f realtime_factor=%.2f "
                "peak_rss_kb=%ld\n",
                static_cast<unsigned long long>(frames), static_cast<unsigned long long>(instructions),
                emulated_seconds, host_seconds, host_seconds > 0 ? static_cast<double>(instructions) / host_seconds : 0.0,
                host_seconds > 0 ? emulated_seconds / host_seconds : 0.0, peak_rss_kb());
    std::fflush(stdout);
}

int run(const RunOptions& options, const char* argv0) {
    // Start-up, in the desktop's order: program directory, framebuffer,
    // sound, ROM image, hard reset, speed.
    headless_reset();
    headless_platform.echo_messages = true;
    program_directory = executable_directory(argv0);
    std::error_code ignored;
    std::filesystem::current_path(program_directory, ignored);
    framebuffer.pixels = framebuffer_storage;
    zoom_settings.zoom_x = options.zoom_x;
    zoom_settings.zoom_y = options.zoom_y;
    zoom_settings.client_width = SCREEN_WIDTH * options.zoom_x;
    zoom_settings.client_height = SCREEN_HEIGHT * options.zoom_y;

    VirtualSoundDevice sound;
    if (!options.wav_path.empty()) {
        if (!wav_open(sound.wav, options.wav_path)) {
            std::fprintf(stderr, "veska-run: cannot write %s\n", options.wav_path.c_str());
            return 1;
        }
        sound.recording = true;
    }
    sound_device_open(sound);

    rom_image_override = options.rom_path;
    load_rom_image();
    if (fatal_requested()) return 1;
    hard_reset();
    const uint32_t speed = options.speed_percent.value_or(100);
    speed_settings.speed_percent = speed;
    instructions_per_sample = instructions_per_sample_for(speed);
    device_settings = options.devices;
    update_tape_menu(device_settings.tape_unit);

    if (!options.cartridge_path.empty()) {
        headless_platform.file_choices.push_back(OpenFileResult{true, options.cartridge_path, true});
        load_cartridge();
    }
    if (!options.k7_path.empty()) {
        headless_platform.file_choices.push_back(OpenFileResult{true, options.k7_path, !options.k7_write});
        tape_open();
    }

    std::signal(SIGINT, on_interrupt);
    std::signal(SIGTERM, on_interrupt);

    const uint32_t frame_ms = pacing_period_ms(speed);
    const auto period = std::chrono::milliseconds(frame_ms);
    const auto host_start = std::chrono::steady_clock::now();
    auto deadline = host_start;
    size_t next_event = 0;
    uint64_t frames = 0;
    uint64_t instructions = 0;
    uint64_t interval_instructions = 0;
    auto interval_start = host_start;
    bool outputs_ok = true;
    trace_begin(options.trace_count);

    while (!interrupted && (!options.frames || frames < *options.frames)) {
        while (next_event < options.events.size() && options.events[next_event].frame <= frames) {
            apply_event(options.events[next_event++]);
        }
        if (trace_active()) {
            run_frame_traced(FRAME_INSTRUCTIONS, trace_instruction);
        } else {
            run_frame(FRAME_INSTRUCTIONS);
        }
        instructions += static_cast<uint64_t>(std::max<int32_t>(frame_instruction_count, 0));
        interval_instructions += static_cast<uint64_t>(std::max<int32_t>(frame_instruction_count, 0));
        ++frames;
        if (options.stats_every > 0 && frames % options.stats_every == 0) {
            // The speed of this stretch alone, to show any slowdown over a run.
            auto now = std::chrono::steady_clock::now();
            std::printf("[%llu] ", static_cast<unsigned long long>(frames));
            print_stats(options.stats_every, interval_instructions,
                        std::chrono::duration<double>(now - interval_start).count());
            interval_start = now;
            interval_instructions = 0;
        }
        sound_device_advance(sound, frame_ms);
        if (fatal_requested()) return 1;
        if (options.screenshot_every > 0 && frames % options.screenshot_every == 0) {
            outputs_ok = screenshot(frame_file_name(options.screenshot_directory, frames), options) && outputs_ok;
        }
        if (options.speed_percent) {
            deadline += period;
            std::this_thread::sleep_until(deadline);
        }
    }
    const double host_seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - host_start).count();

    tape_close();
    if (!options.screenshot_path.empty()) outputs_ok = screenshot(options.screenshot_path, options) && outputs_ok;
    if (sound.recording && !wav_close(sound.wav)) {
        std::fprintf(stderr, "veska-run: cannot write %s\n", options.wav_path.c_str());
        outputs_ok = false;
    }
    if (options.stats) print_stats(frames, instructions, host_seconds);
    return outputs_ok ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
    RunOptions options;
    std::string error;
    ParseResult parsed = parse_run_options(argc, argv, options, error);
    if (parsed == ParseResult::HELP) {
        std::fputs(run_usage(), stdout);
        return 0;
    }
    if (parsed == ParseResult::BAD) {
        std::fprintf(stderr, "veska-run: %s\n%s", error.c_str(), run_usage());
        return 2;
    }
    return run(options, argv[0]);
}

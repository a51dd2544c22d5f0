// veska-run: the MO5 without a window, for scripts, tests and benchmarks.
// It starts through the session as every front end does (program
// directory, framebuffer, ROM image, hard reset, speed), then runs the
// session's frames with scripted input and writes screenshots, the sound
// stream and statistics; the session's messages go to stderr.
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

#include "cli.h"
#include "console.h"
#include "cpu.h"
#include "driver.h"
#include "image_file.h"
#include "machine.h"
#include "program_run.h"
#include "run_options.h"
#include "session.h"
#include "sound_file.h"
#include "state.h"
#include "trace.h"

namespace veska {

namespace {

// Exit statuses, as --help lists them.
constexpr int EXIT_FATAL = 1;           // a fatal message, or an output that cannot be written
constexpr int EXIT_ERROR_MESSAGES = 3;  // the run showed at least one "VESKA error" message

uint32_t framebuffer_storage[FRAMEBUFFER_WIDTH * FRAMEBUFFER_HEIGHT];
// Set by SIGINT and SIGTERM: the run stops before its next frame, and any
// output waiting for room in a pipe gives up.
std::atomic<bool> interrupted{false};
volatile std::sig_atomic_t interrupt_signal = 0;
// With the debugger's console, SIGINT stops the machine instead.
std::atomic<bool> pause_asked{false};
std::atomic<bool> console_active{false};
uint64_t error_messages = 0;
bool fatal_shown = false;

// Every message goes to stderr as it comes and is not kept, so a program
// that errs every frame runs for ever in constant memory.
void print_message(const Message& message) {
    std::fprintf(stderr, "%s: %s\n", message.caption.c_str(), printable_text(message.text).c_str());
    // Each line of the detail indented (the missing ROM names every place
    // looked at, a line each).
    if (!message.detail.empty()) {
        std::string detail = printable_text(message.detail);
        for (size_t at = detail.find('\n'); at != std::string::npos; at = detail.find('\n', at + 3)) {
            detail.replace(at, 1, "\n  ");
        }
        std::fprintf(stderr, "  %s\n", detail.c_str());
    }
    if (message.severity == Severity::ERROR) ++error_messages;
    if (message.severity == Severity::FATAL) fatal_shown = true;
}

// The session's messages so far, printed in the order they were raised.
void deliver_messages() {
    for (const Message& message : session_take_messages()) print_message(message);
}

void report_unwritable(const std::string& path, int error) {
    std::fprintf(stderr, "veska-run: cannot write %s: %s\n", printable_text(path).c_str(),
                 host_file_error_text(error).c_str());
}

void on_interrupt(int signal) {
    if (console_active && signal == SIGINT) {
        pause_asked = true;
        return;
    }
    interrupt_signal = signal;
    interrupted = true;
}

void catch_signals() {
    catch_stop_signals(on_interrupt);
    host_output_set_interrupt(&interrupted);
}

// The status of a run that a signal stopped: 128 + its number, as a shell
// reports a program that the signal killed.
int interrupted_status() { return 128 + static_cast<int>(interrupt_signal); }

// A stop of the debugger: the console takes commands until the machine
// goes on; without it the stop is printed and the machine goes on, or the
// run ends with --break-stop. False: the run ends.
bool handle_stop(const RunOptions& options) {
    if (options.debug_console) return console_session(stdin, stdout, ConsoleSignals{&interrupted, &pause_asked});
    print_stop(stdout);
    if (options.break_stop) return false;
    debugger_resume(StepMode::NONE);
    return true;
}

std::string executable_directory(const char* argv0) {
    std::error_code error;
    std::filesystem::path self = std::filesystem::read_symlink("/proc/self/exe", error);
    if (error) self = std::filesystem::absolute(argv0, error);
    std::string directory = self.parent_path().string();
    if (directory.empty() || directory.back() != '/') directory += '/';
    return directory;
}

// True once a fatal message was printed: the run ends.
bool fatal_requested() {
    deliver_messages();
    return fatal_shown;
}

// The sound as a device receives it: at the end of each frame, the run of
// samples that frame made, through the speaker's coupling, all of them and
// nothing else (the file is the machine's own stream, at no pace).
struct SoundRecording {
    WavWriter wav;
    bool recording = false;
};

void record_frame_samples(SoundRecording& sound, const FrameOutput& frame) {
    if (sound.recording) wav_append(sound.wav, frame.samples, static_cast<uint32_t>(frame.sample_count));
}

void apply_event(const ScheduledEvent& event) {
    switch (event.kind) {
    case ScheduledEvent::KEY: key_event(event.mo5_key, event.down); break;
    case ScheduledEvent::MOUSE:
    case ScheduledEvent::MOUSE_AREA: {
        PenPoint point{event.x, event.y};
        if (event.kind == ScheduledEvent::MOUSE_AREA) {
            point = pen_point_in_drawing_area(static_cast<uint32_t>(event.x), static_cast<uint32_t>(event.y),
                                              zoom_settings.zoom_x, zoom_settings.zoom_y);
        }
        mouse_state.pen_x = point.x;
        mouse_state.pen_y = point.y;
        if (event.button != ScheduledEvent::BUTTON_KEEP) {
            mouse_state.mouse_button = event.button == ScheduledEvent::BUTTON_DOWN;
        }
        break;
    }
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
    int error = 0;
    if (write_framebuffer_png(path, framebuffer.pixels, scale_x, scale_y, error)) return true;
    report_unwritable(path, error);
    return false;
}

bool save_state(const std::string& path) {
    if (session_save_state(path)) return true;
    deliver_messages();
    return false;
}

// Writes the --save-state-at files due after `frames` frames.
bool save_states_due(const RunOptions& options, size_t& next_save, uint64_t frames) {
    bool ok = true;
    while (next_save < options.state_saves.size() && options.state_saves[next_save].frame <= frames) {
        ok = save_state(options.state_saves[next_save++].path) && ok;
    }
    return ok;
}

// --k7 naming the loaded state's own cassette goes on from its saved place,
// now writable if --k7-write says so; any other file starts at its beginning.
void open_k7(const RunOptions& options) {
    int64_t resume = -1;
    std::error_code error;
    if (host_file_is_open(tape_drive.file) && std::filesystem::equivalent(tape_drive.path, options.k7_path, error)) {
        resume = host_file_position(tape_drive.file);
    }
    // Nobody can be asked whether to create a missing file: only
    // --k7-write creates one.
    tape_insert(options.k7_path, !options.k7_write, options.k7_write);
    if (resume >= 0 && host_file_is_open(tape_drive.file)) host_file_seek_to(tape_drive.file, resume);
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
    zoom_settings = ZoomSettings{options.zoom_x, options.zoom_y};
    SoundRecording sound;
    // A fatal end leaves no half-written output behind.
    auto fatal_end = [&sound] {
        host_output_abandon(sound.wav.output);
        return EXIT_FATAL;
    };
    if (!options.wav_path.empty()) {
        if (!wav_open(sound.wav, options.wav_path)) {
            report_unwritable(options.wav_path, sound.wav.output.error);
            return fatal_end();
        }
        sound.recording = true;
    }

    // The session's start-up: program directory, framebuffer, sound (the
    // WAV above), the machine (ROM image, hard reset). The current directory
    // stays the user's: every path given is already absolute, and the
    // program's directory is only where a ROM is looked for.
    rom_image_override = options.rom_path;
    StartUpSteps steps;
    steps.program_directory = executable_directory(argv0);
    steps.create_screen = [] { framebuffer.pixels = framebuffer_storage; };
    session_start(steps);
    if (fatal_requested()) return fatal_end();
    if (rom_image_file.bytes != ROM_IMAGE_BYTES) {
        std::fprintf(stderr, "veska-run: warning: the ROM image %s has %llu bytes, not %u\n",
                     printable_text(rom_image_file.path).c_str(),
                     static_cast<unsigned long long>(rom_image_file.bytes),
                     ROM_IMAGE_BYTES);
    }
    const uint32_t speed = options.speed_percent.value_or(SpeedSettings{}.speed_percent);
    session_set_speed(speed, speed_settings.display_fps);
    timing_settings.cycle_timing = options.cycle_timing;
    device_settings = options.devices;

    if (!options.cartridge_path.empty() && load_cartridge_file(options.cartridge_path) &&
        (cartridge_slot.file_bytes == 0 || cartridge_slot.file_bytes > CARTRIDGE_BYTES)) {
        std::fprintf(stderr, "veska-run: warning: the cartridge image %s has %llu bytes, not 1 to %u\n",
                     printable_text(options.cartridge_path).c_str(),
                     static_cast<unsigned long long>(cartridge_slot.file_bytes),
                     CARTRIDGE_BYTES);
    }
    deliver_messages();
    if (!options.load_state_path.empty()) {
        const bool loaded = session_load_state(options.load_state_path);
        deliver_messages();
        if (!loaded) return 1;
    }
    if (!options.k7_path.empty()) open_k7(options);
    deliver_messages();
    // As Options > "Start tapes by themselves": a reset, then the command
    // typed through the session's typing.
    if (options.autostart && host_file_is_open(tape_drive.file) && !session_tape_inserted(true)) {
        std::fprintf(stderr, "veska-run: --autostart: %s holds nothing the ROM can start\n", printable_text(options.k7_path).c_str());
    }
    std::string debug_error;
    if (!debug_begin(options, debug_error)) {
        std::fprintf(stderr, "veska-run: %s\n", printable_text(debug_error).c_str());
        return 2;
    }
    console_active = options.debug_console;
    if (int status = 0; !program_run_begin(options, status)) {
        deliver_messages();
        return status;
    }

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

    size_t next_save = 0;
    bool ended = false;
    while (!ended && !interrupted && (!options.frames || frames < *options.frames)) {
        // Saves and input come between frames, not where a stop left one.
        if (!frame_in_progress()) {
            outputs_ok = save_states_due(options, next_save, frames) && outputs_ok;
            while (next_event < options.events.size() && options.events[next_event].frame <= frames) {
                apply_event(options.events[next_event++]);
            }
            program_run_between_frames(options, frames);
        }
        if (pause_asked.exchange(false)) debugger_pause();
        const FrameOutput frame = session_run_frame(trace_active() ? trace_instruction : nullptr);
        record_frame_samples(sound, frame);
        // The frame's messages, printed as it ends (or stops) in the order raised.
        deliver_messages();
        if (debugger.stopped) {
            ended = !handle_stop(options);
            if (options.speed_percent) deadline = std::chrono::steady_clock::now();
            // The same frame goes on from where it stopped.
            if (frame_in_progress()) continue;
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
        if (fatal_requested()) return fatal_end();
        // A sound file that cannot be written (a full disk, a reader gone)
        // ends the run now, not when it would have ended.
        if (sound.recording && sound.wav.output.error != 0) {
            report_unwritable(options.wav_path, sound.wav.output.error);
            host_output_abandon(sound.wav.output);
            sound.recording = false;
            outputs_ok = false;
            break;
        }
        // So does a standard output whose reader went away (the trace, the statistics).
        if (std::ferror(stdout)) {
            // Flushed again for the failure's own reason.
            errno = 0;
            std::clearerr(stdout);
            int error = std::fflush(stdout) == 0 ? EIO : errno;
            std::fprintf(stderr, "veska-run: cannot write the standard output: %s\n", std::strerror(error));
            outputs_ok = false;
            break;
        }
        if (options.screenshot_every > 0 && frames % options.screenshot_every == 0) {
            outputs_ok = screenshot(frame_file_name(options.screenshot_directory, frames), options) && outputs_ok;
        }
        if (program_run_after_frame(options, outputs_ok)) break;
        if (options.speed_percent) {
            deadline += period;
            std::this_thread::sleep_until(deadline);
        }
    }
    const double host_seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - host_start).count();

    outputs_ok = save_states_due(options, next_save, frames) && outputs_ok;
    for (; next_save < options.state_saves.size(); ++next_save) {
        std::fprintf(stderr, "veska-run: --save-state-at %llu: the run ended after %llu frames\n",
                     static_cast<unsigned long long>(options.state_saves[next_save].frame),
                     static_cast<unsigned long long>(frames));
        outputs_ok = false;
    }
    if (!options.save_state_path.empty()) outputs_ok = save_state(options.save_state_path) && outputs_ok;
    tape_close();
    deliver_messages();
    if (!options.screenshot_path.empty()) outputs_ok = screenshot(options.screenshot_path, options) && outputs_ok;
    if (sound.recording && !wav_close(sound.wav)) {
        report_unwritable(options.wav_path, sound.wav.output.error);
        outputs_ok = false;
    }
    const int program_status = program_run_end(options, frames, outputs_ok);
    if (options.stats) print_stats(frames, instructions, host_seconds);
    // Whatever went to the standard output (stops, the console, the
    // statistics) must have reached it; a failure in the frames was said there.
    if (outputs_ok && standard_output_status("veska-run", 0) != 0) outputs_ok = false;
    if (interrupted) return interrupted_status();
    if (!outputs_ok) return EXIT_FATAL;
    if (program_status != 0) return program_status;
    return error_messages > 0 ? EXIT_ERROR_MESSAGES : 0;
}

}  // namespace

}  // namespace veska

using namespace veska;

int main(int argc, char** argv) {
    catch_signals();
    RunOptions options;
    if (std::optional<int> status = parse_run_options(argc, argv, options)) return *status;
    return run(options, argv[0]);
}

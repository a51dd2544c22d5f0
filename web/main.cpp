// The web page's program: the session's start-up (program directory,
// framebuffer, sound, ROM image, hard reset, pacing), and the operations
// that the page's menu, dialogs and files call. Every one of them runs
// between frames on the page's main thread and returns at once.
#include <emscripten/emscripten.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <utility>
#include <vector>
#include <sys/stat.h>

#include "devices.h"
#include "driver.h"
#include "machine.h"
#include "program.h"
#include "state.h"
#include "web.h"

namespace veska {

namespace {

uint32_t framebuffer_storage[FRAMEBUFFER_WIDTH * FRAMEBUFFER_HEIGHT];

bool write_free_rom() {
    std::FILE* file = std::fopen(WEB_ROM_PATH, "wb");
    if (file == nullptr) return false;
    const size_t written = std::fwrite(FREE_ROM_IMAGE, 1, FREE_ROM_IMAGE_BYTES, file);
    return std::fclose(file) == 0 && written == FREE_ROM_IMAGE_BYTES;
}

// A ROM image of another size is used as it is, with a warning.
void warn_about_rom_size() {
    if (rom_image_file.bytes == ROM_IMAGE_BYTES || rom_image_file.path.empty()) return;
    MachineEvent warning;
    warning.code = EventCode::ROM_SIZE;
    warning.severity = Severity::WARNING;
    warning.file = rom_image_file.path;
    warning.value = static_cast<uint32_t>(std::min<uint64_t>(rom_image_file.bytes, UINT32_MAX));
    raise_event(std::move(warning));
}

// Any command of the page's ends a pause after repeated errors.
void page_command_begins() { session_resume(); }

void page_command_done() {
    web_pacing.picture_dirty = true;
    web_deliver_messages(false);
}

}  // namespace

}  // namespace veska

using namespace veska;

extern "C" {

// The session's tables for the page, as JSON (valid until the next call).
EMSCRIPTEN_KEEPALIVE const char* veska_session_tables() {
    static std::string tables;
    tables = session_tables_json();
    return tables.c_str();
}

// Starts the machine. The page has put the user's veska.sys in place when it
// keeps one (`user_rom`); otherwise the free ROM is written there first.
EMSCRIPTEN_KEEPALIVE void veska_start(int user_rom) {
    mkdir(WEB_PROGRAM_DIRECTORY, 0777);
    if (user_rom == 0) write_free_rom();
    rom_image_override = WEB_ROM_PATH;
    StartUpSteps steps;
    steps.program_directory = WEB_PROGRAM_DIRECTORY;
    steps.create_screen = [] { framebuffer.pixels = framebuffer_storage; };
    steps.start_timers = [] {
        warn_about_rom_size();
        session_set_speed(speed_settings.speed_percent, speed_settings.display_fps);
        web_deliver_messages(false);
        input_start();
        pacing_start();
    };
    session_start(steps);
}

// The user gave a ROM image, or forgot theirs: the machine starts afresh on
// the image now in place, as at start-up.
EMSCRIPTEN_KEEPALIVE void veska_change_rom(int user_rom) {
    page_command_begins();
    if (user_rom == 0) write_free_rom();
    if (cartridge_slot.loaded) {
        unload_cartridge();  // brings the ROM image back
    } else {
        load_rom_image();
    }
    warn_about_rom_size();
    frame_abandon();
    hard_reset();
    page_command_done();
}

// A command of the menu, by its name, that needs no file; any command ends
// a pause. The page does the others itself, then calls this for the pause.
EMSCRIPTEN_KEEPALIVE void veska_command(const char* name) {
    session_command(command_named(name));
    page_command_done();
}

// "&Open k7" once the page's dialog has a file in place: write-protected or
// not as its read-only box says. `create`: a new empty tape.
EMSCRIPTEN_KEEPALIVE int veska_open_k7(const char* path, int read_only, int create) {
    page_command_begins();
    const bool inserted = tape_insert(path, read_only != 0, create != 0);
    page_command_done();
    return inserted ? 1 : 0;
}

// The K7 file in the drive (empty when none) and whether it can be written.
EMSCRIPTEN_KEEPALIVE const char* veska_k7_path() { return tape_drive.path.c_str(); }
EMSCRIPTEN_KEEPALIVE int veska_k7_writable() {
    return host_file_is_open(tape_drive.file) && !tape_drive.write_protected ? 1 : 0;
}

// "&Load cartridge" with the file in place; a loaded cartridge is replaced,
// as by a drop on the desktop's window. An image of 0 bytes or over 16 KiB
// is loaded as it is (nothing, or its first 16 KiB), with a warning.
// `file_bytes`: the size of the visitor's file when the page wrote only
// the part a cartridge holds; negative: the file as written.
EMSCRIPTEN_KEEPALIVE int veska_load_cartridge(const char* path, double file_bytes) {
    page_command_begins();
    if (cartridge_slot.loaded) {
        HostFile probe;
        if (host_file_open_read(probe, path)) {
            host_file_close(probe);
            unload_cartridge();
        }
    }
    const bool loaded = load_cartridge_file(path);
    const uint64_t bytes = file_bytes >= 0 ? static_cast<uint64_t>(file_bytes) : cartridge_slot.file_bytes;
    if (loaded && (bytes == 0 || bytes > CARTRIDGE_BYTES)) {
        MachineEvent warning;
        warning.code = EventCode::CARTRIDGE_SIZE;
        warning.severity = Severity::WARNING;
        warning.file = path;
        warning.value = static_cast<uint32_t>(std::min<uint64_t>(bytes, UINT32_MAX));
        raise_event(std::move(warning));
    }
    page_command_done();
    return loaded ? 1 : 0;
}

// File > "Run program..." with the file in place: checked, then loaded and
// called once the ROM reads the keyboard; a bad file is reported.
EMSCRIPTEN_KEEPALIVE int veska_run_program(const char* path) {
    page_command_begins();
    ProgramImage image;
    std::string reason;
    const bool read = program_read_file(path, image, reason);
    if (read) {
        program_launch_schedule(std::move(image), true);
    } else {
        raise_program_error(reason);
    }
    page_command_done();
    return read ? 1 : 0;
}

// Tools > "Save state..." into `path`, for the page to offer as a download.
EMSCRIPTEN_KEEPALIVE int veska_save_state(const char* path) {
    page_command_begins();
    const bool saved = session_save_state(path);
    page_command_done();
    return saved ? 1 : 0;
}

EMSCRIPTEN_KEEPALIVE int veska_load_state(const char* path) {
    page_command_begins();
    const bool loaded = session_load_state(path);
    page_command_done();
    return loaded ? 1 : 0;
}

// A file that the page does not read, being larger than any state file
// (STATE_FILE_MAX_BYTES), refused as the loader refuses one on disk.
EMSCRIPTEN_KEEPALIVE void veska_refuse_large_state(const char* path, double bytes) {
    page_command_begins();
    raise_state_error(std::string(path) + ": too large for a state file (" +
                      std::to_string(static_cast<uint64_t>(bytes)) + " bytes)");
    page_command_done();
}
EMSCRIPTEN_KEEPALIVE uint32_t veska_state_file_max_bytes() { return STATE_FILE_MAX_BYTES; }

// The Speed dialog's values, checked by the page as the desktop's dialog
// checks them; `restore`: the defaults instead.
EMSCRIPTEN_KEEPALIVE void veska_set_speed(uint32_t speed_percent, uint32_t display_fps, int restore) {
    if (restore != 0) {
        speed_percent = SpeedSettings{}.speed_percent;
        display_fps = SpeedSettings{}.display_fps;
    }
    session_set_speed(speed_percent, display_fps);
}
EMSCRIPTEN_KEEPALIVE uint32_t veska_speed_percent() { return speed_settings.speed_percent; }
EMSCRIPTEN_KEEPALIVE uint32_t veska_display_fps() { return speed_settings.display_fps; }

EMSCRIPTEN_KEEPALIVE void veska_set_zoom(int zoom_x, int zoom_y) { zoom_settings = ZoomSettings{zoom_x, zoom_y}; }

// The Devices dialog: bit 0 speaker, 1 joysticks, 2 light pen, 3 tape unit.
EMSCRIPTEN_KEEPALIVE int veska_devices() {
    const DeviceSettings& devices = device_settings;
    return (devices.speaker ? 1 : 0) | (devices.joysticks ? 2 : 0) | (devices.light_pen ? 4 : 0) |
           (devices.tape_unit ? 8 : 0);
}
EMSCRIPTEN_KEEPALIVE void veska_set_devices(int flags) {
    DeviceSettings devices;
    devices.speaker = (flags & 1) != 0;
    devices.joysticks = (flags & 2) != 0;
    devices.light_pen = (flags & 4) != 0;
    devices.tape_unit = (flags & 8) != 0;
    session_set_devices(devices);
    web_deliver_messages(false);
}

// Text typed on the MO5 keyboard from frame `start` on (0: from the next
// frame), as veska-run's --type does: `length` bytes of UTF-8, NULs
// included. The characters the MO5 cannot type are skipped; their count is
// returned and the first of them kept for the page to tell.
EMSCRIPTEN_KEEPALIVE int veska_type(const char* text, int length, double start) {
    const std::string typed = typed_text_argument(std::string(text, static_cast<size_t>(std::max(length, 0))));
    const uint64_t now = session_frames();
    const uint64_t from = start > 0 ? static_cast<uint64_t>(start) : now;
    typing_start(utf8_to_u32(typed), from > now ? from - now : 0);
    return static_cast<int>(text_typing.plan.skipped);
}
EMSCRIPTEN_KEEPALIVE int veska_typing_first_skipped() { return static_cast<int>(text_typing.plan.first_skipped); }
EMSCRIPTEN_KEEPALIVE int veska_typing_active() { return text_typing.active ? 1 : 0; }

// The text that starts the first program of the K7 file at `path` on the
// ROM in place (empty: none); valid until the next call.
EMSCRIPTEN_KEEPALIVE const char* veska_tape_start_command(const char* path) {
    static std::string command;
    command.clear();
    std::FILE* file = std::fopen(path, "rb");
    if (file == nullptr) return command.c_str();
    std::vector<uint8_t> bytes;
    uint8_t chunk[4096];
    size_t count = 0;
    while ((count = std::fread(chunk, 1, sizeof chunk, file)) > 0 && bytes.size() < (1u << 24)) {
        bytes.insert(bytes.end(), chunk, chunk + count);
    }
    std::fclose(file);
    command = tape_start_command(bytes, free_rom_in());
    return command.c_str();
}

// A key of the on-screen keyboard: the MO5 key itself, held at least its
// minimum as any key. A key of the visitor's stops the text being typed.
EMSCRIPTEN_KEEPALIVE void veska_mo5_key(int mo5_key, int down) {
    if (mo5_key < 0 || mo5_key >= MO5_KEY_COUNT) return;
    if (down != 0 && text_typing.active) {
        typing_stop();
        return;
    }
    session_mo5_key(static_cast<uint8_t>(mo5_key), down != 0);
}

// Options > "Keys by character" and Cycle timing as the page's remembered
// settings give them; and the first visit's choice of Keys by character
// from the character the PC's Q place types (0: unknown) or the language.
EMSCRIPTEN_KEEPALIVE void veska_set_keys_by_character(int on) {
    if (input_settings.keys_by_character != (on != 0)) session_command(Command::KEYS_BY_CHARACTER);
    page_command_done();
}
EMSCRIPTEN_KEEPALIVE int veska_keys_by_character_at_first_start(int key_q_types, const char* language) {
    return keys_by_character_at_first_start(static_cast<char32_t>(key_q_types), language) ? 1 : 0;
}
EMSCRIPTEN_KEEPALIVE void veska_set_cycle_timing(int on) {
    if (timing_settings.cycle_timing != (on != 0)) session_command(Command::CYCLE_TIMING);
    page_command_done();
}

// Frames stop once `frame` frames have run (0: never), for a picture of an
// exact frame.
EMSCRIPTEN_KEEPALIVE void veska_stop_at(double frame) { web_pacing.stop_at_frame = static_cast<uint64_t>(frame); }
EMSCRIPTEN_KEEPALIVE double veska_frames_run() { return static_cast<double>(session_frames()); }
EMSCRIPTEN_KEEPALIVE double veska_pictures_drawn() { return static_cast<double>(web_pacing.pictures_drawn); }
EMSCRIPTEN_KEEPALIVE double veska_busy_ms() { return web_pacing.frame_busy_ms; }

// The page has closed a message's dialog.
EMSCRIPTEN_KEEPALIVE void veska_message_answered(int from_frame) {
    if (from_frame != 0) session_frame_message_answered(page_now_ms());
}
EMSCRIPTEN_KEEPALIVE int veska_paused() { return session_paused() ? 1 : 0; }

// How many MO5 keys are down now (the page's tests look at it).
EMSCRIPTEN_KEEPALIVE int veska_keys_down() {
    int down = 0;
    for (uint8_t key : key_state.keys) down += key != 0 ? 1 : 0;
    return down;
}

// The canvas lost the keyboard to the page's menu or a dialog.
EMSCRIPTEN_KEEPALIVE void veska_release_keys() { session_release_keys(); }

// The picture now, whatever the display rate (a dialog closed, a zoom).
EMSCRIPTEN_KEEPALIVE void veska_redraw() { draw_picture(true); }

}  // extern "C"

int main() { return 0; }

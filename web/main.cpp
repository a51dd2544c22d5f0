// The web page's program: the start-up in the desktop's order (program
// directory, framebuffer, sound, ROM image, hard reset, pacing), and the
// operations that the page's menu, dialogs and files call. Every one of
// them runs between frames on the page's main thread and returns at once.
#include <emscripten/emscripten.h>

#include <cstdio>
#include <string>
#include <utility>
#include <sys/stat.h>

#include "devices.h"
#include "driver.h"
#include "machine.h"
#include "reports.h"
#include "state.h"
#include "web.h"

namespace veska {

namespace {

uint32_t framebuffer_storage[FRAMEBUFFER_WIDTH * FRAMEBUFFER_HEIGHT];

// The page's one window, so that a fatal message has a window to close.
struct WebWindow {
    int unused = 0;
};
WebWindow page_window;

bool write_free_rom() {
    std::FILE* file = std::fopen(WEB_ROM_PATH, "wb");
    if (file == nullptr) return false;
    const size_t written = std::fwrite(FREE_ROM_IMAGE, 1, FREE_ROM_IMAGE_BYTES, file);
    return std::fclose(file) == 0 && written == FREE_ROM_IMAGE_BYTES;
}

// A ROM image of another size is used as it is, with a warning.
void warn_about_rom_size() {
    if (rom_image_file.bytes == ROM_IMAGE_BYTES || rom_image_file.path.empty()) return;
    MessageBoxRequest request;
    request.owner = main_window;
    request.caption = "Warning";
    request.text = "The ROM image veska.sys has " + std::to_string(rom_image_file.bytes) + " bytes, not " +
                   std::to_string(ROM_IMAGE_BYTES);
    request.detail = rom_image_file.path;
    report_message(std::move(request), MessageSeverity::WARNING);
}

}  // namespace

}  // namespace veska

using namespace veska;

extern "C" {

// Starts the machine. The page has put the user's veska.sys in place when it
// keeps one (`user_rom`); otherwise the free ROM is written there first.
EMSCRIPTEN_KEEPALIVE void veska_start(int user_rom) {
    main_window = reinterpret_cast<PlatformWindow*>(&page_window);
    mkdir(WEB_PROGRAM_DIRECTORY, 0777);
    program_directory = WEB_PROGRAM_DIRECTORY;
    framebuffer.pixels = framebuffer_storage;
    audio_clear_buffers();
    speaker_coupling_reset();
    if (user_rom == 0) write_free_rom();
    rom_image_override = WEB_ROM_PATH;
    start_machine();
    warn_about_rom_size();
    set_speed(speed_settings.speed_percent, speed_settings.display_fps);
    update_tape_menu(device_settings.tape_unit);
    web_deliver_reports(false);
    input_start();
    pacing_start();
}

// The user gave a ROM image, or forgot theirs: the machine starts afresh on
// the image now in place, as at start-up.
EMSCRIPTEN_KEEPALIVE void veska_change_rom(int user_rom) {
    if (user_rom == 0) write_free_rom();
    web_resume();
    if (cartridge_slot.loaded) {
        unload_cartridge();  // brings the ROM image back
    } else {
        load_rom_image();
    }
    warn_about_rom_size();
    hard_reset();
    web_pacing.picture_dirty = true;
    web_deliver_reports(false);
}

// The menu's commands that need no file; any command ends a pause.
EMSCRIPTEN_KEEPALIVE int veska_command(int id) {
    web_resume();
    switch (id) {
    case MENU_REWIND_K7: tape_rewind(); break;
    case MENU_K7_END: tape_seek_end(); break;
    case MENU_CLOSE_K7: tape_close(); break;
    case MENU_UNLOAD_CARTRIDGE: unload_cartridge(); break;
    case MENU_INIT_PROGRAM: init_program(); break;
    case MENU_HARD_RESET: hard_reset(); break;
    case MENU_CYCLE_TIMING:
        // From the next frame on: run_frame reads the choice when a frame starts.
        timing_settings.cycle_timing = !timing_settings.cycle_timing;
        return timing_settings.cycle_timing ? 1 : 0;
    default: break;
    }
    web_pacing.picture_dirty = true;
    web_deliver_reports(false);
    return 0;
}

// "&Open k7" once the page's dialog has a file in place: write-protected or
// not as its read-only box says. `create`: a new empty tape.
EMSCRIPTEN_KEEPALIVE int veska_open_k7(const char* path, int read_only, int create) {
    web_resume();
    const bool inserted = tape_insert(path, read_only != 0, create != 0);
    update_tape_menu(device_settings.tape_unit);
    web_deliver_reports(false);
    return inserted ? 1 : 0;
}

// The K7 file in the drive (empty when none) and whether it can be written.
EMSCRIPTEN_KEEPALIVE const char* veska_k7_path() { return tape_drive.path.c_str(); }
EMSCRIPTEN_KEEPALIVE int veska_k7_writable() {
    return host_file_is_open(tape_drive.file) && !tape_drive.write_protected ? 1 : 0;
}

// "&Load cartridge" with the file in place; a loaded cartridge is replaced,
// as by a drop on the desktop's window.
EMSCRIPTEN_KEEPALIVE int veska_load_cartridge(const char* path) {
    web_resume();
    if (cartridge_slot.loaded) {
        HostFile probe;
        if (host_file_open_read(probe, path)) {
            host_file_close(probe);
            unload_cartridge();
        }
    }
    const bool loaded = load_cartridge_file(path);
    web_pacing.picture_dirty = true;
    web_deliver_reports(false);
    return loaded ? 1 : 0;
}

// Tools > "Save state..." into `path`, for the page to offer as a download.
EMSCRIPTEN_KEEPALIVE int veska_save_state(const char* path) {
    web_resume();
    std::string reason;
    const bool saved = state_save_file(path, reason);
    if (!saved) report_state_error(reason);
    web_deliver_reports(false);
    return saved ? 1 : 0;
}

EMSCRIPTEN_KEEPALIVE int veska_load_state(const char* path) {
    web_resume();
    std::string reason;
    const bool loaded = state_load_file(path, reason);
    if (!loaded) report_state_error(reason);
    update_tape_menu(device_settings.tape_unit);
    web_pacing.picture_dirty = true;
    web_deliver_reports(false);
    return loaded ? 1 : 0;
}

// A file that the page does not read, being larger than any state file
// (STATE_FILE_MAX_BYTES), refused as the loader refuses one on disk.
EMSCRIPTEN_KEEPALIVE void veska_refuse_large_state(const char* path, double bytes) {
    web_resume();
    report_state_error(std::string(path) + ": too large for a state file (" +
                       std::to_string(static_cast<uint64_t>(bytes)) + " bytes)");
    web_deliver_reports(false);
}
EMSCRIPTEN_KEEPALIVE uint32_t veska_state_file_max_bytes() { return STATE_FILE_MAX_BYTES; }

// The Speed dialog's values, checked by the page as the desktop's dialog
// checks them.
EMSCRIPTEN_KEEPALIVE void veska_set_speed(uint32_t speed_percent, uint32_t display_fps) {
    set_speed(speed_percent, display_fps);
}
EMSCRIPTEN_KEEPALIVE uint32_t veska_speed_percent() { return speed_settings.speed_percent; }
EMSCRIPTEN_KEEPALIVE uint32_t veska_display_fps() { return speed_settings.display_fps; }

EMSCRIPTEN_KEEPALIVE void veska_set_zoom(int zoom_x, int zoom_y) {
    set_zoom(zoom_x, zoom_y);
}

// The Devices dialog: bit 0 speaker, 1 joysticks, 2 light pen, 3 tape unit.
EMSCRIPTEN_KEEPALIVE int veska_devices() {
    const DeviceSettings& devices = device_settings;
    return (devices.speaker ? 1 : 0) | (devices.joysticks ? 2 : 0) | (devices.light_pen ? 4 : 0) |
           (devices.tape_unit ? 8 : 0);
}
EMSCRIPTEN_KEEPALIVE void veska_set_devices(int flags) {
    const bool speaker_was = device_settings.speaker;
    device_settings.speaker = (flags & 1) != 0;
    device_settings.joysticks = (flags & 2) != 0;
    device_settings.light_pen = (flags & 4) != 0;
    device_settings.tape_unit = (flags & 8) != 0;
    if (device_settings.speaker != speaker_was) web_pacing.speaker_changed = true;
    update_tape_menu(device_settings.tape_unit);
    web_deliver_reports(false);
}

// Text typed on the MO5 keyboard from frame `start` on (0: from the next
// frame); false when a character has no key, with nothing scheduled.
EMSCRIPTEN_KEEPALIVE int veska_type(const char* text, double start) {
    WebPacing& pacing = web_pacing;
    const uint64_t from = start > 0 ? static_cast<uint64_t>(start) : pacing.frames_run;
    std::vector<ScheduledKey> keys;
    std::string error;
    if (!schedule_text(text, from, TYPE_HOLD_FRAMES, keys, error)) {
        std::fprintf(stderr, "type: %s\n", error.c_str());
        return 0;
    }
    // Keys still to come from an earlier text stay in front.
    pacing.typing.erase(pacing.typing.begin(),
                        pacing.typing.begin() + static_cast<std::ptrdiff_t>(pacing.next_typed));
    pacing.next_typed = 0;
    pacing.typing.insert(pacing.typing.end(), keys.begin(), keys.end());
    return 1;
}

// Frames stop once `frame` frames have run (0: never), for a picture of an
// exact frame.
EMSCRIPTEN_KEEPALIVE void veska_stop_at(double frame) { web_pacing.stop_at_frame = static_cast<uint64_t>(frame); }
EMSCRIPTEN_KEEPALIVE double veska_frames_run() { return static_cast<double>(web_pacing.frames_run); }
EMSCRIPTEN_KEEPALIVE double veska_pictures_drawn() { return static_cast<double>(web_pacing.pictures_drawn); }
EMSCRIPTEN_KEEPALIVE double veska_busy_ms() { return web_pacing.frame_busy_ms; }

// The page has closed a message's dialog.
EMSCRIPTEN_KEEPALIVE void veska_message_answered(int from_frame) { web_message_answered(from_frame != 0); }
EMSCRIPTEN_KEEPALIVE int veska_paused() { return web_messages.paused ? 1 : 0; }

// How many MO5 keys are down now (the page's tests look at it).
EMSCRIPTEN_KEEPALIVE int veska_keys_down() {
    int down = 0;
    for (uint8_t key : key_state.keys) down += key != 0 ? 1 : 0;
    return down;
}

// The canvas lost the keyboard to the page's menu or a dialog.
EMSCRIPTEN_KEEPALIVE void veska_release_keys() { release_held_keys(); }

// The picture now, whatever the display rate (a dialog closed, a zoom).
EMSCRIPTEN_KEEPALIVE void veska_redraw() { draw_picture(); }

}  // extern "C"

int main() { return 0; }

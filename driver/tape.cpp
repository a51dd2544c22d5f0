// The MO5 cassette recorder as a K7 file: raw bytes with no header, read and
// written one at a time at the file position by the three hooked ROM
// routines (read a bit, read a byte, write a byte).
#include <filesystem>

#include "cpu.h"
#include "driver.h"
#include "machine.h"

TapeDrive tape_drive;

namespace {

void tape_message(const char* text, MessageIcon icon = MessageIcon::NONE) {
    MessageBoxRequest message;
    message.text = text;
    message.caption = "VESKA error";
    message.icon = icon;
    platform_message_box(message);
}

bool tape_file_open() { return host_file_is_open(tape_drive.file); }

}  // namespace

void update_tape_menu(bool tape_unit_connected) {
    bool open = tape_file_open();
    platform_enable_menu_item(MENU_OPEN_K7, tape_unit_connected && !open);
    platform_enable_menu_item(MENU_REWIND_K7, tape_unit_connected && open);
    platform_enable_menu_item(MENU_K7_END, tape_unit_connected && open);
    platform_enable_menu_item(MENU_CLOSE_K7, tape_unit_connected && open);
}

void tape_open() {
    OpenFileRequest request;
    request.owner = main_window;
    request.filters = {{"K7 Files (*.k7)", "*.k7"}, {"All Files (*.*)", "*.*"}};
    request.initial_directory = program_directory;
    request.default_extension = "k7";
    request.show_read_only = true;
    request.read_only_checked = true;
    request.create_prompt = true;
    OpenFileResult choice = platform_open_file_dialog(request);
    if (!choice.accepted) return;

    tape_drive.write_protected = choice.read_only;
    // Opened for writing even when write-protected: the protection is ours,
    // checked by tape_write_byte. The lock keeps other programs out.
    if (!host_file_open_exclusive(tape_drive.file, choice.path)) {
        tape_drive.path.clear();
        tape_message("K7 file open error", MessageIcon::EXCLAMATION);
        return;
    }
    std::error_code ignored;
    tape_drive.path = std::filesystem::absolute(choice.path, ignored).string();
    update_tape_menu(true);
}

void tape_rewind() {
    if (tape_file_open()) host_file_seek_start(tape_drive.file);
}

void tape_seek_end() {
    if (tape_file_open()) host_file_seek_end(tape_drive.file);
}

void tape_close() {
    host_file_close(tape_drive.file);
    tape_drive.path.clear();
    update_tape_menu(true);
}

int tape_read_byte() {
    if (!device_settings.tape_unit) return 0;
    if (!tape_file_open()) return -1;
    uint8_t byte = 0;
    long count = host_file_read(tape_drive.file, &byte, 1);
    if (count < 0) {
        tape_close();
        tape_message("K7 file read error");
        return -2;
    }
    return count == 0 ? 0 : byte;  // past the end: zero bytes for ever
}

bool tape_write_byte(uint8_t value) {
    if (!device_settings.tape_unit) {
        tape_message("K7 drive not selected");
        return false;
    }
    if (tape_drive.write_protected) {
        tape_message("K7 is write protected");
        return false;
    }
    if (!tape_file_open()) {
        tape_message("K7 not opened");
        return false;
    }
    if (!host_file_write(tape_drive.file, &value, 1)) {
        tape_close();
        tape_message("K7 file write error");
        return false;
    }
    return true;
}

// The ROM builds the byte in transit at 0x2045, shifting in one bit per call,
// most significant first; A is 0xFF for a 1 and 0x00 for a 0.
void hook_tape_read_bit() {
    uint8_t building = static_cast<uint8_t>(machine_memory.main[TAPE_BYTE_ADDRESS] << 1);
    if (tape_drive.bit_mask == 0) {
        tape_drive.bit_mask = 0x80;
        int next = tape_read_byte();
        if (next < 0) return;
        tape_drive.current_byte = static_cast<uint8_t>(next);
    }
    if (tape_drive.current_byte & tape_drive.bit_mask) {
        set_a(0xFF);
        building |= 0x01;
    } else {
        set_a(0x00);
    }
    machine_memory.main[TAPE_BYTE_ADDRESS] = building;
    tape_drive.bit_mask >>= 1;
}

void hook_tape_read_byte() {
    int next = tape_read_byte();
    if (next < 0) return;
    tape_drive.bit_mask = 0;
    tape_drive.current_byte = static_cast<uint8_t>(next);
    machine_memory.main[TAPE_BYTE_ADDRESS] = static_cast<uint8_t>(next);
    set_a(static_cast<uint8_t>(next));
}

void hook_tape_write_byte() {
    if (tape_write_byte(reg_a())) machine_memory.main[TAPE_BYTE_ADDRESS] = 0;
}

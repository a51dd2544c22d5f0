// MO5 cartridges: up to 16 KiB of ROM at 0xB000-0xEFFF, seen through the
// bank window whenever main memory is selected.
#include "cpu.h"
#include "host_file.h"
#include "machine.h"

CartridgeSlot cartridge_slot;

void load_cartridge() {
    OpenFileRequest request;
    request.owner = main_window;
    request.filters = {{"Cartridge Files (*.rom)", "*.rom"}, {"All Files (*.*)", "*.*"}};
    request.initial_directory = program_directory;
    request.default_extension = "rom";
    request.show_read_only = false;
    OpenFileResult choice = platform_open_file_dialog(request);
    if (!choice.accepted) return;

    HostFile file;
    if (!host_file_open_read(file, choice.path)) {
        MessageBoxRequest message;
        message.text = "Cartridge file opening error";
        message.caption = "VESKA error";
        message.icon = MessageIcon::EXCLAMATION;
        platform_message_box(message);
        return;
    }
    cartridge_slot.loaded = true;
    platform_enable_menu_item(MENU_LOAD_CARTRIDGE, false);
    platform_enable_menu_item(MENU_UNLOAD_CARTRIDGE, true);
    // A shorter file leaves the rest of the window as it was.
    host_file_read(file, machine_memory.main + 0xB000, CARTRIDGE_BYTES);
    host_file_close(file);
    cpu_reset();
}

void unload_cartridge() {
    load_rom_image();
    hard_reset();
    cartridge_slot.loaded = false;
    platform_enable_menu_item(MENU_LOAD_CARTRIDGE, true);
    platform_enable_menu_item(MENU_UNLOAD_CARTRIDGE, false);
}

// MO5 cartridges: up to 16 KiB of ROM at 0xB000-0xEFFF, seen through the
// bank window whenever main memory is selected.
#include "cpu.h"
#include "host_file.h"
#include "machine.h"

namespace veska {

CartridgeSlot cartridge_slot;

bool load_cartridge_file(const std::string& path) {
    HostFile file;
    if (!host_file_open_read(file, path)) {
        MessageBoxRequest message;
        message.text = "Cartridge file opening error";
        message.caption = "VESKA error";
        message.icon = MessageIcon::EXCLAMATION;
        message.detail = path + ": " + host_file_error_text(file.error);
        platform_message_box(message);
        return false;
    }
    cartridge_slot.loaded = true;
    cartridge_slot.file_bytes = file.size;
    platform_enable_menu_item(MENU_LOAD_CARTRIDGE, false);
    platform_enable_menu_item(MENU_UNLOAD_CARTRIDGE, true);
    // A shorter file leaves the rest of the window as it was.
    host_file_read(file, machine_memory.main + 0xB000, CARTRIDGE_BYTES);
    host_file_close(file);
    cpu_reset();
    return true;
}

void unload_cartridge() {
    load_rom_image();
    hard_reset();
    cartridge_slot.loaded = false;
    platform_enable_menu_item(MENU_LOAD_CARTRIDGE, true);
    platform_enable_menu_item(MENU_UNLOAD_CARTRIDGE, false);
}

}  // namespace veska

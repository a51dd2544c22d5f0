// MO5 memory map: the two video planes at 0x0000-0x1FFF, RAM to 0x9FFF, the
// I/O page 0xA000-0xAFFF, the 16 KiB bank window 0xB000-0xEFFF and the
// monitor ROM 0xF000-0xFFFF. Also loads the system ROM image.
#include <cstring>

#include "devices.h"
#include "host_file.h"
#include "machine.h"

namespace veska {

MachineMemory machine_memory{};
std::string rom_image_override;
RomImageFile rom_image_file;

namespace {

uint8_t* selected_video_plane() {
    return machine_memory.video_plane == VideoPlane::PIXEL ? machine_memory.main
                                                           : machine_memory.colour_plane;
}

uint8_t* selected_bank() {
    return machine_memory.banks[static_cast<int>(machine_memory.window_source) - 1];
}

}  // namespace

// Ordered for the common cases: code and data in ROM, the bank window and
// RAM need two or three comparisons.
uint8_t bus_read8(uint16_t address) {
    if (address >= 0xB000) {
        if (address >= 0xF000 || machine_memory.window_source == WindowSource::MAIN) {
            return machine_memory.main[address];
        }
        return selected_bank()[address - 0xB000];
    }
    if (address >= 0x2000) {
        if (address < 0xA000) return machine_memory.main[address];
        return io_read(address);
    }
    return selected_video_plane()[address];
}

uint16_t bus_read16(uint16_t address) {
    uint8_t high = bus_read8(address);
    uint8_t low = bus_read8(static_cast<uint16_t>(address + 1));
    return static_cast<uint16_t>(high << 8 | low);
}

void bus_write8(uint16_t address, uint8_t value) {
    if (address >= 0x2000 && address < 0xA000) {
        machine_memory.main[address] = value;
    } else if (address < 0x2000) {
        selected_video_plane()[address] = value;
        render_cell(address);
    } else if (address < 0xB000) {
        io_write(address, value);
    } else if (address < 0xF000) {
        // Bank register bits 2 and 3 both set: the window's bank is writable.
        if ((machine_memory.main[BANK_REGISTER] & 0x0C) == 0x0C) {
            machine_memory.banks[machine_memory.main[BANK_REGISTER] & 3][address - 0xB000] = value;
        }
    }
    // 0xF000-0xFFFF is ROM: writes are dropped.
}

void bus_write16(uint16_t address, uint16_t value) {
    bus_write8(address, static_cast<uint8_t>(value >> 8));
    bus_write8(static_cast<uint16_t>(address + 1), static_cast<uint8_t>(value));
}

bool load_rom_file(const std::string& path) {
    HostFile file;
    rom_image_file = RomImageFile{path, 0, 0};
    if (!host_file_open_read(file, path)) {
        rom_image_file.error = file.error;
        return false;
    }
    rom_image_file.bytes = file.size;
    // Up to 16 KiB at 0xC000; a shorter file leaves the rest as it was.
    host_file_read(file, machine_memory.main + 0xC000, ROM_IMAGE_BYTES);
    host_file_close(file);
    return true;
}

void load_rom_image() {
    std::memset(machine_memory.main + 0xB000, 0, 0x1000);
    std::string path = rom_image_path();
    if (!load_rom_file(path)) {
        show_fatal_message(main_window, "Cannot find veska.sys file",
                           path + ": " + host_file_error_text(rom_image_file.error));
    }
}

}  // namespace veska

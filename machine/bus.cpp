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

// The 4 KiB pages that bus_read8 reads straight from main, one bit each:
// RAM 0x2000-0x9FFF and the monitor ROM 0xF000-0xFFFF always, the bank
// window 0xB000-0xEFFF while it shows main memory.
// A table by window source: one load on every read instead of a test and
// its arithmetic.
constexpr uint32_t RAM_AND_ROM_PAGES = 0x83FC;
constexpr uint32_t WINDOW_PAGES = 0x7800;
constexpr uint32_t DIRECT_READ_PAGES[] = {
    RAM_AND_ROM_PAGES | WINDOW_PAGES,  // MAIN
    RAM_AND_ROM_PAGES,                 // BANK_0
    RAM_AND_ROM_PAGES,                 // BANK_1
    RAM_AND_ROM_PAGES,                 // BANK_2
    RAM_AND_ROM_PAGES,                 // BANK_3
};
static_assert(static_cast<int>(WindowSource::MAIN) == 0 && static_cast<int>(WindowSource::BANK_3) == 4);
uint32_t direct_read_pages() { return DIRECT_READ_PAGES[static_cast<int>(machine_memory.window_source)]; }

// RAM, 0x2000-0x9FFF: one comparison.
constexpr bool in_ram(uint16_t address) { return static_cast<uint16_t>(address - 0x2000) < 0x8000; }

// The reads that bus_read8 does not serve itself: video memory, the I/O
// page and the bank window while it shows an extension bank.
[[gnu::noinline]] uint8_t read_other(uint16_t address) {
    if (address < 0x2000) return selected_video_plane()[address];
    if (address < 0xB000) return io_read(address);
    if (machine_memory.window_source == WindowSource::MAIN) return machine_memory.main[address];
    return selected_bank()[address - 0xB000];
}

// The writes that bus_write8 does not make itself: video memory (with the
// redraw of its cell), the I/O page, the bank window and the ROM.
[[gnu::noinline]] void write_other(uint16_t address, uint8_t value) {
    if (address < 0x2000) {
        // Stored in the selected plane; the cell is redrawn from both.
        if (machine_memory.video_plane == VideoPlane::PIXEL) {
            machine_memory.main[address] = value;
            draw_cell(address, value, machine_memory.colour_plane[address]);
        } else {
            machine_memory.colour_plane[address] = value;
            draw_cell(address, machine_memory.main[address], value);
        }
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

}  // namespace

// The bus operations are small, so that the processor's instruction step
// compiles them into each of its cases: RAM, the monitor ROM and the bank
// window showing main memory (code and data, nearly every access) are read
// here with one test, and RAM written here with one comparison; everything
// else is decoded out of line.
uint8_t bus_read8(uint16_t address) {
    if ((direct_read_pages() >> (address >> 12)) & 1) return machine_memory.main[address];
    return read_other(address);
}

uint16_t bus_read16(uint16_t address) {
    uint8_t high = bus_read8(address);
    uint8_t low = bus_read8(static_cast<uint16_t>(address + 1));
    return static_cast<uint16_t>(high << 8 | low);
}

void bus_write8(uint16_t address, uint8_t value) {
    if (in_ram(address)) {
        machine_memory.main[address] = value;
    } else {
        write_other(address, value);
    }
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

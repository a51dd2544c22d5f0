// State files: the machine written out as a small versioned binary file and
// read back. Loading decodes and checks the whole file into a record of its
// own first; the machine is replaced only once every check has passed.
#include "state.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <zlib.h>

#include "cpu.h"
#include "driver.h"
#include "machine.h"
#include "version.h"
#include "whole_file.h"


namespace veska {

namespace {

constexpr size_t VERSION_TEXT_BYTES = 16;
constexpr size_t HEADER_BYTES = 8 + 4 + VERSION_TEXT_BYTES + 4;
constexpr size_t CRC_BYTES = 4;

// The off-screen cells 8000-8191 draw into the bottom border; what they
// left there is kept as colour numbers, 8 pixels a cell.
constexpr uint16_t BORDER_CELL_FIRST = 8000;
constexpr size_t BORDER_CELL_COUNT = VIDEO_PLANE_BYTES - BORDER_CELL_FIRST;
constexpr size_t BORDER_CELL_PIXELS = BORDER_CELL_COUNT * 8;

// The sections of format version 1, in their order in the file.
enum SectionIndex { CPU_SECTION, PEN_SECTION, CART_SECTION, TAPE_SECTION, VIDEO_SECTION, FRAME_SECTION,
                    MEMORY_SECTION, SECTION_COUNT };
struct SectionInfo {
    char tag[5];
    size_t length;  // fixed length; the cassette's adds its path
};
constexpr SectionInfo SECTIONS[SECTION_COUNT] = {
    {"CPU ", 22},
    {"PEN ", 8},
    {"CART", 1},
    {"TAPE", 16},
    {"VIDE", 1 + BORDER_CELL_PIXELS},
    {"FRAM", 4 + 4 + 1 + AUDIO_BUFFER_BYTES},
    {"MEM ", 2 + 0x10000 + 4 * BANK_BYTES + VIDEO_PLANE_BYTES},
};

// Everything a state holds, decoded and checked.
struct SavedMachine {
    uint16_t dp_word, x, y, u, s, ea, d, pc, dummy;
    uint8_t cc, hidden_a, hidden_cc, hidden_dp;
    uint32_t mouse_x, mouse_y;
    bool cartridge_loaded;
    bool tape_open, write_protected;
    uint8_t bit_mask, current_byte;
    uint64_t tape_position;
    std::string tape_path;
    uint8_t border_colour;
    uint8_t border_cells[BORDER_CELL_PIXELS];
    int32_t frame_instruction_count, write_index;
    uint8_t level;
    uint8_t samples[AUDIO_BUFFER_BYTES];
    MachineMemory memory;
};

// Little-endian fixed-width writing.
struct Writer {
    std::vector<uint8_t>& out;
    void u8(uint8_t v) { out.push_back(v); }
    void u16(uint16_t v) { u8(static_cast<uint8_t>(v)), u8(static_cast<uint8_t>(v >> 8)); }
    void u32(uint32_t v) { u16(static_cast<uint16_t>(v)), u16(static_cast<uint16_t>(v >> 16)); }
    void u64(uint64_t v) { u32(static_cast<uint32_t>(v)), u32(static_cast<uint32_t>(v >> 32)); }
    void bytes(const void* data, size_t size) {
        const auto* p = static_cast<const uint8_t*>(data);
        out.insert(out.end(), p, p + size);
    }
};

// Reading within a range whose length has been checked; reads past it give
// zeros and clear `ok`.
struct Reader {
    const uint8_t* data;
    size_t size;
    size_t at = 0;
    bool ok = true;
    uint8_t u8() {
        if (at >= size) {
            ok = false;
            return 0;
        }
        return data[at++];
    }
    uint16_t u16() { return static_cast<uint16_t>(u8() | u8() << 8); }
    uint32_t u32() { return u16() | static_cast<uint32_t>(u16()) << 16; }
    uint64_t u64() { return u32() | static_cast<uint64_t>(u32()) << 32; }
    void bytes(void* out, size_t count) {
        if (size - at < count || at > size) {
            ok = false;
            std::memset(out, 0, count);
            return;
        }
        std::memcpy(out, data + at, count);
        at += count;
    }
};

uint32_t read_le32(const uint8_t* p) {
    return static_cast<uint32_t>(p[0] | p[1] << 8 | p[2] << 16) | static_cast<uint32_t>(p[3]) << 24;
}

uint32_t crc_of(const uint8_t* data, size_t size) {
    return static_cast<uint32_t>(crc32(crc32(0L, Z_NULL, 0), data, static_cast<uInt>(size)));
}

uint8_t colour_number(uint32_t value) {
    for (uint8_t i = 0; i < 16; ++i)
        if (palette.colours[i] == value) return i;
    return 0;
}

size_t border_cell_pixel(size_t cell_pixel) {
    size_t offset = BORDER_CELL_FIRST + cell_pixel / 8;
    return (8 + offset / 40) * FRAMEBUFFER_WIDTH + 8 + 8 * (offset % 40) + cell_pixel % 8;
}

// --- Writing -------------------------------------------------------------

void begin_section(Writer& w, SectionIndex index, size_t& length_at) {
    w.bytes(SECTIONS[index].tag, 4);
    length_at = w.out.size();
    w.u32(0);
}

void end_section(Writer& w, size_t length_at) {
    uint32_t length = static_cast<uint32_t>(w.out.size() - length_at - 4);
    for (int i = 0; i < 4; ++i) w.out[length_at + static_cast<size_t>(i)] = static_cast<uint8_t>(length >> (8 * i));
}

void write_sections(Writer& w) {
    size_t at = 0;
    begin_section(w, CPU_SECTION, at);
    for (uint16_t v : {cpu.dp_word, cpu.X, cpu.Y, cpu.U, cpu.S, cpu.ea, cpu.D}) w.u16(v);
    w.u8(cpu.CC);
    w.u16(cpu.PC);
    w.u16(cpu.dummy);
    w.u8(cpu.hidden_a);
    w.u8(cpu.hidden_cc);
    w.u8(cpu.hidden_dp);
    end_section(w, at);

    begin_section(w, PEN_SECTION, at);
    w.u32(mouse_state.mouse_x);
    w.u32(mouse_state.mouse_y);
    end_section(w, at);

    begin_section(w, CART_SECTION, at);
    w.u8(cartridge_slot.loaded ? 1 : 0);
    end_section(w, at);

    begin_section(w, TAPE_SECTION, at);
    // A path too long to hold (beyond any the system accepts) is saved as no
    // cassette rather than cut into the name of some other file.
    const bool open = host_file_is_open(tape_drive.file) && !tape_drive.path.empty() &&
                      tape_drive.path.size() <= STATE_TAPE_PATH_MAX;
    int64_t position = open ? host_file_position(tape_drive.file) : 0;
    const std::string path = open ? tape_drive.path : std::string();
    w.u8(open ? 1 : 0);
    w.u8(tape_drive.write_protected ? 1 : 0);
    w.u8(tape_drive.bit_mask);
    w.u8(tape_drive.current_byte);
    w.u64(static_cast<uint64_t>(position < 0 ? 0 : position));
    w.u32(static_cast<uint32_t>(path.size()));
    w.bytes(path.data(), path.size());
    end_section(w, at);

    begin_section(w, VIDEO_SECTION, at);
    const uint32_t* pixels = framebuffer.pixels;
    w.u8(pixels != nullptr ? colour_number(pixels[0]) : 0);
    for (size_t i = 0; i < BORDER_CELL_PIXELS; ++i) {
        w.u8(pixels != nullptr ? colour_number(pixels[border_cell_pixel(i)]) : 0);
    }
    end_section(w, at);

    begin_section(w, FRAME_SECTION, at);
    w.u32(static_cast<uint32_t>(frame_instruction_count));
    w.u32(static_cast<uint32_t>(audio_stream.write_index));
    w.u8(audio_stream.level);
    w.bytes(audio_stream.buffers[audio_stream.fill_buffer], AUDIO_BUFFER_BYTES);
    end_section(w, at);

    begin_section(w, MEMORY_SECTION, at);
    w.u8(static_cast<uint8_t>(machine_memory.video_plane));
    w.u8(static_cast<uint8_t>(machine_memory.window_source));
    w.bytes(machine_memory.main, sizeof machine_memory.main);
    w.bytes(machine_memory.banks, sizeof machine_memory.banks);
    w.bytes(machine_memory.colour_plane, sizeof machine_memory.colour_plane);
    end_section(w, at);
}

// --- Reading -------------------------------------------------------------

bool bad_value(const char* section, const char* field, std::string& reason) {
    reason = std::string("section '") + section + "': bad " + field;
    return false;
}

bool read_cpu(Reader& r, SavedMachine& m) {
    m.dp_word = r.u16();
    m.x = r.u16();
    m.y = r.u16();
    m.u = r.u16();
    m.s = r.u16();
    m.ea = r.u16();
    m.d = r.u16();
    m.cc = r.u8();
    m.pc = r.u16();
    m.dummy = r.u16();
    m.hidden_a = r.u8();
    m.hidden_cc = r.u8();
    m.hidden_dp = r.u8();
    return true;  // every register value is a valid one
}

bool read_pen(Reader& r, SavedMachine& m, std::string& reason) {
    m.mouse_x = r.u32();
    m.mouse_y = r.u32();
    if (m.mouse_x > 0xFFFF || m.mouse_y > 0xFFFF) return bad_value("PEN ", "mouse position", reason);
    return true;
}

bool read_flag(Reader& r, bool& flag) {
    uint8_t v = r.u8();
    flag = v == 1;
    return v <= 1;
}

bool read_cart(Reader& r, SavedMachine& m, std::string& reason) {
    if (!read_flag(r, m.cartridge_loaded)) return bad_value("CART", "cartridge flag", reason);
    return true;
}

bool read_tape(Reader& r, size_t length, SavedMachine& m, std::string& reason) {
    if (!read_flag(r, m.tape_open)) return bad_value("TAPE", "open flag", reason);
    if (!read_flag(r, m.write_protected)) return bad_value("TAPE", "write protection flag", reason);
    m.bit_mask = r.u8();
    if (m.bit_mask & (m.bit_mask - 1)) return bad_value("TAPE", "bit mask", reason);
    m.current_byte = r.u8();
    m.tape_position = r.u64();
    uint32_t path_length = r.u32();
    if (path_length > STATE_TAPE_PATH_MAX || length != SECTIONS[TAPE_SECTION].length + path_length) {
        return bad_value("TAPE", "path length", reason);
    }
    m.tape_path.assign(reinterpret_cast<const char*>(r.data + r.at), path_length);
    r.at += path_length;
    if (m.tape_position > static_cast<uint64_t>(INT64_MAX)) return bad_value("TAPE", "position", reason);
    if (m.tape_open) {
        if (m.tape_path.empty() || m.tape_path[0] != '/' || m.tape_path.find('\0') != std::string::npos) {
            return bad_value("TAPE", "path", reason);
        }
    } else if (!m.tape_path.empty() || m.tape_position != 0) {
        return bad_value("TAPE", "closed cassette", reason);
    }
    return true;
}

bool read_video(Reader& r, SavedMachine& m, std::string& reason) {
    m.border_colour = r.u8();
    r.bytes(m.border_cells, sizeof m.border_cells);
    if (m.border_colour > 15) return bad_value("VIDE", "border colour", reason);
    for (uint8_t colour : m.border_cells)
        if (colour > 15) return bad_value("VIDE", "border pixel", reason);
    return true;
}

bool read_frame(Reader& r, SavedMachine& m, std::string& reason) {
    m.frame_instruction_count = static_cast<int32_t>(r.u32());
    m.write_index = static_cast<int32_t>(r.u32());
    m.level = r.u8();
    r.bytes(m.samples, sizeof m.samples);
    if (m.frame_instruction_count < 0) return bad_value("FRAM", "instruction count", reason);
    if (m.write_index < 0 || m.write_index > AUDIO_BUFFER_BYTES) return bad_value("FRAM", "sample index", reason);
    if (m.level != 0x00 && m.level != 0x80) return bad_value("FRAM", "speaker level", reason);
    return true;
}

bool read_memory(Reader& r, SavedMachine& m, std::string& reason) {
    uint8_t plane = r.u8();
    uint8_t source = r.u8();
    r.bytes(m.memory.main, sizeof m.memory.main);
    r.bytes(m.memory.banks, sizeof m.memory.banks);
    r.bytes(m.memory.colour_plane, sizeof m.memory.colour_plane);
    if (plane > static_cast<uint8_t>(VideoPlane::COLOUR)) return bad_value("MEM ", "video plane", reason);
    if (source > static_cast<uint8_t>(WindowSource::BANK_3)) return bad_value("MEM ", "bank window", reason);
    m.memory.video_plane = static_cast<VideoPlane>(plane);
    m.memory.window_source = static_cast<WindowSource>(source);
    // The bank register and the window must agree, as the bus keeps them.
    uint8_t bank = m.memory.main[BANK_REGISTER];
    uint8_t expected = (bank & 0x04) ? static_cast<uint8_t>(1 + (bank & 0x03)) : 0;
    if ((bank & 0xF0) != 0 || source != expected) return bad_value("MEM ", "bank register", reason);
    return true;
}

bool decode(const uint8_t* data, size_t size, SavedMachine& m, std::string& reason) {
    if (size == 0) {
        reason = "empty file";
        return false;
    }
    if (std::memcmp(data, STATE_MAGIC, std::min(size, sizeof STATE_MAGIC)) != 0) {
        reason = "not a VESKA state file";
        return false;
    }
    if (size < 12) {
        reason = "truncated";
        return false;
    }
    uint32_t version = read_le32(data + 8);
    if (version > STATE_FORMAT_VERSION) {
        reason = "format version " + std::to_string(version) + " is newer than this VESKA reads (" +
                 std::to_string(STATE_FORMAT_VERSION) + ")";
        return false;
    }
    if (version != STATE_FORMAT_VERSION) {
        reason = "unknown format version " + std::to_string(version);
        return false;
    }
    if (size < HEADER_BYTES) {
        reason = "truncated";
        return false;
    }
    // The VESKA version that wrote it: printable text, padded with zeros.
    const uint8_t* text = data + 12;
    size_t text_length = 0;
    while (text_length < VERSION_TEXT_BYTES && text[text_length] != 0) ++text_length;
    bool text_ok = text_length > 0;
    for (size_t i = 0; i < VERSION_TEXT_BYTES; ++i) {
        if (i < text_length ? (text[i] < 0x20 || text[i] > 0x7E) : text[i] != 0) text_ok = false;
    }
    if (!text_ok) {
        reason = "bad VESKA version field";
        return false;
    }

    // The sections' frame: each length must fit, and the CRC follow the last.
    uint32_t count = read_le32(data + 28);
    struct Found {
        size_t at;
        size_t length;
    };
    std::vector<Found> found;
    size_t at = HEADER_BYTES;
    for (uint32_t i = 0; i < count; ++i) {
        if (size - at < 8) {
            reason = "truncated";
            return false;
        }
        size_t length = read_le32(data + at + 4);
        if (size - at - 8 < length) {
            reason = "truncated";
            return false;
        }
        found.push_back({at, length});
        at += 8 + length;
    }
    if (size - at < CRC_BYTES) {
        reason = "truncated";
        return false;
    }
    if (size - at > CRC_BYTES) {
        reason = "bytes after the last section";
        return false;
    }
    if (crc_of(data, at) != read_le32(data + at)) {
        reason = "damaged (CRC-32 mismatch)";
        return false;
    }

    if (count != SECTION_COUNT) {
        reason = std::to_string(count) + " sections, " + std::to_string(SECTION_COUNT) + " expected";
        return false;
    }
    for (int i = 0; i < SECTION_COUNT; ++i) {
        const SectionInfo& info = SECTIONS[i];
        const uint8_t* tag = data + found[static_cast<size_t>(i)].at;
        size_t length = found[static_cast<size_t>(i)].length;
        if (std::memcmp(tag, info.tag, 4) != 0) {
            reason = "section " + std::to_string(i + 1) + " is '" + std::string(reinterpret_cast<const char*>(tag), 4) +
                     "', '" + info.tag + "' expected";
            return false;
        }
        bool length_ok = i == TAPE_SECTION ? length >= info.length && length <= info.length + STATE_TAPE_PATH_MAX
                                           : length == info.length;
        if (!length_ok) {
            reason = std::string("section '") + info.tag + "' has " + std::to_string(length) + " bytes, " +
                     std::to_string(info.length) + (i == TAPE_SECTION ? " and a path" : "") + " expected";
            return false;
        }
        Reader r{tag + 8, length};
        bool ok = false;
        switch (i) {
        case CPU_SECTION: ok = read_cpu(r, m); break;
        case PEN_SECTION: ok = read_pen(r, m, reason); break;
        case CART_SECTION: ok = read_cart(r, m, reason); break;
        case TAPE_SECTION: ok = read_tape(r, length, m, reason); break;
        case VIDEO_SECTION: ok = read_video(r, m, reason); break;
        case FRAME_SECTION: ok = read_frame(r, m, reason); break;
        case MEMORY_SECTION: ok = read_memory(r, m, reason); break;
        default: break;
        }
        if (!ok) return false;
        if (!r.ok || r.at != length) {
            reason = std::string("section '") + info.tag + "': bad length";
            return false;
        }
    }
    return true;
}

// --- Applying ------------------------------------------------------------

void tape_open_error() {
    MessageBoxRequest message;
    message.text = "K7 file open error";
    message.caption = "VESKA error";
    message.icon = MessageIcon::EXCLAMATION;
    platform_message_box(message);
}

void apply(const SavedMachine& m) {
    cpu.dp_word = m.dp_word;
    cpu.X = m.x;
    cpu.Y = m.y;
    cpu.U = m.u;
    cpu.S = m.s;
    cpu.ea = m.ea;
    cpu.D = m.d;
    cpu.CC = m.cc;
    cpu.PC = m.pc;
    cpu.dummy = m.dummy;
    cpu.hidden_a = m.hidden_a;
    cpu.hidden_cc = m.hidden_cc;
    cpu.hidden_dp = m.hidden_dp;

    machine_memory = m.memory;
    frame_instruction_count = m.frame_instruction_count;
    // The samples go into whichever buffer the sound device now has us fill.
    audio_stream.write_index = m.write_index;
    audio_stream.level = m.level;
    std::memcpy(audio_stream.buffers[audio_stream.fill_buffer], m.samples, AUDIO_BUFFER_BYTES);
    // Loaded, not made: not handed on to the sound device.
    sample_feed_restart();

    // Keys and the pen's button are the user's hands: all released.
    std::memset(key_state.keys, 0, sizeof key_state.keys);
    mouse_state.mouse_x = m.mouse_x;
    mouse_state.mouse_y = m.mouse_y;
    mouse_state.mouse_button = false;

    cartridge_slot.loaded = m.cartridge_loaded;
    platform_enable_menu_item(MENU_LOAD_CARTRIDGE, !m.cartridge_loaded);
    platform_enable_menu_item(MENU_UNLOAD_CARTRIDGE, m.cartridge_loaded);

    // The screen, redrawn from memory and the border as it showed.
    init_palette();
    fill_border(m.border_colour);
    for (uint16_t o = 0; o < BORDER_CELL_FIRST; ++o) render_cell(o);
    if (framebuffer.pixels != nullptr) {
        for (size_t i = 0; i < BORDER_CELL_PIXELS; ++i) {
            framebuffer.pixels[border_cell_pixel(i)] = palette.colours[m.border_cells[i]];
        }
    }

    // The cassette last, as its message may let frames run. The file named
    // may be anyone's: it is only ever reopened read-only and write-protected.
    host_file_close(tape_drive.file);
    tape_drive.path.clear();
    tape_drive.write_protected = true;
    tape_drive.bit_mask = m.bit_mask;
    tape_drive.current_byte = m.current_byte;
    bool tape_failed = false;
    if (m.tape_open) {
        if (host_file_open_existing_locked(tape_drive.file, m.tape_path) &&
            host_file_seek_to(tape_drive.file, static_cast<int64_t>(m.tape_position))) {
            tape_drive.path = m.tape_path;
        } else {
            host_file_close(tape_drive.file);
            tape_failed = true;
        }
    }
    update_tape_menu(device_settings.tape_unit);
    if (tape_failed) tape_open_error();
}

}  // namespace

std::vector<uint8_t> state_encode() {
    std::vector<uint8_t> out;
    out.reserve(SECTIONS[MEMORY_SECTION].length + SECTIONS[FRAME_SECTION].length + 4096);
    Writer w{out};
    w.bytes(STATE_MAGIC, sizeof STATE_MAGIC);
    w.u32(STATE_FORMAT_VERSION);
    char version[VERSION_TEXT_BYTES] = {};
    std::strncpy(version, VESKA_VERSION, VERSION_TEXT_BYTES - 1);
    w.bytes(version, VERSION_TEXT_BYTES);
    w.u32(SECTION_COUNT);
    write_sections(w);
    w.u32(crc_of(out.data(), out.size()));
    return out;
}

bool state_check(const uint8_t* data, size_t size, std::string& reason) {
    auto saved = std::make_unique<SavedMachine>();
    return decode(data, size, *saved, reason);
}

bool state_apply(const uint8_t* data, size_t size, std::string& reason) {
    auto saved = std::make_unique<SavedMachine>();
    if (!decode(data, size, *saved, reason)) return false;
    apply(*saved);
    return true;
}

bool state_save_file(const std::string& path, std::string& reason) {
    if (!write_file_replacing(path, state_encode(), reason)) {
        reason = path + ": " + reason;
        return false;
    }
    return true;
}

bool state_load_file(const std::string& path, std::string& reason) {
    std::vector<uint8_t> bytes;
    if (!read_whole_regular_file(path, STATE_FILE_MAX_BYTES, bytes, reason) ||
        !state_apply(bytes.data(), bytes.size(), reason)) {
        reason = path + ": " + reason;
        return false;
    }
    return true;
}

void report_state_error(const std::string& reason) {
    MessageBoxRequest message;
    message.text = "State file error: " + reason;
    message.caption = "VESKA error";
    message.icon = MessageIcon::EXCLAMATION;
    platform_message_box(message);
}

}  // namespace veska

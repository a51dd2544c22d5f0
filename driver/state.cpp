// State files: the machine written out as a small versioned binary file and
// read back. Each part of the machine describes its saved fields once, in a
// function that both writes and reads them (StateIo); loading decodes and
// checks the whole file into a record of its own first, and the machine is
// replaced only once every check has passed.
#include "state.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>
#include <set>
#include <utility>

#include "cpu.h"
#include "crc32.h"
#include "cycles.h"
#include "driver.h"
#include "machine.h"
#include "reports.h"
#include "version.h"
#include "whole_file.h"

namespace veska {

namespace {

constexpr size_t VERSION_TEXT_BYTES = 16;
constexpr size_t HEADER_BYTES = 8 + 4 + VERSION_TEXT_BYTES + 4;
constexpr size_t CRC_BYTES = 4;

// The cassette as a state holds it: the file by its path and place.
struct SavedTape {
    bool open = false;
    bool write_protected = true;
    uint8_t bit_mask = 0;
    uint8_t current_byte = 0;
    uint64_t position = 0;
    std::string path;  // absolute; empty when closed
};

// Everything a state holds, decoded and checked.
struct SavedMachine {
    CpuRegisters cpu;
    PenPoint pen;
    bool cartridge_loaded;
    SavedTape tape;
    VideoState video;
    int32_t frame_instruction_count;
    CycleFrames cycles;
    SpeakerCoupling speaker;
    bool has_speaker;  // version 1 files have none: the coupling stays as it is
    MachineMemory memory;
};

uint32_t read_le32(const uint8_t* p) {
    return static_cast<uint32_t>(p[0] | p[1] << 8 | p[2] << 16) | static_cast<uint32_t>(p[3]) << 24;
}

uint32_t crc_of(const uint8_t* data, size_t size) { return crc32_of(data, size); }

// One pass over saved fields: writing appends each little-endian, of fixed
// width; reading takes them back from a section's payload and checks the
// values that no machine can have. A read past the payload gives zeros and
// marks the section short.
class StateIo {
public:
    explicit StateIo(std::vector<uint8_t>& out) : out_(&out) {}
    StateIo(const uint8_t* data, size_t size, const char* tag) : data_(data), size_(size), tag_(tag) {}

    bool reading() const { return out_ == nullptr; }
    bool short_read() const { return short_; }
    size_t consumed() const { return at_; }
    bool failed() const { return !reason_.empty(); }
    const std::string& reason() const { return reason_; }

    void u8(uint8_t& v) { v = static_cast<uint8_t>(value(v, 1)); }
    void u16(uint16_t& v) { v = static_cast<uint16_t>(value(v, 2)); }
    void u32(uint32_t& v) { v = static_cast<uint32_t>(value(v, 4)); }
    void u64(uint64_t& v) { v = value(v, 8); }
    void i32(int32_t& v) { v = static_cast<int32_t>(static_cast<uint32_t>(value(static_cast<uint32_t>(v), 4))); }
    void i64(int64_t& v) { v = static_cast<int64_t>(value(static_cast<uint64_t>(v), 8)); }
    // An IEEE 754 double, by its bits.
    void f64(double& v) {
        uint64_t bits = 0;
        std::memcpy(&bits, &v, sizeof bits);
        bits = value(bits, 8);
        std::memcpy(&v, &bits, sizeof v);
    }
    // 0 or 1.
    void flag(bool& v, const char* field) {
        uint8_t byte = v ? 1 : 0;
        u8(byte);
        check(byte <= 1, field);
        v = byte == 1;
    }
    void bytes(uint8_t* data, size_t size) {
        if (!reading()) {
            out_->insert(out_->end(), data, data + size);
            return;
        }
        if (size_ - at_ < size) {
            short_ = true;
            std::memset(data, 0, size);
            at_ = size_;
            return;
        }
        std::memcpy(data, data_ + at_, size);
        at_ += size;
    }
    // A length, then the text; at most `max_length` bytes.
    void text(std::string& v, uint32_t max_length, const char* field) {
        uint32_t length = static_cast<uint32_t>(std::min<size_t>(v.size(), max_length));
        u32(length);
        if (!reading()) {
            out_->insert(out_->end(), v.begin(), v.begin() + static_cast<std::ptrdiff_t>(length));
            return;
        }
        if (!check(length <= max_length && size_ - at_ >= length, field)) return;
        v.assign(reinterpret_cast<const char*>(data_ + at_), length);
        at_ += length;
    }
    // Reading: refuses the file unless `good`, naming the first field that
    // failed. Once a check has failed (or the payload ran short) the values
    // read after it cannot be trusted, so every later check fails too: a
    // length after a bad field is never used to read.
    bool check(bool good, const char* field) {
        if (!reading()) return true;
        if (good && !failed() && !short_) return true;
        if (!good && !failed() && !short_) reason_ = std::string("section '") + tag_ + "': bad " + field;
        return false;
    }

private:
    uint64_t value(uint64_t v, int width) {
        if (!reading()) {
            for (int i = 0; i < width; ++i) out_->push_back(static_cast<uint8_t>(v >> (8 * i)));
            return v;
        }
        if (size_ - at_ < static_cast<size_t>(width)) {
            short_ = true;
            at_ = size_;
            return 0;
        }
        uint64_t read = 0;
        for (int i = 0; i < width; ++i) read |= static_cast<uint64_t>(data_[at_++]) << (8 * i);
        return read;
    }

    std::vector<uint8_t>* out_ = nullptr;
    const uint8_t* data_ = nullptr;
    size_t size_ = 0;
    size_t at_ = 0;
    const char* tag_ = "";
    bool short_ = false;
    std::string reason_;
};

// --- The saved fields of each part, one line each -----------------------

void cpu_fields(StateIo& io, CpuRegisters& r) {
    for (uint16_t* v : {&r.dp_word, &r.X, &r.Y, &r.U, &r.S, &r.ea, &r.D}) io.u16(*v);
    io.u8(r.CC);
    io.u16(r.PC);
    io.u16(r.dummy);
    io.u8(r.hidden_a);
    io.u8(r.hidden_cc);
    io.u8(r.hidden_dp);
}

void pen_fields(StateIo& io, PenPoint& pen) {
    io.i32(pen.x);
    io.i32(pen.y);
}

void cartridge_fields(StateIo& io, bool& loaded) { io.flag(loaded, "cartridge flag"); }

void tape_fields(StateIo& io, SavedTape& t) {
    io.flag(t.open, "open flag");
    io.flag(t.write_protected, "write protection flag");
    io.u8(t.bit_mask);
    io.check((t.bit_mask & (t.bit_mask - 1)) == 0, "bit mask");
    io.u8(t.current_byte);
    io.u64(t.position);
    io.check(t.position <= static_cast<uint64_t>(INT64_MAX), "position");
    io.text(t.path, STATE_TAPE_PATH_MAX, "path length");
    if (t.open) {
        io.check(!t.path.empty() && t.path[0] == '/' && t.path.find('\0') == std::string::npos, "path");
    } else {
        io.check(t.path.empty() && t.position == 0, "closed cassette");
    }
}

void video_fields(StateIo& io, VideoState& v) {
    io.u8(v.border_colour);
    io.check(v.border_colour <= 15, "border colour");
    io.bytes(v.off_screen_drawn, sizeof v.off_screen_drawn);
    for (uint8_t drawn : v.off_screen_drawn) io.check(drawn <= 1, "off-screen cell");
}

void frame_fields(StateIo& io, int32_t& instruction_count) {
    io.i32(instruction_count);
    io.check(instruction_count >= 0, "instruction count");
}

// The cycle clock: what the next frame in cycle timing starts from.
void cycle_fields(StateIo& io, CycleFrames& c) {
    io.flag(c.running, "running flag");
    io.i32(c.carry);
    io.i64(c.units_per_cycle);
    io.i64(c.next_sample);
    if (!c.running) return;
    // The overrun of one instruction and an interrupt's stacking at most.
    io.check(c.carry >= 0 && c.carry <= 255, "cycle carry");
    io.check(c.units_per_cycle >= cycle_sample_units_for(999) && c.units_per_cycle <= cycle_sample_units_for(10),
             "units per cycle");
    io.check(c.next_sample >= 0 && c.next_sample <= CYCLE_SAMPLE_SPACING, "next sample point");
}

// The coupling capacitor between the speaker line and the sound output:
// what the next samples sound like after the load point.
void speaker_fields(StateIo& io, SpeakerCoupling& c) {
    io.f64(c.input);
    io.f64(c.output);
    io.flag(c.rebase_pending, "rebase flag");
    io.check(c.input == 0.0 || c.input == SPEAKER_LINE_SWING, "speaker line");
    io.check(std::isfinite(c.output) && std::fabs(c.output) <= 2 * SPEAKER_LINE_SWING, "coupling output");
}

void memory_fields(StateIo& io, MachineMemory& m) {
    auto plane = static_cast<uint8_t>(m.video_plane);
    auto source = static_cast<uint8_t>(m.window_source);
    io.u8(plane);
    io.u8(source);
    io.bytes(m.main, sizeof m.main);
    io.bytes(m.banks[0], sizeof m.banks);
    io.bytes(m.colour_plane, sizeof m.colour_plane);
    io.check(plane <= static_cast<uint8_t>(VideoPlane::COLOUR), "video plane");
    io.check(source <= static_cast<uint8_t>(WindowSource::BANK_3), "bank window");
    m.video_plane = static_cast<VideoPlane>(plane);
    m.window_source = static_cast<WindowSource>(source);
    // The bank register and the window must agree, as the bus keeps them.
    const uint8_t bank = m.main[BANK_REGISTER];
    const uint8_t expected = (bank & 0x04) ? static_cast<uint8_t>(1 + (bank & 0x03)) : 0;
    io.check((bank & 0xF0) == 0 && source == expected, "bank register");
}

// The sections of format version 2, in the order they are written. A reader
// takes them by tag in any order and passes over tags it does not know; a
// section longer than its fields (written by a later VESKA) is read for the
// fields known here.
struct SectionFields {
    char tag[5];
    void (*fields)(StateIo& io, SavedMachine& m);
};
constexpr SectionFields SECTIONS[] = {
    {"CPU ", [](StateIo& io, SavedMachine& m) { cpu_fields(io, m.cpu); }},
    {"PEN ", [](StateIo& io, SavedMachine& m) { pen_fields(io, m.pen); }},
    {"CART", [](StateIo& io, SavedMachine& m) { cartridge_fields(io, m.cartridge_loaded); }},
    {"TAPE", [](StateIo& io, SavedMachine& m) { tape_fields(io, m.tape); }},
    {"VIDE", [](StateIo& io, SavedMachine& m) { video_fields(io, m.video); }},
    {"FRAM", [](StateIo& io, SavedMachine& m) { frame_fields(io, m.frame_instruction_count); }},
    {"CYCL", [](StateIo& io, SavedMachine& m) { cycle_fields(io, m.cycles); }},
    {"SPKR", [](StateIo& io, SavedMachine& m) { speaker_fields(io, m.speaker); }},
    {"MEM ", [](StateIo& io, SavedMachine& m) { memory_fields(io, m.memory); }},
};
constexpr size_t SECTION_COUNT = std::size(SECTIONS);

// The payload length a section's fields take, as written from `m`.
size_t section_length(const SectionFields& section, SavedMachine& m) {
    std::vector<uint8_t> scratch;
    StateIo io(scratch);
    section.fields(io, m);
    return scratch.size();
}

// --- The running machine --------------------------------------------------

void capture(SavedMachine& m) {
    m.cpu = cpu;
    m.pen = {mouse_state.pen_x, mouse_state.pen_y};
    m.cartridge_loaded = cartridge_slot.loaded;
    // A path too long to hold (beyond any the system accepts) is saved as no
    // cassette rather than cut into the name of some other file.
    SavedTape& t = m.tape;
    t.open = host_file_is_open(tape_drive.file) && !tape_drive.path.empty() &&
             tape_drive.path.size() <= STATE_TAPE_PATH_MAX;
    t.write_protected = tape_drive.write_protected;
    t.bit_mask = tape_drive.bit_mask;
    t.current_byte = tape_drive.current_byte;
    const int64_t position = t.open ? host_file_position(tape_drive.file) : 0;
    t.position = static_cast<uint64_t>(std::max<int64_t>(position, 0));
    t.path = t.open ? tape_drive.path : std::string();
    m.video = video_state;
    m.frame_instruction_count = frame_instruction_count;
    m.cycles = cycle_frames;
    m.speaker = speaker_coupling;
    m.has_speaker = true;
    m.memory = machine_memory;
}

void tape_open_error(const std::string& failure) {
    report_error("K7 file open error", MessageIcon::EXCLAMATION, failure);
}

void apply(const SavedMachine& m) {
    // The transfer table points into the live record: it stays.
    RegisterView table[16];
    std::memcpy(table, cpu.register_table, sizeof table);
    cpu = m.cpu;
    std::memcpy(cpu.register_table, table, sizeof table);

    machine_memory = m.memory;
    frame_instruction_count = m.frame_instruction_count;
    cycle_frames = m.cycles;
    if (m.has_speaker) speaker_coupling = m.speaker;
    // A frame that a stop left in its middle is not the saved machine's.
    frame_abandon();

    // Keys and the pen's button are the user's hands: all released.
    std::memset(key_state.keys, 0, sizeof key_state.keys);
    mouse_state.pen_x = m.pen.x;
    mouse_state.pen_y = m.pen.y;
    mouse_state.mouse_button = false;

    cartridge_slot.loaded = m.cartridge_loaded;
    report_menu_item(MENU_LOAD_CARTRIDGE, !m.cartridge_loaded);
    report_menu_item(MENU_UNLOAD_CARTRIDGE, m.cartridge_loaded);

    // The screen, redrawn from memory and the border as it showed.
    init_palette();
    video_state = m.video;
    redraw_screen();

    // The file named may be anyone's: it is reopened only if it is a K7 file
    // (tape_reopen_saved), and only ever read-only and write-protected.
    host_file_close(tape_drive.file);
    tape_drive.path.clear();
    tape_drive.write_protected = true;
    tape_drive.bit_mask = m.tape.bit_mask;
    tape_drive.current_byte = m.tape.current_byte;
    std::string tape_failure;
    const bool tape_failed = m.tape.open && !tape_reopen_saved(m.tape.path, m.tape.position, tape_failure);
    update_tape_menu(device_settings.tape_unit);
    if (tape_failed) tape_open_error(tape_failure);
}

// --- Reading the frame of a file ------------------------------------------

struct FoundSection {
    const uint8_t* tag;
    const uint8_t* payload;
    size_t length;
};

std::string tag_text(const uint8_t* tag) { return std::string(reinterpret_cast<const char*>(tag), 4); }

// The header, the sections' frame and the CRC; `version` and `found` as the
// file has them.
bool decode_frame(const uint8_t* data, size_t size, uint32_t& version, std::vector<FoundSection>& found,
                  std::string& reason) {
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
    version = read_le32(data + 8);
    if (version > STATE_FORMAT_VERSION) {
        reason = "format version " + std::to_string(version) + " is newer than this VESKA reads (" +
                 std::to_string(STATE_FORMAT_VERSION) + ")";
        return false;
    }
    if (version < 1) {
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

    // Each length must fit, and the CRC follow the last section.
    const uint32_t count = read_le32(data + 28);
    size_t at = HEADER_BYTES;
    for (uint32_t i = 0; i < count; ++i) {
        if (size - at < 8) {
            reason = "truncated";
            return false;
        }
        const size_t length = read_le32(data + at + 4);
        if (size - at - 8 < length) {
            reason = "truncated";
            return false;
        }
        found.push_back({data + at, data + at + 8, length});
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
    return true;
}

// --- Version 2 --------------------------------------------------------------

bool decode_version_2(const std::vector<FoundSection>& found, SavedMachine& m, std::string& reason) {
    // The first tag seen again, in file order; in n log n, since a file may
    // hold some 130,000 empty sections.
    std::set<uint32_t> seen;
    for (const FoundSection& f : found) {
        if (!seen.insert(read_le32(f.tag)).second) {
            reason = "section '" + tag_text(f.tag) + "' appears twice";
            return false;
        }
    }
    for (const SectionFields& section : SECTIONS) {
        const FoundSection* match = nullptr;
        for (const FoundSection& f : found) {
            if (std::memcmp(f.tag, section.tag, 4) == 0) match = &f;
        }
        if (match == nullptr) {
            reason = std::string("section '") + section.tag + "' is missing";
            return false;
        }
        StateIo io(match->payload, match->length, section.tag);
        section.fields(io, m);
        if (io.short_read()) {
            reason = std::string("section '") + section.tag + "' has " + std::to_string(match->length) +
                     " bytes, " + std::to_string(section_length(section, m)) + " expected";
            return false;
        }
        if (io.failed()) {
            reason = io.reason();
            return false;
        }
    }
    m.has_speaker = true;
    return true;
}

// --- Version 1 --------------------------------------------------------------
// Fixed sections in a fixed order. The light pen was kept as a drawing-area
// position (taken at the zoom in force when loaded, as then), the border as
// the colour numbers it showed, and the sound buffer being filled, which
// belongs to the sound device and is now passed over.

constexpr size_t V1_BORDER_CELL_PIXELS = OFF_SCREEN_CELL_COUNT * 8;
struct V1Section {
    char tag[5];
    size_t length;  // fixed length; the cassette's adds its path
};
constexpr V1Section V1_SECTIONS[] = {
    {"CPU ", 22},
    {"PEN ", 8},
    {"CART", 1},
    {"TAPE", 16},
    {"VIDE", 1 + V1_BORDER_CELL_PIXELS},
    {"FRAM", 4 + 4 + 1 + AUDIO_BUFFER_BYTES},
    {"MEM ", 2 + 0x10000 + 4 * BANK_BYTES + VIDEO_PLANE_BYTES},
};
constexpr int V1_TAPE = 3;

void v1_pen_fields(StateIo& io, PenPoint& pen) {
    uint32_t area_x = 0;
    uint32_t area_y = 0;
    io.u32(area_x);
    io.u32(area_y);
    io.check(area_x <= 0xFFFF && area_y <= 0xFFFF, "mouse position");
    pen = pen_point_in_drawing_area(area_x, area_y, zoom_settings.zoom_x, zoom_settings.zoom_y);
}

// The border colour, and for each off-screen cell whether the pixels shown
// were its own (drawn after the border) or the border's.
void v1_video_fields(StateIo& io, SavedMachine& m, std::vector<uint8_t>& cells) {
    io.u8(m.video.border_colour);
    io.check(m.video.border_colour <= 15, "border colour");
    cells.assign(V1_BORDER_CELL_PIXELS, 0);
    io.bytes(cells.data(), cells.size());
    for (uint8_t colour : cells) io.check(colour <= 15, "border pixel");
}

void v1_off_screen_cells(SavedMachine& m, const std::vector<uint8_t>& cells) {
    for (int cell = 0; cell < OFF_SCREEN_CELL_COUNT; ++cell) {
        const size_t offset = OFF_SCREEN_CELL_FIRST + static_cast<size_t>(cell);
        const uint8_t pixels = m.memory.main[offset];
        const uint8_t colours = m.memory.colour_plane[offset];
        bool own = true;
        for (int i = 0; i < 8; ++i) {
            const bool foreground = (pixels >> (7 - i)) & 1;
            const uint8_t colour = foreground ? colours >> 4 : colours & 0x0F;
            own = own && cells[static_cast<size_t>(cell * 8 + i)] == colour;
        }
        m.video.off_screen_drawn[cell] = own ? 1 : 0;
    }
}

void v1_frame_fields(StateIo& io, SavedMachine& m) {
    io.i32(m.frame_instruction_count);
    io.check(m.frame_instruction_count >= 0, "instruction count");
    uint32_t write_index = 0;
    uint8_t level = 0;
    io.u32(write_index);
    io.u8(level);
    std::vector<uint8_t> samples(AUDIO_BUFFER_BYTES);
    io.bytes(samples.data(), samples.size());
    io.check(write_index <= AUDIO_BUFFER_BYTES, "sample index");
    io.check(level == 0x00 || level == 0x80, "speaker level");
}

bool decode_version_1(const std::vector<FoundSection>& found, SavedMachine& m, std::string& reason) {
    if (found.size() != std::size(V1_SECTIONS)) {
        reason = std::to_string(found.size()) + " sections, " + std::to_string(std::size(V1_SECTIONS)) + " expected";
        return false;
    }
    std::vector<uint8_t> border_cells;
    for (size_t i = 0; i < found.size(); ++i) {
        const V1Section& info = V1_SECTIONS[i];
        const FoundSection& f = found[i];
        if (std::memcmp(f.tag, info.tag, 4) != 0) {
            reason = "section " + std::to_string(i + 1) + " is '" + tag_text(f.tag) + "', '" + info.tag + "' expected";
            return false;
        }
        const bool is_tape = static_cast<int>(i) == V1_TAPE;
        const bool length_ok = is_tape ? f.length >= info.length && f.length <= info.length + STATE_TAPE_PATH_MAX
                                       : f.length == info.length;
        if (!length_ok) {
            reason = std::string("section '") + info.tag + "' has " + std::to_string(f.length) + " bytes, " +
                     std::to_string(info.length) + (is_tape ? " and a path" : "") + " expected";
            return false;
        }
        StateIo io(f.payload, f.length, info.tag);
        switch (i) {
        case 0: cpu_fields(io, m.cpu); break;
        case 1: v1_pen_fields(io, m.pen); break;
        case 2: cartridge_fields(io, m.cartridge_loaded); break;
        case 3: tape_fields(io, m.tape); break;
        case 4: v1_video_fields(io, m, border_cells); break;
        case 5: v1_frame_fields(io, m); break;
        default: memory_fields(io, m.memory); break;
        }
        if (io.failed()) {
            reason = io.reason();
            return false;
        }
        if (io.short_read() || io.consumed() != f.length) {
            reason = std::string("section '") + info.tag + "': bad length";
            return false;
        }
    }
    v1_off_screen_cells(m, border_cells);
    // Its cycle clock was not saved: the next cycle-timed frame starts it afresh.
    m.cycles = CycleFrames{};
    return true;
}

bool decode(const uint8_t* data, size_t size, SavedMachine& m, std::string& reason) {
    uint32_t version = 0;
    std::vector<FoundSection> found;
    if (!decode_frame(data, size, version, found, reason)) return false;
    return version == 1 ? decode_version_1(found, m, reason) : decode_version_2(found, m, reason);
}

}  // namespace

std::vector<uint8_t> state_encode() {
    auto saved = std::make_unique<SavedMachine>();
    capture(*saved);
    std::vector<uint8_t> out;
    out.reserve(sizeof(MachineMemory) + 4096);
    StateIo io(out);
    out.insert(out.end(), STATE_MAGIC, STATE_MAGIC + sizeof STATE_MAGIC);
    uint32_t version = STATE_FORMAT_VERSION;
    io.u32(version);
    char version_text[VERSION_TEXT_BYTES] = {};
    std::strncpy(version_text, VESKA_VERSION, VERSION_TEXT_BYTES - 1);
    out.insert(out.end(), version_text, version_text + VERSION_TEXT_BYTES);
    uint32_t count = SECTION_COUNT;
    io.u32(count);
    for (const SectionFields& section : SECTIONS) {
        out.insert(out.end(), section.tag, section.tag + 4);
        const size_t length_at = out.size();
        uint32_t length = 0;
        io.u32(length);
        section.fields(io, *saved);
        length = static_cast<uint32_t>(out.size() - length_at - 4);
        for (size_t i = 0; i < 4; ++i) out[length_at + i] = static_cast<uint8_t>(length >> (8 * i));
    }
    uint32_t crc = crc_of(out.data(), out.size());
    io.u32(crc);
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
    report_message(std::move(message), MessageSeverity::ERROR);
}

}  // namespace veska

// State files: the machine written out as a small versioned binary file and
// read back. Each part of the machine describes its saved fields once,
// beside the part (its *_state_fields function, through StateIo); this file
// frames them into sections, and loading decodes and checks the whole file
// into a record of its own first: the machine is replaced only once every
// check has passed.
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
#include "events.h"
#include "machine.h"
#include "state_io.h"
#include "version.h"
#include "whole_file.h"

namespace veska {

namespace {

constexpr size_t VERSION_TEXT_BYTES = 16;
constexpr size_t HEADER_BYTES = 8 + 4 + VERSION_TEXT_BYTES + 4;
constexpr size_t CRC_BYTES = 4;

// Everything a state holds, decoded and checked.
struct SavedMachine {
    CpuRegisters cpu;
    PenPoint pen;
    // Version 1 saved the mouse in the window's pixels, turned into the
    // pen's point at the zoom in force when it is applied.
    bool pen_in_window_pixels;
    uint32_t window_x, window_y;
    bool cartridge_loaded;
    TapeState tape;
    VideoState video;
    int32_t frame_instruction_count;
    CycleFrames cycles;
    SpeakerCoupling speaker;
    bool has_speaker;  // version 1 files have none: the coupling stays as it is
    // The frame a stop of the debugger left in its middle; files written
    // before it was saved have none: no frame under way.
    FrameProgress progress;
    FrameClock clock;
    MachineMemory memory;
};

uint32_t read_le32(const uint8_t* p) {
    return static_cast<uint32_t>(p[0] | p[1] << 8 | p[2] << 16) | static_cast<uint32_t>(p[3]) << 24;
}

uint32_t crc_of(const uint8_t* data, size_t size) { return crc32_of(data, size); }

// The sections of format version 2, in the order they are written. A reader
// takes them by tag in any order and passes over tags it does not know; a
// section longer than its fields (written by a later VESKA) is read for the
// fields known here.
struct SectionFields {
    char tag[5];
    void (*fields)(StateIo& io, SavedMachine& m);
    // Written only when `wanted` says so (a frame stopped in its middle),
    // so that every other file is as earlier VESKAs wrote it; a file
    // without it reads as the section's defaults.
    bool (*wanted)(const SavedMachine& m) = nullptr;
};
constexpr SectionFields SECTIONS[] = {
    {"CPU ", [](StateIo& io, SavedMachine& m) { cpu_state_fields(io, m.cpu); }},
    {"PEN ", [](StateIo& io, SavedMachine& m) { pen_state_fields(io, m.pen); }},
    {"CART", [](StateIo& io, SavedMachine& m) { cartridge_state_fields(io, m.cartridge_loaded); }},
    {"TAPE", [](StateIo& io, SavedMachine& m) { tape_state_fields(io, m.tape); }},
    {"VIDE", [](StateIo& io, SavedMachine& m) { video_state_fields(io, m.video); }},
    {"FRAM", [](StateIo& io, SavedMachine& m) { frame_count_state_fields(io, m.frame_instruction_count); }},
    {"CYCL", [](StateIo& io, SavedMachine& m) { cycle_state_fields(io, m.cycles); }},
    {"SPKR", [](StateIo& io, SavedMachine& m) { speaker_state_fields(io, m.speaker); }},
    {"MEM ", [](StateIo& io, SavedMachine& m) { memory_state_fields(io, m.memory); }},
    {"PROG", [](StateIo& io, SavedMachine& m) { progress_state_fields(io, m.progress, m.clock); },
     [](const SavedMachine& m) { return m.progress.under_way; }},
};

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
    TapeState& t = m.tape;
    t.open = host_file_is_open(tape_drive.file) && !tape_drive.path.empty() &&
             tape_drive.path.size() <= TAPE_STATE_PATH_MAX;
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
    m.progress = frame_progress.under_way ? frame_progress : FrameProgress{};
    m.clock = frame_progress.under_way ? frame_clock : FrameClock{};
    m.memory = machine_memory;
}

void apply(const SavedMachine& m, bool keep_own_tape) {
    // The transfer table points into the live record: it stays.
    RegisterView table[16];
    std::memcpy(table, cpu.register_table, sizeof table);
    cpu = m.cpu;
    std::memcpy(cpu.register_table, table, sizeof table);

    machine_memory = m.memory;
    bus_window_changed();
    frame_instruction_count = m.frame_instruction_count;
    cycle_frames = m.cycles;
    if (m.has_speaker) speaker_coupling = m.speaker;
    // The saved machine's frame, under way or not: a stop of the debugger
    // in the middle of a frame goes on from there.
    frame_progress = m.progress;
    if (m.progress.under_way) frame_clock = m.clock;

    // Keys and the pen's button are the user's hands: all released.
    std::memset(key_state.keys, 0, sizeof key_state.keys);
    mouse_state.pen_x = m.pen.x;
    mouse_state.pen_y = m.pen.y;
    mouse_state.mouse_button = false;

    cartridge_slot.loaded = m.cartridge_loaded;

    // The screen, redrawn from memory and the border as it showed.
    init_palette();
    video_state = m.video;
    redraw_screen();

    // This run's own state and the cassette it names still in the drive:
    // the tape goes back to its place and stays as the user opened it.
    if (keep_own_tape && m.tape.open && host_file_is_open(tape_drive.file) && tape_drive.path == m.tape.path &&
        host_file_seek_to(tape_drive.file, static_cast<int64_t>(m.tape.position))) {
        tape_drive.bit_mask = m.tape.bit_mask;
        tape_drive.current_byte = m.tape.current_byte;
        raise_event(EventCode::STATE_LOADED, Severity::NOTICE);
        return;
    }
    // The file named may be anyone's: it is reopened only if it is a K7 file
    // (tape_reopen_saved), and only ever read-only and write-protected.
    host_file_close(tape_drive.file);
    tape_drive.path.clear();
    tape_drive.write_protected = true;
    tape_drive.bit_mask = m.tape.bit_mask;
    tape_drive.current_byte = m.tape.current_byte;
    std::string tape_failure;
    const bool tape_failed = m.tape.open && !tape_reopen_saved(m.tape.path, m.tape.position, tape_failure);
    raise_event(EventCode::STATE_LOADED, Severity::NOTICE);
    if (tape_failed) raise_event(EventCode::K7_OPEN_FAILED, Severity::ERROR, m.tape.path, tape_failure);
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
        if (match == nullptr && section.wanted != nullptr) continue;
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
// Version 1 held a sound buffer, read and checked, then left: the sound is
// no part of the machine.
constexpr size_t V1_SAMPLE_BYTES = 8192;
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
    {"FRAM", 4 + 4 + 1 + V1_SAMPLE_BYTES},
    {"MEM ", 2 + 0x10000 + 4 * BANK_BYTES + VIDEO_PLANE_BYTES},
};
constexpr int V1_TAPE = 3;

void v1_pen_fields(StateIo& io, SavedMachine& m) {
    uint32_t area_x = 0;
    uint32_t area_y = 0;
    io.u32(area_x);
    io.u32(area_y);
    io.check(area_x <= 0xFFFF && area_y <= 0xFFFF, "mouse position");
    m.pen_in_window_pixels = true;
    m.window_x = area_x;
    m.window_y = area_y;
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
    std::vector<uint8_t> samples(V1_SAMPLE_BYTES);
    io.bytes(samples.data(), samples.size());
    io.check(write_index <= V1_SAMPLE_BYTES, "sample index");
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
        const bool length_ok = is_tape ? f.length >= info.length && f.length <= info.length + TAPE_STATE_PATH_MAX
                                       : f.length == info.length;
        if (!length_ok) {
            reason = std::string("section '") + info.tag + "' has " + std::to_string(f.length) + " bytes, " +
                     std::to_string(info.length) + (is_tape ? " and a path" : "") + " expected";
            return false;
        }
        StateIo io(f.payload, f.length, info.tag);
        switch (i) {
        case 0: cpu_state_fields(io, m.cpu); break;
        case 1: v1_pen_fields(io, m); break;
        case 2: cartridge_state_fields(io, m.cartridge_loaded); break;
        case 3: tape_state_fields(io, m.tape); break;
        case 4: v1_video_fields(io, m, border_cells); break;
        case 5: v1_frame_fields(io, m); break;
        default: memory_state_fields(io, m.memory); break;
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
    std::vector<uint8_t> out;
    state_encode_into(out);
    return out;
}

void state_encode_into(std::vector<uint8_t>& out) {
    auto saved = std::make_unique<SavedMachine>();
    capture(*saved);
    out.clear();
    out.reserve(sizeof(MachineMemory) + 4096);
    StateIo io(out);
    out.insert(out.end(), STATE_MAGIC, STATE_MAGIC + sizeof STATE_MAGIC);
    uint32_t version = STATE_FORMAT_VERSION;
    io.u32(version);
    char version_text[VERSION_TEXT_BYTES] = {};
    std::strncpy(version_text, VESKA_VERSION, VERSION_TEXT_BYTES - 1);
    out.insert(out.end(), version_text, version_text + VERSION_TEXT_BYTES);
    uint32_t count = 0;
    for (const SectionFields& section : SECTIONS) count += section.wanted == nullptr || section.wanted(*saved) ? 1u : 0u;
    io.u32(count);
    for (const SectionFields& section : SECTIONS) {
        if (section.wanted != nullptr && !section.wanted(*saved)) continue;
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
}

bool state_check(const uint8_t* data, size_t size, std::string& reason) {
    auto saved = std::make_unique<SavedMachine>();
    return decode(data, size, *saved, reason);
}

bool state_apply(const uint8_t* data, size_t size, std::string& reason, StateZoom zoom, bool keep_own_tape) {
    auto saved = std::make_unique<SavedMachine>();
    if (!decode(data, size, *saved, reason)) return false;
    if (saved->pen_in_window_pixels) {
        saved->pen = pen_point_in_drawing_area(saved->window_x, saved->window_y, zoom.zoom_x, zoom.zoom_y);
    }
    apply(*saved, keep_own_tape);
    return true;
}

bool state_save_file(const std::string& path, std::string& reason) {
    if (!write_file_replacing(path, state_encode(), reason)) {
        reason = path + ": " + reason;
        return false;
    }
    return true;
}

bool state_load_file(const std::string& path, std::string& reason, StateZoom zoom) {
    std::vector<uint8_t> bytes;
    if (!read_whole_regular_file(path, STATE_FILE_MAX_BYTES, bytes, reason) ||
        !state_apply(bytes.data(), bytes.size(), reason, zoom)) {
        reason = path + ": " + reason;
        return false;
    }
    return true;
}

void raise_state_error(const std::string& reason) {
    raise_event(EventCode::STATE_FILE_FAILED, Severity::ERROR, {}, reason);
}

}  // namespace veska

// The state loader on anything. An input is either raw bytes taken as a
// file, or edits over one of three good states (version 2 with the cassette
// closed, version 2 with one open, version 1): fields of the sections
// written with values of their width, section lengths set anywhere (past
// the end of the file too), tags renamed, sections cut, repeated, dropped
// or added by the thousand, the header changed, the file cut short, and the
// CRC-32 resealed so that the checks behind it are reached. The mutator
// below writes such edits knowing where each section's fields lie, two
// fields at a time; libFuzzer's own mutations (with tests/fuzz/
// fuzz_state.dict) work on the same bytes.
//
// A refused state must leave the machine exactly as it was and show no
// message; an accepted one must save again into a state that loads and
// saves back byte for byte.
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <random>
#include <vector>

#include "cpu.h"
#include "crc32.h"
#include "driver.h"
#include "events.h"
#include "machine.h"
#include "session.h"
#include "state.h"

using namespace veska;

extern "C" size_t LLVMFuzzerMutate(uint8_t* data, size_t size, size_t max_size);

namespace {

uint32_t pixels[FRAMEBUFFER_WIDTH * FRAMEBUFFER_HEIGHT];

void fail(const char* what) {
    std::fprintf(stderr, "state loader: %s\n", what);
    std::abort();
}

// ---- An input ------------------------------------------------------------
// Byte 0: bits 0-1 the base state (0 version 2, 1 version 2 with a
// cassette open, 2 version 1, 3 version 2 again), bit 2 reseal the CRC,
// bit 3 raw (the bytes after it are the file). Then edits of EDIT_BYTES
// each: the operation, the section (by its place in the file), an offset of
// 3 bytes and a value of 8, little-endian.
constexpr uint8_t BASE_MASK = 3;
constexpr uint8_t RESEAL = 4;
constexpr uint8_t RAW = 8;
constexpr size_t EDIT_BYTES = 13;

enum Operation : uint8_t {
    SET_U8,          // a field of 1, 2, 4 or 8 bytes at the offset in the payload
    SET_U16,
    SET_U32,
    SET_U64,
    SET_LENGTH,      // the section's length field, whatever its payload holds
    LENGTH_PAST_END, // the length field a few bytes past its payload
    SET_TAG,
    SET_HEADER,      // a 4-byte field of the header at the offset (mod 29)
    RESIZE,          // the payload cut or grown (zeros), its length following
    REPEAT,          // the section written twice
    DROP,
    ADD_UNKNOWN,     // up to 140,000 empty sections of an unknown tag after it (within 1 MiB)
    CUT,             // the file cut short, by the value (mod its length)
    OPERATION_COUNT,
};

uint64_t le(const uint8_t* p, int bytes) {
    uint64_t value = 0;
    for (int i = 0; i < bytes; ++i) value |= static_cast<uint64_t>(p[i]) << (8 * i);
    return value;
}
void put_le(uint8_t* p, uint64_t value, int bytes) {
    for (int i = 0; i < bytes; ++i) p[i] = static_cast<uint8_t>(value >> (8 * i));
}

// ---- A state as sections -------------------------------------------------

struct Section {
    uint8_t tag[4];
    uint32_t length;  // as written in the file
    std::vector<uint8_t> payload;
};
struct StateImage {
    uint8_t header[32];
    std::vector<Section> sections;
    uint8_t crc[4];
};

StateImage split(const std::vector<uint8_t>& file) {
    StateImage image{};
    std::memcpy(image.header, file.data(), 32);
    size_t at = 32;
    const uint32_t count = static_cast<uint32_t>(le(file.data() + 28, 4));
    for (uint32_t i = 0; i < count; ++i) {
        Section section{};
        std::memcpy(section.tag, &file[at], 4);
        section.length = static_cast<uint32_t>(le(&file[at + 4], 4));
        section.payload.assign(file.begin() + static_cast<long>(at + 8),
                               file.begin() + static_cast<long>(at + 8 + section.length));
        image.sections.push_back(std::move(section));
        at += 8 + image.sections.back().length;
    }
    std::memcpy(image.crc, &file[at], 4);
    return image;
}

std::vector<uint8_t> join(const StateImage& image, bool reseal) {
    std::vector<uint8_t> file(image.header, image.header + 32);
    for (const Section& section : image.sections) {
        file.insert(file.end(), section.tag, section.tag + 4);
        uint8_t length[4];
        put_le(length, section.length, 4);
        file.insert(file.end(), length, length + 4);
        file.insert(file.end(), section.payload.begin(), section.payload.end());
    }
    if (reseal) {
        uint8_t crc[4];
        put_le(crc, crc32_of(file.data(), file.size()), 4);
        file.insert(file.end(), crc, crc + 4);
    } else {
        file.insert(file.end(), image.crc, image.crc + 4);
    }
    return file;
}

Section* find(StateImage& image, const char* tag) {
    for (Section& section : image.sections) {
        if (std::memcmp(section.tag, tag, 4) == 0) return &section;
    }
    fail("baseline without its section");
    return nullptr;
}

// ---- The three good states -----------------------------------------------

struct Baselines {
    std::vector<uint8_t> files[3];
    StateImage images[3];
};

// The sound buffer that version 1 files held.
constexpr size_t V1_SAMPLE_BYTES = 8192;

// Version 1 from version 2, as earlier VESKAs wrote it: the pen in
// drawing-area pixels, the border as colour numbers, the sound buffer.
std::vector<uint8_t> version_1_of(const std::vector<uint8_t>& version_2) {
    StateImage v2 = split(version_2);
    StateImage v1{};
    std::memcpy(v1.header, v2.header, 32);
    put_le(v1.header + 8, 1, 4);
    put_le(v1.header + 28, 7, 4);
    auto add = [&v1](const char* tag, std::vector<uint8_t> payload) {
        Section section{};
        std::memcpy(section.tag, tag, 4);
        section.length = static_cast<uint32_t>(payload.size());
        section.payload = std::move(payload);
        v1.sections.push_back(std::move(section));
    };
    add("CPU ", find(v2, "CPU ")->payload);
    add("PEN ", {100, 0, 0, 0, 60, 0, 0, 0});
    add("CART", find(v2, "CART")->payload);
    add("TAPE", find(v2, "TAPE")->payload);
    std::vector<uint8_t> video(1 + OFF_SCREEN_CELL_COUNT * 8, 3);
    add("VIDE", video);
    std::vector<uint8_t> frame = find(v2, "FRAM")->payload;
    frame.insert(frame.end(), {17, 0, 0, 0, 0x80});
    frame.insert(frame.end(), V1_SAMPLE_BYTES, 0x80);
    add("FRAM", frame);
    add("MEM ", find(v2, "MEM ")->payload);
    return join(v1, true);
}

// A machine with something in every part, and its states.
const Baselines& baselines() {
    static const Baselines made = [] {
        take_events();
        framebuffer.pixels = pixels;
        for (size_t i = 0; i < sizeof machine_memory.main; ++i) machine_memory.main[i] = static_cast<uint8_t>(i * 7);
        machine_memory.main[BANK_REGISTER] = 0x06;
        machine_memory.window_source = WindowSource::BANK_2;
        machine_memory.banks[3][5] = 0x55;
        init_palette();
        fill_border(3);
        for (uint16_t o = 0; o < VIDEO_PLANE_BYTES; ++o) render_cell(o);
        cpu.PC = 0xF000;
        cpu.D = 0x1234;
        tape_drive.bit_mask = 0x10;
        Baselines b;
        b.files[0] = state_encode();
        // The cassette open at a place: the path's checks and its reopening
        // (which fails: no such file) are reached.
        StateImage open = split(b.files[0]);
        Section* tape = find(open, "TAPE");
        const char path[] = "/nonexistent/veska-fuzz.k7";
        tape->payload[0] = 1;
        put_le(&tape->payload[4], 3, 8);
        put_le(&tape->payload[12], sizeof path - 1, 4);
        tape->payload.resize(16);
        tape->payload.insert(tape->payload.end(), path, path + sizeof path - 1);
        tape->length = static_cast<uint32_t>(tape->payload.size());
        b.files[1] = join(open, true);
        b.files[2] = version_1_of(b.files[0]);
        for (int i = 0; i < 3; ++i) b.images[i] = split(b.files[i]);
        return b;
    }();
    return made;
}

int base_of(uint8_t flags) { return (flags & BASE_MASK) == 3 ? 0 : flags & BASE_MASK; }

// The file an input stands for.
std::vector<uint8_t> build(const uint8_t* data, size_t size) {
    const uint8_t flags = data[0];
    if (flags & RAW) return std::vector<uint8_t>(data + 1, data + size);
    StateImage image = baselines().images[base_of(flags)];
    // Never larger than the loader is ever given: a larger file is refused
    // unread.
    size_t bytes = 32 + 4;
    for (const Section& section : image.sections) bytes += 8 + section.payload.size();
    uint64_t cut = 0;
    bool cut_asked = false;
    for (size_t at = 1; size - at >= EDIT_BYTES; at += EDIT_BYTES) {
        const uint8_t* edit = data + at;
        const auto operation = static_cast<Operation>(edit[0] % OPERATION_COUNT);
        const uint32_t offset = static_cast<uint32_t>(le(edit + 2, 3));
        const uint64_t value = le(edit + 5, 8);
        if (operation == SET_HEADER) {
            put_le(image.header + offset % 29, value, 4);
            continue;
        }
        if (operation == CUT) {
            cut = value;
            cut_asked = true;
            continue;
        }
        if (image.sections.empty()) continue;
        const size_t index = edit[1] % image.sections.size();
        Section& section = image.sections[index];
        switch (operation) {
        case SET_U8:
        case SET_U16:
        case SET_U32:
        case SET_U64: {
            if (section.payload.empty()) break;
            const size_t width = size_t{1} << operation;
            const size_t place = offset % section.payload.size();
            uint8_t field[8];
            put_le(field, value, 8);
            for (size_t i = 0; i < width && place + i < section.payload.size(); ++i) {
                section.payload[place + i] = field[i];
            }
            break;
        }
        case SET_LENGTH: section.length = static_cast<uint32_t>(value); break;
        case LENGTH_PAST_END: section.length = static_cast<uint32_t>(section.payload.size() + 1 + value % 16); break;
        case SET_TAG: put_le(section.tag, value, 4); break;
        case RESIZE:
            bytes -= section.payload.size();
            section.payload.resize(value % (section.payload.size() + 17));
            section.length = static_cast<uint32_t>(section.payload.size());
            bytes += section.payload.size();
            break;
        case REPEAT: {
            if (bytes + 8 + section.payload.size() > STATE_FILE_MAX_BYTES) break;
            bytes += 8 + section.payload.size();
            Section copy = section;
            image.sections.insert(image.sections.begin() + static_cast<long>(index) + 1, std::move(copy));
            break;
        }
        case DROP:
            bytes -= 8 + section.payload.size();
            image.sections.erase(image.sections.begin() + static_cast<long>(index));
            break;
        case ADD_UNKNOWN: {
            Section unknown{};
            put_le(unknown.tag, value >> 32, 4);
            const size_t room = (STATE_FILE_MAX_BYTES - std::min(bytes, STATE_FILE_MAX_BYTES)) / 8;
            const size_t count = std::min<size_t>(value % 140000, room);
            bytes += 8 * count;
            image.sections.insert(image.sections.begin() + static_cast<long>(index) + 1, count, unknown);
            break;
        }
        default: break;
        }
    }
    // The count follows the sections unless the header was edited there.
    if (le(image.header + 28, 4) == le(baselines().images[base_of(flags)].header + 28, 4)) {
        put_le(image.header + 28, image.sections.size(), 4);
    }
    std::vector<uint8_t> file = join(image, (flags & RESEAL) != 0);
    if (cut_asked) file.resize(cut % (file.size() + 1));
    return file;
}

// ---- The mutator -----------------------------------------------------------

struct Field {
    uint32_t offset;
    uint8_t width;
};
struct Layout {
    const char* tag;
    std::vector<Field> fields;
};

// Where each section's fields lie, as the README's format tables give them.
const std::vector<Layout>& layouts(int version) {
    static const std::vector<Layout> v2 = {
        {"CPU ",
         {{0, 2}, {2, 2}, {4, 2}, {6, 2}, {8, 2}, {10, 2}, {12, 2}, {14, 1}, {15, 2}, {17, 2}, {19, 1}, {20, 1},
          {21, 1}}},
        {"PEN ", {{0, 4}, {4, 4}}},
        {"CART", {{0, 1}}},
        {"TAPE", {{0, 1}, {1, 1}, {2, 1}, {3, 1}, {4, 8}, {12, 4}, {16, 1}, {17, 1}}},
        {"VIDE", {{0, 1}, {1, 1}, {100, 1}, {192, 1}}},
        {"FRAM", {{0, 4}}},
        {"CYCL", {{0, 1}, {1, 4}, {5, 8}, {13, 8}}},
        {"SPKR", {{0, 8}, {8, 8}, {16, 1}}},
        {"MEM ", {{0, 1}, {1, 1}, {2 + BANK_REGISTER, 1}, {2 + 0x1F40, 1}, {2 + 0x10000, 1}, {2 + 0x20000 - 1, 1}}},
    };
    static const std::vector<Layout> v1 = {
        {"CPU ", v2[0].fields},
        {"PEN ", {{0, 4}, {4, 4}}},
        {"CART", {{0, 1}}},
        {"TAPE", v2[3].fields},
        {"VIDE", {{0, 1}, {1, 1}, {1536, 1}}},
        {"FRAM", {{0, 4}, {4, 4}, {8, 1}, {9, 1}}},
        {"MEM ", v2[8].fields},
    };
    return version == 1 ? v1 : v2;
}

// Values that lie on the loader's edges, for a field of `width` bytes.
uint64_t interesting_value(std::minstd_rand& random, int width, size_t payload, uint32_t field_offset) {
    static const uint64_t VALUES[] = {0,          1,          2,          3,          0x0F,       0x10,
                                      0x7F,       0x80,       0xFF,       0x100,      0x7FFF,     0x8000,
                                      0xFFFF,     0x10000,    4095,       4096,       4097,       16u << 20,
                                      0x7FFFFFFF, 0x80000000, 0xFFFFFFFF, 20000000,   20000001,   255,
                                      256,        0x4050000000000000ULL,  // 64.0
                                      0x4060000000000000ULL,              // 128.0
                                      0x7FF8000000000000ULL,              // NaN
                                      0x7FF0000000000000ULL,              // infinity
                                      0x7FFFFFFFFFFFFFFFULL, 0x8000000000000000ULL, ~0ULL};
    const uint32_t pick = random() % (std::size(VALUES) + 3);
    if (pick == std::size(VALUES)) {
        // A length just past what follows the field.
        const size_t after = payload > field_offset + 4 ? payload - field_offset - 4 : 0;
        return after + 1 + random() % 8;
    }
    if (pick > std::size(VALUES)) return static_cast<uint64_t>(random()) << 32 | random();
    const uint64_t value = VALUES[pick];
    return width >= 8 ? value : value & ((uint64_t{1} << (8 * width)) - 1);
}

void write_edit(uint8_t* edit, Operation operation, size_t section, uint32_t offset, uint64_t value) {
    edit[0] = operation;
    edit[1] = static_cast<uint8_t>(section);
    put_le(edit + 2, offset, 3);
    put_le(edit + 5, value, 8);
}

// An edit of one field of one of the base's sections, by its layout.
void field_edit(std::minstd_rand& random, int base, uint8_t* edit) {
    const StateImage& image = baselines().images[base];
    const size_t index = random() % image.sections.size();
    const Section& section = image.sections[index];
    const std::vector<Layout>& known = layouts(base == 2 ? 1 : 2);
    const Layout* layout = nullptr;
    for (const Layout& candidate : known) {
        if (std::memcmp(candidate.tag, section.tag, 4) == 0) layout = &candidate;
    }
    Field field{static_cast<uint32_t>(random() % (section.payload.size() + 1)), 1};
    if (layout != nullptr && random() % 8 != 0) field = layout->fields[random() % layout->fields.size()];
    const Operation operation = field.width == 1   ? SET_U8
                                : field.width == 2 ? SET_U16
                                : field.width == 4 ? SET_U32
                                                   : SET_U64;
    const uint64_t value = interesting_value(random, field.width, section.payload.size(), field.offset);
    write_edit(edit, operation, index, field.offset, value);
}

}  // namespace

// Two fields at a time, a length past the end, the frame itself, or
// libFuzzer's own byte-level changes; almost always resealed.
extern "C" size_t LLVMFuzzerCustomMutator(uint8_t* data, size_t size, size_t max_size, unsigned int seed) {
    std::minstd_rand random(seed);
    if (size == 0 || (data[0] & RAW) || random() % 5 == 0 || max_size < 1 + 3 * EDIT_BYTES) {
        return LLVMFuzzerMutate(data, size, max_size);
    }
    if (random() % 8 != 0) data[0] |= RESEAL;
    const int base = base_of(data[0]);
    size_t edits = (size - 1) / EDIT_BYTES;
    size = 1 + edits * EDIT_BYTES;
    // Replace an edit or append, within max_size.
    auto slot = [&]() -> uint8_t* {
        if (edits > 0 && (random() % 3 == 0 || size + EDIT_BYTES > max_size)) {
            return data + 1 + (random() % edits) * EDIT_BYTES;
        }
        uint8_t* edit = data + size;
        size += EDIT_BYTES;
        ++edits;
        return edit;
    };
    const StateImage& image = baselines().images[base];
    switch (random() % 6) {
    case 0:
    case 1:
    case 2:
        field_edit(random, base, slot());
        field_edit(random, base, slot());
        break;
    case 3: {
        // A length past the end: a section's own, or the cassette path's;
        // and a field beside it.
        const size_t index = random() % image.sections.size();
        const uint32_t pick = random() % 3;
        if (pick == 0) {
            write_edit(slot(), LENGTH_PAST_END, index, 0, random());
        } else if (pick == 1) {
            const uint64_t length = interesting_value(random, 4, image.sections[index].payload.size(), 0);
            write_edit(slot(), SET_LENGTH, index, 0, length);
        } else {
            for (size_t tape = 0; tape < image.sections.size(); ++tape) {
                if (std::memcmp(image.sections[tape].tag, "TAPE", 4) != 0) continue;
                const size_t path = image.sections[tape].payload.size() - 16;
                const uint64_t length = random() % 2 == 0 ? path + 1 + random() % 8 : uint64_t{16} << 20;
                write_edit(slot(), SET_U32, tape, 12, length);
            }
        }
        field_edit(random, base, slot());
        break;
    }
    case 4: {
        static const Operation FRAME_EDITS[] = {SET_TAG, SET_HEADER, RESIZE, REPEAT, DROP, ADD_UNKNOWN, CUT};
        const Operation operation = FRAME_EDITS[random() % std::size(FRAME_EDITS)];
        uint64_t value = static_cast<uint64_t>(random()) << 32 | random();
        if (operation == SET_TAG && random() % 2 == 0) {
            value = le(image.sections[random() % image.sections.size()].tag, 4);  // a known tag, twice
        }
        write_edit(slot(), operation, random() % image.sections.size(), static_cast<uint32_t>(random()), value);
        break;
    }
    default:
        return LLVMFuzzerMutate(data, size, max_size);
    }
    return size;
}

namespace {

struct Snapshot {
    MachineMemory memory;
    CpuRegisters registers;
    int32_t count;
    bool cartridge;
    uint8_t bit_mask;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1) return 0;
    const Baselines& good = baselines();
    const std::vector<uint8_t> bytes = build(data, size);

    take_events();
    auto before = std::make_unique<Snapshot>();
    before->memory = machine_memory;
    std::memcpy(&before->registers, &cpu, sizeof cpu);
    before->count = frame_instruction_count;
    before->cartridge = cartridge_slot.loaded;
    before->bit_mask = tape_drive.bit_mask;

    std::string reason;
    bool checked = state_check(bytes.data(), bytes.size(), reason);
    bool applied = state_apply(bytes.data(), bytes.size(), reason);
    if (checked != applied) fail("check and load disagree");
    if (!applied) {
        if (reason.empty()) fail("refused without a reason");
        if (std::memcmp(&before->memory, &machine_memory, sizeof machine_memory) != 0 ||
            std::memcmp(&before->registers, &cpu, sizeof cpu) != 0 || before->count != frame_instruction_count ||
            before->cartridge != cartridge_slot.loaded || before->bit_mask != tape_drive.bit_mask) {
            fail("a refused state changed the machine");
        }
        if (!session_take_messages().empty()) fail("a refused state showed a message");
        return 0;
    }
    if (host_file_is_open(tape_drive.file) && !tape_drive.write_protected) fail("cassette reopened writable");
    const std::vector<uint8_t> saved = state_encode();
    if (!state_apply(saved.data(), saved.size(), reason)) fail("a saved state does not load");
    if (state_encode() != saved) fail("save, load and save again differ");
    tape_close();
    if (!state_apply(good.files[0].data(), good.files[0].size(), reason)) fail("the baseline does not load");
    return 0;
}

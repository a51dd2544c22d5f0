// State files: the format as the README gives it, the round trip, what a
// load restores and releases, the cassette it reopens (never writably), and
// every kind of bad file, each leaving the machine exactly as it was.
#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <memory>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>
#include <zlib.h>

#include "cpu.h"
#include "driver.h"
#include "file_commands.h"
#include "harness.h"
#include "host_file.h"
#include "machine.h"
#include "scripted_file_dialog.h"
#include "state.h"

using namespace veska;

namespace {

// Puts a machine through state_encode, state_apply and the file and menu commands around them, and
// checks what comes back. The fixture boots a small looping program, make_busy_machine moves the
// saved parts away from their boot values, and fresh_session wipes them before a load, so its
// marker values can only return from the state. Helpers split a file into sections, edit it and
// seal it with a valid CRC, so that a test reaches the check it is after. Snapshot and expect_same
// compare the global machine before and after.
uint32_t le32(const std::vector<uint8_t>& bytes, size_t at) {
    // The top byte is made unsigned before its shift: promoted to int, a byte of 0x80 or more
    // shifted by 24 would run into the sign bit.
    return static_cast<uint32_t>(bytes[at] | bytes[at + 1] << 8 | bytes[at + 2] << 16) |
           static_cast<uint32_t>(bytes[at + 3]) << 24;
}
void put_le32(std::vector<uint8_t>& bytes, size_t at, uint32_t value) {
    for (size_t i = 0; i < 4; ++i) bytes[at + i] = static_cast<uint8_t>(value >> (8 * i));
}
// Recomputes the CRC-32 at the end, as a writer would.
void seal(std::vector<uint8_t>& bytes) {
    // The sum covers everything but its own four bytes, so the buffer must already end with room
    // for them. An edit made after sealing leaves the sum stale, and the file is then refused as
    // damaged.
    uLong crc = crc32(crc32(0L, Z_NULL, 0), bytes.data(), static_cast<uInt>(bytes.size() - 4));
    put_le32(bytes, bytes.size() - 4, static_cast<uint32_t>(crc));
}

struct Section {
    std::string tag;
    size_t at;      // of its tag
    size_t length;  // of its payload
};
std::vector<Section> sections_of(const std::vector<uint8_t>& bytes) {
    std::vector<Section> found;
    size_t at = 32;
    for (uint32_t i = 0; i < le32(bytes, 28); ++i) {
        found.push_back({std::string(bytes.begin() + static_cast<long>(at), bytes.begin() + static_cast<long>(at) + 4),
                         at, le32(bytes, at + 4)});
        at += 8 + found.back().length;
    }
    return found;
}
bool has_section(const std::vector<uint8_t>& bytes, const std::string& tag) {
    for (const Section& s : sections_of(bytes))
        if (s.tag == tag) return true;
    return false;
}
Section section(const std::vector<uint8_t>& bytes, const std::string& tag) {
    for (const Section& s : sections_of(bytes))
        if (s.tag == tag) return s;
    ADD_FAILURE() << "no section " << tag;
    return {};
}

// Everything a load may change, copied for comparison.
struct Snapshot {
    MachineMemory memory;
    uint16_t registers[9];
    uint8_t bytes[4];
    int32_t count;
    FrameSamples samples;
    MouseState mouse;
    KeyState keys;
    bool cartridge;
    bool tape_open;
    bool write_protected;
    uint8_t bit_mask, current_byte;
    int64_t tape_position;
    std::vector<uint32_t> pixels;

    static std::unique_ptr<Snapshot> take() {
        auto s = std::make_unique<Snapshot>();
        s->memory = machine_memory;
        uint16_t r[9] = {cpu.dp_word, cpu.X, cpu.Y, cpu.U, cpu.S, cpu.ea, cpu.D, cpu.PC, cpu.dummy};
        std::memcpy(s->registers, r, sizeof r);
        uint8_t b[4] = {cpu.CC, cpu.hidden_a, cpu.hidden_cc, cpu.hidden_dp};
        std::memcpy(s->bytes, b, sizeof b);
        s->count = frame_instruction_count;
        s->samples = frame_samples;
        s->mouse = mouse_state;
        s->keys = key_state;
        s->cartridge = cartridge_slot.loaded;
        s->tape_open = host_file_is_open(tape_drive.file);
        s->write_protected = tape_drive.write_protected;
        s->bit_mask = tape_drive.bit_mask;
        s->current_byte = tape_drive.current_byte;
        s->tape_position = host_file_position(tape_drive.file);
        s->pixels.assign(test_framebuffer(), test_framebuffer() + FRAMEBUFFER_WIDTH * FRAMEBUFFER_HEIGHT);
        return s;
    }
};

void expect_same(const Snapshot& a, const Snapshot& b, const std::string& context) {
    EXPECT_EQ(std::memcmp(&a.memory, &b.memory, sizeof a.memory), 0) << context;
    EXPECT_EQ(std::memcmp(a.registers, b.registers, sizeof a.registers), 0) << context;
    EXPECT_EQ(std::memcmp(a.bytes, b.bytes, sizeof a.bytes), 0) << context;
    EXPECT_EQ(a.count, b.count) << context;
    EXPECT_EQ(a.samples.count, b.samples.count) << context;
    EXPECT_EQ(a.samples.level, b.samples.level) << context;
    EXPECT_EQ(std::memcmp(a.samples.levels, b.samples.levels, static_cast<size_t>(a.samples.count)), 0) << context;
    EXPECT_EQ(a.mouse.pen_x, b.mouse.pen_x) << context;
    EXPECT_EQ(a.mouse.pen_y, b.mouse.pen_y) << context;
    EXPECT_EQ(a.mouse.mouse_button, b.mouse.mouse_button) << context;
    EXPECT_EQ(std::memcmp(&a.keys, &b.keys, sizeof a.keys), 0) << context;
    EXPECT_EQ(a.cartridge, b.cartridge) << context;
    EXPECT_EQ(a.tape_open, b.tape_open) << context;
    EXPECT_EQ(a.write_protected, b.write_protected) << context;
    EXPECT_EQ(a.bit_mask, b.bit_mask) << context;
    EXPECT_EQ(a.current_byte, b.current_byte) << context;
    EXPECT_EQ(a.tape_position, b.tape_position) << context;
    EXPECT_TRUE(a.pixels == b.pixels) << context;
}

class StateTest : public ::testing::Test {
protected:
    void SetUp() override {
        reset_emulator_state();
        use_scripted_file_dialog();
        cartridge_slot = CartridgeSlot{};
        rom.set_vector(0xFFFE, 0xF000);
        // A loop that keeps the registers, the speaker and the screen busy.
        rom.put(0xF000, {
                            0x10, 0xCE, 0x90, 0x00,  // LDS #$9000
                            0x8E, 0x12, 0x34,        // LDX #$1234
                            0x30, 0x01,              // F007 LEAX 1,X
                            0xBF, 0x00, 0x10,        // STX $0010   video memory
                            0x73, 0xA7, 0xC1,        // COM $A7C1   speaker
                            0x20, 0xF6,              // BRA $F007
                        });
        boot(directory, rom);
    }
    void TearDown() override { tape_close(); }

    // A machine far from its reset state in every part a state holds.
    void make_busy_machine(const std::string& k7_path, bool read_only) {
        // Several frames of the loop move X, the video memory, the speaker and the counters away
        // from their values at boot, which a single reset could otherwise reproduce.
        for (int i = 0; i < 7; ++i) run_frame(FRAME_INSTRUCTIONS);
        // Since 13 is odd, the pattern takes 256 different values before it repeats: 5, 18, 31 and
        // so on. A bank restored at a shifted address would therefore show, unless the shift were
        // a multiple of 256.
        for (size_t i = 0; i < BANK_BYTES; ++i) machine_memory.banks[2][i] = static_cast<uint8_t>(i * 13 + 5);
        bus_write8(BANK_REGISTER, 0x0E);  // bank 2 in the window, writable
        // 0x0A is 5 shifted left by one bit, with the low bit clear. The border is set before the
        // next write so that the off-screen cell lies over it: 0x1F41 is cell 8001, the second of
        // the 192 cells from 8000 to 8191.
        bus_write8(SYSTEM_PORT_A, 0x0A);  // colour plane, border 5
        bus_write8(0x1F41, 0x3C);         // an off-screen cell drawn into the border
        // Distinct marker values, so that two of these fields swapped in the file or on loading
        // would not go unnoticed.
        cpu.dummy = 0xBEEF;
        cpu.hidden_a = 0x11;
        cpu.hidden_cc = 0x22;
        cpu.hidden_dp = 0x33;
        cpu.ea = 0x4567;
        mouse_state = MouseState{142, 92, true};
        key_state.keys[12] = 1;
        cartridge_slot.loaded = true;
        // The bytes count up from 1, so the value read tells the place on the tape: after the
        // three reads below, the next one must give 4.
        write_file(k7_path, {1, 2, 3, 4, 5, 6, 7, 8, 9});
        tape_insert(k7_path, read_only, true);
        // A failed ASSERT leaves only this helper, not the test that called it; the test would go
        // on with a machine that is only partly set up.
        ASSERT_TRUE(host_file_is_open(tape_drive.file));
        tape_read_byte();
        tape_read_byte();
        tape_read_byte();
        // These two are set after the reads, so that the reads cannot replace them. The mask has a
        // single bit, as a load requires: 0x03 is refused as a bad bit mask.
        tape_drive.bit_mask = 0x08;
        tape_drive.current_byte = 0x5A;
    }

    // A fresh session: the same ROM booted, nothing of the saved one.
    void fresh_session() {
        tape_close();
        reset_emulator_state();
        use_scripted_file_dialog();
        cartridge_slot = CartridgeSlot{};
        boot(directory, rom);
        shown().messages.clear();
    }

    std::vector<std::string> message_texts() const {
        std::vector<std::string> texts;
        for (const Message& m : shown().messages) texts.push_back(m.text);
        return texts;
    }

    ScratchDirectory directory;
    RomImage rom;
};

TEST_F(StateTest, FileLayout) {
    std::vector<uint8_t> bytes = state_encode();
    // The smallest possible file is the 32-byte header and the 4-byte CRC; the offsets read below
    // depend on at least that much.
    ASSERT_GE(bytes.size(), 36u);
    EXPECT_EQ(std::memcmp(bytes.data(), "VESKAST\x1A", 8), 0);
    EXPECT_EQ(le32(bytes, 8), STATE_FORMAT_VERSION);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(&bytes[12])), "7.0");
    std::vector<Section> found = sections_of(bytes);
    std::vector<std::pair<std::string, size_t>> layout;
    for (const Section& s : found) layout.emplace_back(s.tag, s.length);
    // Both the order and the sizes are fixed. CPU holds nine words and four bytes, 9 * 2 + 4 = 22.
    // VIDE holds the border and one flag for each of 192 off-screen cells. MEM starts with two
    // single bytes, and 65536 of main memory follow. TAPE has 16 bytes here because no cassette is
    // named; a path would lengthen it.
    const std::vector<std::pair<std::string, size_t>> expected = {
        {"CPU ", 22}, {"PEN ", 8}, {"CART", 1}, {"TAPE", 16}, {"VIDE", 193},
        {"FRAM", 4},  {"CYCL", 21}, {"SPKR", 17}, {"MEM ", 139266}};
    EXPECT_EQ(layout, expected);
    // The last payload is followed by the four CRC bytes and nothing else, which is the rule
    // behind the refusal of bytes after the last section.
    EXPECT_EQ(found.back().at + 8 + found.back().length + 4, bytes.size());
    uLong crc = crc32(crc32(0L, Z_NULL, 0), bytes.data(), static_cast<uInt>(bytes.size() - 4));
    EXPECT_EQ(le32(bytes, bytes.size() - 4), static_cast<uint32_t>(crc));
    // Registers little-endian in their documented order: DP word, X, ...
    const size_t cpu_at = found[0].at + 8;
    // Seven words come before CC, so it sits at 7 * 2 = 14 and PC starts at the odd offset 15. The
    // fields are packed, and therefore PC is read byte by byte.
    EXPECT_EQ(bytes[cpu_at + 2] | bytes[cpu_at + 3] << 8, cpu.X);
    EXPECT_EQ(bytes[cpu_at + 14], cpu.CC);
    EXPECT_EQ(bytes[cpu_at + 15] | bytes[cpu_at + 16] << 8, cpu.PC);
    // Memory: plane, window, then main memory by address.
    const size_t memory_at = found[8].at + 8;
    // The main memory in the file is the patched one: 0x41 at 0xF168 is put there by the reset and
    // is not in the ROM image. The vector keeps the 6809's order, high byte first, unlike the
    // registers above.
    EXPECT_EQ(bytes[memory_at + 2 + 0xF168], 0x41);
    EXPECT_EQ(bytes[memory_at + 2 + 0xFFFE], 0xF0);
}

TEST_F(StateTest, RoundTripIsByteIdenticalAndRestoresTheMachine) {
    // A write-protected cassette: a load always reopens it so.
    make_busy_machine(directory.file("tape.k7"), true);
    const std::vector<uint8_t> saved = state_encode();
    auto before = Snapshot::take();

    fresh_session();
    const FrameSamples fresh_samples = frame_samples;
    std::string reason;
    ASSERT_TRUE(state_apply(saved.data(), saved.size(), reason)) << reason;
    EXPECT_EQ(state_encode(), saved);

    auto after = Snapshot::take();
    // The user's hands are not part of the machine: keys and button released.
    before->keys = KeyState{};
    before->mouse.mouse_button = false;
    // The samples not yet taken are the front end's: a load leaves them alone.
    before->samples = fresh_samples;
    expect_same(*before, *after, "after the load");
    EXPECT_EQ(tape_drive.path, directory.file("tape.k7"));
    EXPECT_TRUE(shown().messages.empty());

    // The menu follows: cartridge loaded, a cassette open.
    EXPECT_FALSE(command_available(Command::LOAD_CARTRIDGE, ON_DESKTOP));
    EXPECT_TRUE(command_available(Command::UNLOAD_CARTRIDGE, ON_DESKTOP));
    EXPECT_FALSE(command_available(Command::OPEN_K7, ON_DESKTOP));
    EXPECT_TRUE(command_available(Command::CLOSE_K7, ON_DESKTOP));
    EXPECT_EQ(tape_read_byte(), 4);  // the saved place on the tape

    // Both go on identically from there.
    run_frame(FRAME_INSTRUCTIONS);
    std::vector<uint8_t> second = state_encode();
    ASSERT_TRUE(state_apply(saved.data(), saved.size(), reason)) << reason;
    tape_read_byte();
    run_frame(FRAME_INSTRUCTIONS);
    EXPECT_EQ(state_encode(), second);
}

// A state whose bank window shows an extension bank runs on from the code
// there, whatever the window showed (and the core last ran from) before it
// was loaded.
TEST_F(StateTest, LoadedStateRunsTheCodeOfItsBankWindow) {
    const uint8_t bank_code[] = {0x86, 0x42, 0xB7, 0x50, 0x00, 0x02};  // LDA #$42, STA $5000, undefined
    const uint8_t main_code[] = {0x86, 0x13, 0xB7, 0x50, 0x00, 0x02};  // LDA #$13, ...
    std::memcpy(machine_memory.banks[1], bank_code, sizeof bank_code);
    std::memcpy(machine_memory.main + 0xB000, main_code, sizeof main_code);
    bus_write8(BANK_REGISTER, 0x05);  // bank 1 in the window
    cpu.PC = 0xB000;
    const std::vector<uint8_t> saved = state_encode();
    // Main memory in the window, and its code run from there.
    bus_write8(BANK_REGISTER, 0x00);
    uint32_t remaining = 3;
    EXPECT_EQ(execute_instructions(remaining, frame_instruction_count), 0x02u);
    EXPECT_EQ(machine_memory.main[0x5000], 0x13);
    std::string reason;
    ASSERT_TRUE(state_apply(saved.data(), saved.size(), reason)) << reason;
    EXPECT_EQ(machine_memory.window_source, WindowSource::BANK_1);
    remaining = 3;
    EXPECT_EQ(execute_instructions(remaining, frame_instruction_count), 0x02u);
    EXPECT_EQ(machine_memory.main[0x5000], 0x42);
}

TEST_F(StateTest, FileRoundTripThroughATemporaryName) {
    make_busy_machine(directory.file("tape.k7"), true);
    const std::string path = directory.file("game.vst");
    // The target already exists with other content, so the save must replace it whole and not fail
    // or append.
    write_file(path, {'o', 'l', 'd'});
    std::string reason;
    ASSERT_TRUE(state_save_file(path, reason)) << reason;
    // Encoding again after the save gives the same bytes as the file, so saving does not itself
    // change the machine.
    EXPECT_EQ(read_file(path), state_encode());
    // Only the state file is left beside the others.
    std::vector<std::string> names;
    // A temporary file left behind by the save would appear as a fourth name. The names are sorted
    // before the comparison because a directory lists its entries in no fixed order.
    for (const auto& entry : std::filesystem::directory_iterator(directory.path()))
        names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{"game.vst", "tape.k7", "veska.sys"}));

    fresh_session();
    ASSERT_TRUE(state_load_file(path, reason)) << reason;
    EXPECT_EQ(read_file(path), state_encode());

    // A directory that does not exist: nothing written, the reason given.
    EXPECT_FALSE(state_save_file(directory.file("none/game.vst"), reason));
    EXPECT_EQ(reason, directory.file("none/game.vst") + ": cannot write: No such file or directory");
}

TEST_F(StateTest, ScreenIsRedrawnPixelForPixel) {
    make_busy_machine(directory.file("tape.k7"), true);
    // 0x1FFF is cell 8191, so its flag is the last of the 192, at index 191. Together with cell
    // 8001 from make_busy_machine, it tests nearly both ends of the flags.
    bus_write8(0x1FFF, 0xA5);  // the last off-screen cell too
    // The pixels are copied now, because the boot in fresh_session draws over the framebuffer.
    const std::vector<uint32_t> screen(test_framebuffer(), test_framebuffer() + FRAMEBUFFER_WIDTH * FRAMEBUFFER_HEIGHT);
    const std::vector<uint8_t> saved = state_encode();
    fresh_session();
    std::string reason;
    ASSERT_TRUE(state_apply(saved.data(), saved.size(), reason)) << reason;
    const std::vector<uint32_t> redrawn(test_framebuffer(), test_framebuffer() + FRAMEBUFFER_WIDTH * FRAMEBUFFER_HEIGHT);
    EXPECT_TRUE(screen == redrawn);
    // Pixel (0, 0) lies in the border, so it must show colour 5 from the 0x0A written to port A.
    // This guards against two screens that agree but are both wrong.
    EXPECT_EQ(test_pixel(0, 0), palette.colours[5]);
}

// A file written by a later VESKA of the same format version: a section
// this one does not know is passed over, and a known section longer than
// its fields is read for the fields known here.
TEST_F(StateTest, UnknownSectionsAndLongerSectionsAreSkipped) {
    make_busy_machine(directory.file("tape.k7"), true);
    const std::vector<uint8_t> saved = state_encode();
    std::vector<uint8_t> later = saved;
    const Section memory_section = section(later, "MEM ");
    // A complete section of 13 bytes: a four-byte tag, the length 5 in four bytes and five bytes
    // of payload. A reader passes over it by its length alone.
    const std::vector<uint8_t> extra = {'X', 'T', 'R', 'A', 5, 0, 0, 0, 1, 2, 3, 4, 5};
    later.insert(later.begin() + static_cast<long>(memory_section.at), extra.begin(), extra.end());
    // The section count must grow with the insertion; otherwise the walk would stop one section
    // early, before the last one, MEM.
    put_le32(later, 28, le32(later, 28) + 1);
    // Looked up after the first insertion, so the offset is right wherever that went in. The two
    // extra bytes go in behind the payload, which leaves the length field at the same place for
    // the next edit: 22 becomes 24.
    const Section cpu_section = section(later, "CPU ");
    later.insert(later.begin() + static_cast<long>(cpu_section.at + 8 + cpu_section.length), {0xAB, 0xCD});
    put_le32(later, cpu_section.at + 4, static_cast<uint32_t>(cpu_section.length + 2));
    seal(later);

    fresh_session();
    std::string reason;
    ASSERT_TRUE(state_apply(later.data(), later.size(), reason)) << reason;
    // The re-encoded file has neither the unknown section nor the two added bytes, so a load drops
    // what it does not know.
    EXPECT_EQ(state_encode(), saved);
}

// A file near the size limit made of 100,000 empty sections of tags this
// VESKA does not know loads (in n log n: see bench_inputs); one of them
// twice is refused, named.
TEST_F(StateTest, AHundredThousandUnknownSections) {
    make_busy_machine(directory.file("tape.k7"), true);
    const std::vector<uint8_t> saved = state_encode();
    std::vector<uint8_t> many = saved;
    std::vector<uint8_t> empties;
    for (uint32_t i = 0; i < 100000; ++i) {
        empties.insert(empties.end(), {'x', static_cast<uint8_t>(i >> 16), static_cast<uint8_t>(i >> 8),
                                       static_cast<uint8_t>(i), 0, 0, 0, 0});
    }
    many.insert(many.begin() + static_cast<long>(section(many, "MEM ").at), empties.begin(), empties.end());
    put_le32(many, 28, le32(many, 28) + 100000);
    seal(many);
    ASSERT_LT(many.size(), STATE_FILE_MAX_BYTES);

    fresh_session();
    std::string reason;
    ASSERT_TRUE(state_apply(many.data(), many.size(), reason)) << reason;
    EXPECT_EQ(state_encode(), saved);

    std::vector<uint8_t> twice = many;
    const size_t first = section(twice, "MEM ").at - 8 * 100000;
    std::copy_n(&twice[first + 8 * 5], 4, &twice[first + 8 * 99999]);  // the last empty one as the sixth
    seal(twice);
    EXPECT_FALSE(state_check(twice.data(), twice.size(), reason));
    EXPECT_EQ(reason, std::string("section 'x") + '\0' + '\0' + '\5' + "' appears twice");
}

// A version 1 file, as earlier VESKAs wrote it: the light pen as a mouse
// position in the drawing area, the border as the colour numbers it showed,
// and the sound buffer being filled. It loads as the same machine.
std::vector<uint8_t> version_1_file(const std::vector<uint8_t>& version_2, uint32_t mouse_x, uint32_t mouse_y) {
    std::vector<uint8_t> out(version_2.begin(), version_2.begin() + 32);
    put_le32(out, 8, 1);
    put_le32(out, 28, 7);
    auto add = [&out](const char* tag, const std::vector<uint8_t>& payload) {
        out.insert(out.end(), tag, tag + 4);
        std::vector<uint8_t> length(4);
        put_le32(length, 0, static_cast<uint32_t>(payload.size()));
        out.insert(out.end(), length.begin(), length.end());
        out.insert(out.end(), payload.begin(), payload.end());
    };
    auto payload = [&version_2](const char* tag) {
        const Section s = section(version_2, tag);
        return std::vector<uint8_t>(version_2.begin() + static_cast<long>(s.at + 8),
                                    version_2.begin() + static_cast<long>(s.at + 8 + s.length));
    };
    auto colour_number = [](uint32_t pixel) {
        for (uint8_t i = 0; i < 16; ++i)
            if (palette.colours[i] == pixel) return i;
        return uint8_t{0xFF};
    };
    add("CPU ", payload("CPU "));
    std::vector<uint8_t> pen(8);
    put_le32(pen, 0, mouse_x);
    put_le32(pen, 4, mouse_y);
    add("PEN ", pen);
    add("CART", payload("CART"));
    add("TAPE", payload("TAPE"));
    std::vector<uint8_t> video = {colour_number(test_pixel(0, 0))};
    for (int cell = 8000; cell < 8192; ++cell)
        for (int i = 0; i < 8; ++i) video.push_back(colour_number(test_pixel(8 + 8 * (cell % 40) + i, 8 + cell / 40)));
    add("VIDE", video);
    std::vector<uint8_t> frame = payload("FRAM");
    frame.insert(frame.end(), {17, 0, 0, 0, 0x80});
    frame.insert(frame.end(), 8192, 0x80);  // version 1's sound buffer
    add("FRAM", frame);
    add("MEM ", payload("MEM "));
    out.insert(out.end(), 4, 0);
    seal(out);
    return out;
}

TEST_F(StateTest, VersionOneFilesStillLoad) {
    make_busy_machine(directory.file("tape.k7"), true);
    bus_write8(0x1FFF, 0xA5);  // the last off-screen cell drawn too; 8000 is under the border
    const std::vector<uint8_t> saved = state_encode();
    const std::vector<uint32_t> screen(test_framebuffer(), test_framebuffer() + FRAMEBUFFER_WIDTH * FRAMEBUFFER_HEIGHT);
    // The pen at MO5 (142, 92) was saved as the mouse at (300, 200) at zoom 2.
    const std::vector<uint8_t> old = version_1_file(saved, 300, 200);

    fresh_session();
    std::string reason;
    ASSERT_TRUE(state_apply(old.data(), old.size(), reason)) << reason;
    EXPECT_EQ(state_encode(), saved);
    EXPECT_TRUE(std::vector<uint32_t>(test_framebuffer(), test_framebuffer() + FRAMEBUFFER_WIDTH * FRAMEBUFFER_HEIGHT) ==
                screen);
    EXPECT_EQ(video_state.off_screen_drawn[0], 0);
    EXPECT_EQ(video_state.off_screen_drawn[1], 1);
    EXPECT_EQ(video_state.off_screen_drawn[191], 1);

    // Its checks hold as before.
    std::vector<uint8_t> bad = old;
    bad[section(bad, "FRAM").at + 8 + 8] = 0x40;  // speaker level
    seal(bad);
    EXPECT_FALSE(state_apply(bad.data(), bad.size(), reason));
    EXPECT_EQ(reason, "section 'FRAM': bad speaker level");

    // A bad field, then a cassette path length far past the file.
    bad = old;
    const Section tape = section(bad, "TAPE");
    bad[tape.at + 8 + 2] = 0x03;
    put_le32(bad, tape.at + 8 + 12, 16u << 20);
    seal(bad);
    EXPECT_FALSE(state_apply(bad.data(), bad.size(), reason));
    EXPECT_EQ(reason, "section 'TAPE': bad bit mask");
}

// A state saved while the debugger holds a frame in its middle holds the
// frame's place: loaded into another session, the machine goes on with the
// same frame and runs exactly as the one that went on, in either timing.
// Files without that place load as between frames.
TEST_F(StateTest, AStateSavedInTheMiddleOfAFrameGoesOnFromThere) {
    for (bool cycles : {false, true}) {
        SCOPED_TRACE(cycles ? "cycle timing" : "instruction timing");
        fresh_session();
        timing_settings.cycle_timing = cycles;
        for (int i = 0; i < 3; ++i) run_frame(FRAME_INSTRUCTIONS);
        // Stopped at the store to the speaker, some way into a frame.
        debugger_add_breakpoint(0xF00C, BreakCondition{});
        for (int i = 0; i < 40 && !debugger.stopped; ++i) run_frame(FRAME_INSTRUCTIONS);
        ASSERT_TRUE(debugger.stopped);
        for (int i = 0; i < 129; ++i) {
            debugger_resume(StepMode::INSTRUCTION);
            run_frame(FRAME_INSTRUCTIONS);
        }
        ASSERT_TRUE(frame_in_progress());
        const std::vector<uint8_t> saved = state_encode();
        EXPECT_TRUE(has_section(saved, "PROG"));
        debugger_clear();
        // The machine that went on.
        auto run_on = [] {
            std::vector<uint8_t> trace;
            for (int frame = 0; frame < 3; ++frame) {
                run_frame(FRAME_INSTRUCTIONS);
                trace.push_back(static_cast<uint8_t>(frame_instruction_count));
                trace.push_back(static_cast<uint8_t>(frame_instruction_count >> 8));
            }
            const std::vector<uint8_t> state = state_encode();
            trace.insert(trace.end(), state.begin(), state.end());
            return trace;
        };
        const std::vector<uint8_t> went_on = run_on();

        fresh_session();
        timing_settings.cycle_timing = cycles;
        std::string reason;
        ASSERT_TRUE(state_apply(saved.data(), saved.size(), reason)) << reason;
        EXPECT_TRUE(frame_in_progress());
        EXPECT_EQ(state_encode(), saved);
        EXPECT_TRUE(run_on() == went_on) << "the loaded machine runs as the one that went on";
        EXPECT_FALSE(frame_in_progress());
        EXPECT_FALSE(has_section(state_encode(), "PROG")) << "between frames: no such section";
    }
}

// A state names a cassette; whatever it says, loading never lets VESKA
// write to that file: it is reopened write-protected and read-only.
TEST_F(StateTest, CassetteNamedByAStateIsNeverWritten) {
    const std::string precious = directory.file("home/notes.k7");
    std::filesystem::create_directories(directory.path() / "home");
    make_busy_machine(precious, false);  // writable where it was saved
    // Without a writable cassette at the time of saving, the write protection found after the load
    // would prove nothing.
    ASSERT_FALSE(tape_drive.write_protected);
    const std::vector<uint8_t> saved = state_encode();
    const std::vector<uint8_t> content = read_file(precious);

    fresh_session();
    std::string reason;
    ASSERT_TRUE(state_apply(saved.data(), saved.size(), reason)) << reason;
    ASSERT_TRUE(host_file_is_open(tape_drive.file));
    EXPECT_TRUE(tape_drive.write_protected);
    // 0x77 is not among the tape's nine bytes, so if it reached the file the comparison at the end
    // would show it.
    set_a(0x77);
    hook_tape_write_byte();
    // The flag and the way the file was opened are two separate barriers. With the flag cleared
    // the write gets as far as the file and fails there, which is why the second message is a
    // write error and not the protection message.
    tape_drive.write_protected = false;  // even forced, the file is read-only
    hook_tape_write_byte();
    EXPECT_EQ(message_texts(), (std::vector<std::string>{"K7 is write protected", "K7 file write error"}));
    EXPECT_EQ(read_file(precious), content);
}

TEST_F(StateTest, CassetteThatCannotBeReopenedStaysClosed) {
    const std::string path = directory.file("tape.k7");
    make_busy_machine(path, true);
    const std::vector<uint8_t> saved = state_encode();
    struct Case {
        const char* name;
        void (*make)(const std::string& path);
        const char* reason;
    };
    const Case cases[] = {
        {"missing", [](const std::string&) {}, "No such file or directory"},
        {"directory", [](const std::string& p) { std::filesystem::create_directory(p); }, "Is a directory"},
        {"fifo", [](const std::string& p) { ASSERT_EQ(mkfifo(p.c_str(), 0600), 0); }, "Is a FIFO, not a file"},
    };
    for (const Case& c : cases) {
        fresh_session();
        std::filesystem::remove_all(path);
        c.make(path);
        std::string reason;
        ASSERT_TRUE(state_apply(saved.data(), saved.size(), reason)) << c.name << ": " << reason;
        EXPECT_FALSE(host_file_is_open(tape_drive.file)) << c.name;
        EXPECT_TRUE(tape_drive.write_protected) << c.name;
        EXPECT_EQ(message_texts(), std::vector<std::string>{"K7 file open error"}) << c.name;
        if (!shown().messages.empty()) {
            EXPECT_EQ(shown().messages[0].detail, path + ": " + c.reason) << c.name;
        }
        EXPECT_TRUE(command_available(Command::OPEN_K7, ON_DESKTOP)) << c.name;
        EXPECT_FALSE(command_available(Command::CLOSE_K7, ON_DESKTOP)) << c.name;
        EXPECT_EQ(std::string(c.name) == "missing", !std::filesystem::exists(path)) << "nothing created";
        // The rest of the machine is the saved one.
        EXPECT_EQ(tape_drive.bit_mask, 0x08);
        EXPECT_EQ(cpu.dummy, 0xBEEF);
    }
}

// A state comes from anyone: the cassette it names is reopened only if it is
// a regular file named as a K7 file (any case) outside /proc, /sys and
// /dev, where its links lead included. Otherwise the state loads without a
// tape, with one "K7 file open error" naming the file and the reason.
TEST_F(StateTest, CassetteNamedByAStateMustBeAK7File) {
    const std::string tape = directory.file("tape.k7");
    make_busy_machine(tape, true);
    write_file(directory.file("notes.txt"), {1, 2, 3, 4, 5, 6, 7, 8, 9});
    write_file(directory.file("UPPER.K7"), {1, 2, 3, 4, 5, 6, 7, 8, 9});
    std::filesystem::create_symlink("/etc/passwd", directory.file("passwd.k7"));
    std::filesystem::create_symlink("/dev/zero", directory.file("zero.k7"));
    std::filesystem::create_symlink(tape, directory.file("alias.k7"));
    std::filesystem::create_symlink(directory.file("notes.txt"), directory.file("notes.k7"));
    const char* const NOT_A_TAPE = "not a K7 file";
    struct Case {
        std::string path;
        const char* reason;  // null: reopened
    };
    const Case cases[] = {
        {"/etc/passwd", NOT_A_TAPE},
        {directory.file("notes.txt"), NOT_A_TAPE},
        {"/proc/self/mem", NOT_A_TAPE},
        {"/proc/self/cwd/" + directory.file("tape.k7").substr(1), NOT_A_TAPE},
        {"/sys/kernel/notes.k7", NOT_A_TAPE},
        {"/dev/zero.k7", NOT_A_TAPE},
        {directory.file("passwd.k7"), NOT_A_TAPE},
        {directory.file("zero.k7"), NOT_A_TAPE},
        {directory.file("notes.k7"), NOT_A_TAPE},
        {directory.file("gone.k7"), "No such file or directory"},
        {directory.file("UPPER.K7"), nullptr},
        {directory.file("alias.k7"), nullptr},
        {tape, nullptr},
    };
    for (const Case& c : cases) {
        // The state as someone may have written it, naming that file.
        tape_insert(tape, true, false);
        ASSERT_TRUE(host_file_seek_to(tape_drive.file, 3));
        tape_drive.path = c.path;
        const std::vector<uint8_t> saved = state_encode();

        fresh_session();
        std::string reason;
        ASSERT_TRUE(state_apply(saved.data(), saved.size(), reason)) << c.path << ": " << reason;
        EXPECT_TRUE(tape_drive.write_protected) << c.path;
        if (c.reason == nullptr) {
            EXPECT_TRUE(host_file_is_open(tape_drive.file)) << c.path;
            EXPECT_EQ(host_file_position(tape_drive.file), 3) << c.path;
            EXPECT_EQ(message_texts(), std::vector<std::string>{}) << c.path;
            continue;
        }
        EXPECT_FALSE(host_file_is_open(tape_drive.file)) << c.path;
        ASSERT_EQ(message_texts(), std::vector<std::string>{"K7 file open error"}) << c.path;
        EXPECT_EQ(shown().messages[0].detail, c.path + ": " + c.reason);
        EXPECT_TRUE(command_available(Command::OPEN_K7, ON_DESKTOP)) << c.path;
        EXPECT_EQ(cpu.dummy, 0xBEEF) << "the rest of the state is loaded";
    }
}

// Every bad file is refused with its reason; the machine is untouched.
TEST_F(StateTest, BadFilesLeaveTheMachineUntouched) {
    const std::vector<uint8_t> good = state_encode();
    make_busy_machine(directory.file("tape.k7"), true);
    auto before = Snapshot::take();

    auto edited = [&](auto edit) {
        std::vector<uint8_t> bytes = good;
        edit(bytes);
        return bytes;
    };
    const Section cpu_section = section(good, "CPU ");
    const Section memory_section = section(good, "MEM ");
    const Section tape_section = section(good, "TAPE");
    const Section video_section = section(good, "VIDE");
    struct Case {
        std::string name;
        std::vector<uint8_t> bytes;
        std::string reason;
    };
    std::vector<Case> cases = {
        {"empty", {}, "empty file"},
        {"wrong magic", edited([](auto& b) { b[3] = 'X'; }), "not a VESKA state file"},
        {"short other file", {'P', 'K'}, "not a VESKA state file"},
        {"newer version", edited([](auto& b) { put_le32(b, 8, 3), seal(b); }),
         "format version 3 is newer than this VESKA reads (2)"},
        {"version 0", edited([](auto& b) { put_le32(b, 8, 0), seal(b); }), "unknown format version 0"},
        {"CRC mismatch", edited([&](auto& b) { b[memory_section.at + 8 + 0x3000] ^= 0x01; }),
         "damaged (CRC-32 mismatch)"},
        {"CRC itself", edited([](auto& b) { b.back() ^= 0x80; }), "damaged (CRC-32 mismatch)"},
        {"CPU section too short", edited([&](auto& b) {
             b.erase(b.begin() + static_cast<long>(cpu_section.at + 8 + 21));
             put_le32(b, cpu_section.at + 4, 21);
             seal(b);
         }),
         "section 'CPU ' has 21 bytes, 22 expected"},
        {"section too short", edited([&](auto& b) {
             b.erase(b.begin() + static_cast<long>(memory_section.at + 8));
             put_le32(b, memory_section.at + 4, static_cast<uint32_t>(memory_section.length - 1));
             seal(b);
         }),
         "section 'MEM ' has 139265 bytes, 139266 expected"},
        {"length past the end", edited([&](auto& b) { put_le32(b, memory_section.at + 4, 0x7FFFFFFF); }), "truncated"},
        {"section renamed", edited([&](auto& b) { b[cpu_section.at] = 'Q', seal(b); }),
         "section 'CPU ' is missing"},
        {"section twice", edited([&](auto& b) { std::memcpy(&b[cpu_section.at], "CART", 4), seal(b); }),
         "section 'CART' appears twice"},
        {"cycle carry", edited([&](auto& b) {
             const Section cycles = section(b, "CYCL");
             b[cycles.at + 8] = 1;                    // running
             put_le32(b, cycles.at + 8 + 1, 100000);  // carry
             seal(b);
         }),
         "section 'CYCL': bad cycle carry"},
        {"off-screen cell flag", edited([&](auto& b) { b[video_section.at + 8 + 1 + 5] = 2, seal(b); }),
         "section 'VIDE': bad off-screen cell"},
        {"bytes after the end", edited([](auto& b) { b.push_back(0); }), "bytes after the last section"},
        {"video plane", edited([&](auto& b) { b[memory_section.at + 8] = 2, seal(b); }),
         "section 'MEM ': bad video plane"},
        {"bank register", edited([&](auto& b) { b[memory_section.at + 8 + 2 + BANK_REGISTER] = 0x04, seal(b); }),
         "section 'MEM ': bad bank register"},
        {"bit mask", edited([&](auto& b) { b[tape_section.at + 8 + 2] = 0x03, seal(b); }),
         "section 'TAPE': bad bit mask"},
        // A bad field, then a path length far past the file: the length
        // after the first failure is never used to read.
        {"bit mask, then a path length past the end", edited([&](auto& b) {
             b[tape_section.at + 8 + 2] = 0x03;
             put_le32(b, tape_section.at + 8 + 12, 16u << 20);
             seal(b);
         }),
         "section 'TAPE': bad bit mask"},
        {"border colour", edited([&](auto& b) { b[video_section.at + 8] = 16, seal(b); }),
         "section 'VIDE': bad border colour"},
    };
    for (const Case& c : cases) {
        std::string reason;
        EXPECT_FALSE(state_check(c.bytes.data(), c.bytes.size(), reason)) << c.name;
        EXPECT_FALSE(state_apply(c.bytes.data(), c.bytes.size(), reason)) << c.name;
        EXPECT_EQ(reason, c.reason) << c.name;
        expect_same(*before, *Snapshot::take(), c.name);
    }
    EXPECT_TRUE(shown().messages.empty());

    // Cut at every length: refused without a change.
    for (size_t length = 1; length < good.size(); ++length) {
        std::string reason;
        ASSERT_FALSE(state_apply(good.data(), length, reason)) << length;
        ASSERT_EQ(reason, "truncated") << length;
    }
    expect_same(*before, *Snapshot::take(), "after every truncation");
}

TEST_F(StateTest, BadFilesOnDisk) {
    const std::vector<uint8_t> good = state_encode();
    make_busy_machine(directory.file("tape.k7"), true);
    auto before = Snapshot::take();

    const std::string zeros = directory.file("zeros.vst");
    {
        int fd = open(zeros.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        ASSERT_GE(fd, 0);
        // 1 << 30 is the 1073741824 bytes named in the expected reason. The size alone must cause
        // the refusal, so the file can be all holes.
        ASSERT_EQ(ftruncate(fd, off_t{1} << 30), 0);  // sparse: no disk used
        close(fd);
    }
    const std::string fifo = directory.file("pipe.vst");
    // Nothing ever opens this FIFO for writing, so a load that opened it in the ordinary blocking
    // way would hang the test.
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    {
        int fd = socket(AF_UNIX, SOCK_STREAM, 0);
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        const std::string socket_path = directory.file("socket.vst");
        // The path must be strictly shorter than the field, so that the zeroed address keeps a
        // terminating null after it. A very long scratch path stops the test here.
        ASSERT_LT(socket_path.size(), sizeof address.sun_path);
        std::copy(socket_path.begin(), socket_path.end(), address.sun_path);
        // Binding creates the socket's entry in the directory, and it remains after the descriptor
        // is closed.
        ASSERT_EQ(bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
        close(fd);
    }
    std::filesystem::create_directory(directory.file("folder.vst"));
    write_file(directory.file("empty.vst"), {});
    // 70000 falls inside the MEM payload, which starts at byte 386 of 139656, so the header and
    // all the other sections are whole. The 20 bytes of the next file end inside the 32-byte
    // header.
    write_file(directory.file("half.vst"), std::vector<uint8_t>(good.begin(), good.begin() + 70000));
    write_file(directory.file("header.vst"), std::vector<uint8_t>(good.begin(), good.begin() + 20));

    const std::vector<std::pair<std::string, std::string>> cases = {
        {"missing.vst", "cannot open: No such file or directory"},
        {"empty.vst", "empty file"},
        {"half.vst", "truncated"},
        {"header.vst", "truncated"},
        {"zeros.vst", "too large for a state file (1073741824 bytes)"},
        {"folder.vst", "is a directory"},
        {"pipe.vst", "is not a regular file"},
        {"socket.vst", "is a socket, not a file"},
    };
    for (const auto& [name, why] : cases) {
        std::string reason;
        EXPECT_FALSE(state_load_file(directory.file(name), reason)) << name;
        // Loading by name puts the path in front of the reason, unlike state_apply, which has no
        // name to give.
        EXPECT_EQ(reason, directory.file(name) + ": " + why);
        expect_same(*before, *Snapshot::take(), name);
    }
}

// Tools > Save state onto a FIFO never freezes the program: with no reader
// it is refused at once; with a reader that takes nothing, the write gives
// up once nothing has been read for HOST_OUTPUT_STALL_SECONDS.
TEST_F(StateTest, SaveOntoAFifoNeverWaitsForEver) {
    const std::string fifo = directory.file("pipe.vst");
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    scripted_file_dialog.choices.push_back(FileDialogResult{true, fifo, false});
    const auto start = std::chrono::steady_clock::now();
    state_save_command();
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(2));
    EXPECT_EQ(message_texts(),
              std::vector<std::string>{"State file error: " + fifo + ": cannot write: no process is reading it"});

    shown().messages.clear();
    int reader = open(fifo.c_str(), O_RDONLY | O_NONBLOCK);
    ASSERT_GE(reader, 0);
    std::string reason;
    EXPECT_FALSE(state_save_file(fifo, reason)) << "a state is larger than what the FIFO holds";
    close(reader);
    EXPECT_EQ(reason, fifo + ": cannot write: nothing was read from it for " +
                          std::to_string(HOST_OUTPUT_STALL_SECONDS) + " s");
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(HOST_OUTPUT_STALL_SECONDS + 5));
}

TEST_F(StateTest, MenuCommands) {
    make_busy_machine(directory.file("tape.k7"), true);
    const std::string path = directory.file("menu.vst");
    file_folders = FileFolders{};
    scripted_file_dialog.choices.push_back(FileDialogResult{true, path, false});
    state_save_command();
    state_save_command();  // cancelled
    ASSERT_EQ(scripted_file_dialog.requests.size(), 2u);
    for (size_t i : {0u, 1u}) {
        const FileDialogRequest& request = scripted_file_dialog.requests[i];
        ASSERT_EQ(request.filters.size(), 1u);
        EXPECT_EQ(request.filters[0].description, "VESKA state (*.vst)");
        EXPECT_EQ(request.filters[0].pattern, "*.vst");
        EXPECT_EQ(request.default_extension, "vst");
        // The home folder at first, then the folder the state was saved in.
        EXPECT_EQ(request.initial_directory, i == 0 ? home_folder() : directory.path().string() + "/");
        EXPECT_TRUE(request.save);
    }
    const std::vector<uint8_t> saved = read_file(path);

    fresh_session();
    state_load_command();  // cancelled: nothing changes
    ASSERT_EQ(scripted_file_dialog.requests.size(), 1u);
    EXPECT_FALSE(scripted_file_dialog.requests[0].save);
    EXPECT_FALSE(cartridge_slot.loaded);
    scripted_file_dialog.choices.push_back(FileDialogResult{true, path, true});
    state_load_command();
    EXPECT_EQ(state_encode(), saved);

    // A bad file: one message with the reason, caption "VESKA error".
    auto before = Snapshot::take();
    scripted_file_dialog.choices.push_back(FileDialogResult{true, directory.file("tape.k7"), true});
    state_load_command();
    ASSERT_EQ(shown().messages.size(), 1u);
    EXPECT_EQ(shown().messages[0].text,
              "State file error: " + directory.file("tape.k7") + ": not a VESKA state file");
    EXPECT_EQ(shown().messages[0].caption, "VESKA error");
    EXPECT_EQ(shown().messages[0].icon, MessageIcon::EXCLAMATION);
    expect_same(*before, *Snapshot::take(), "bad file from the menu");
}

}  // namespace

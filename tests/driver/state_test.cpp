// State files: the format as the README gives it, the round trip, what a
// load restores and releases, the cassette it reopens (never writably), and
// every kind of bad file, each leaving the machine exactly as it was.
#include <gtest/gtest.h>

#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <memory>
#include <sys/stat.h>
#include <unistd.h>
#include <zlib.h>

#include "cpu.h"
#include "driver.h"
#include "file_commands.h"
#include "harness.h"
#include "machine.h"
#include "platform_headless.h"
#include "state.h"

using namespace veska;

namespace {

uint32_t le32(const std::vector<uint8_t>& bytes, size_t at) {
    return static_cast<uint32_t>(bytes[at] | bytes[at + 1] << 8 | bytes[at + 2] << 16) |
           static_cast<uint32_t>(bytes[at + 3]) << 24;
}
void put_le32(std::vector<uint8_t>& bytes, size_t at, uint32_t value) {
    for (size_t i = 0; i < 4; ++i) bytes[at + i] = static_cast<uint8_t>(value >> (8 * i));
}
// Recomputes the CRC-32 at the end, as a writer would.
void seal(std::vector<uint8_t>& bytes) {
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
    AudioStream audio;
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
        s->audio = audio_stream;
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
    EXPECT_EQ(std::memcmp(a.audio.buffers, b.audio.buffers, sizeof a.audio.buffers), 0) << context;
    EXPECT_EQ(a.audio.fill_buffer, b.audio.fill_buffer) << context;
    EXPECT_EQ(a.audio.write_index, b.audio.write_index) << context;
    EXPECT_EQ(a.audio.level, b.audio.level) << context;
    EXPECT_EQ(a.mouse.mouse_x, b.mouse.mouse_x) << context;
    EXPECT_EQ(a.mouse.mouse_y, b.mouse.mouse_y) << context;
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
        for (int i = 0; i < 7; ++i) run_frame(FRAME_INSTRUCTIONS);
        for (size_t i = 0; i < BANK_BYTES; ++i) machine_memory.banks[2][i] = static_cast<uint8_t>(i * 13 + 5);
        bus_write8(BANK_REGISTER, 0x0E);  // bank 2 in the window, writable
        bus_write8(SYSTEM_PORT_A, 0x0A);  // colour plane, border 5
        bus_write8(0x1F41, 0x3C);         // an off-screen cell drawn into the border
        cpu.dummy = 0xBEEF;
        cpu.hidden_a = 0x11;
        cpu.hidden_cc = 0x22;
        cpu.hidden_dp = 0x33;
        cpu.ea = 0x4567;
        mouse_state = MouseState{300, 200, true};
        key_state.keys[12] = 1;
        cartridge_slot.loaded = true;
        write_file(k7_path, {1, 2, 3, 4, 5, 6, 7, 8, 9});
        tape_insert(k7_path, read_only, true);
        ASSERT_TRUE(host_file_is_open(tape_drive.file));
        tape_read_byte();
        tape_read_byte();
        tape_read_byte();
        tape_drive.bit_mask = 0x08;
        tape_drive.current_byte = 0x5A;
    }

    // A fresh session: the same ROM booted, nothing of the saved one.
    void fresh_session() {
        tape_close();
        reset_emulator_state();
        cartridge_slot = CartridgeSlot{};
        boot(directory, rom);
        headless_platform.messages.clear();
    }

    std::vector<std::string> message_texts() const {
        std::vector<std::string> texts;
        for (const MessageBoxRequest& m : headless_platform.messages) texts.push_back(m.text);
        return texts;
    }

    ScratchDirectory directory;
    RomImage rom;
};

TEST_F(StateTest, FileLayout) {
    std::vector<uint8_t> bytes = state_encode();
    ASSERT_GE(bytes.size(), 36u);
    EXPECT_EQ(std::memcmp(bytes.data(), "VESKAST\x1A", 8), 0);
    EXPECT_EQ(le32(bytes, 8), STATE_FORMAT_VERSION);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(&bytes[12])), "7.0");
    std::vector<Section> found = sections_of(bytes);
    std::vector<std::pair<std::string, size_t>> layout;
    for (const Section& s : found) layout.emplace_back(s.tag, s.length);
    const std::vector<std::pair<std::string, size_t>> expected = {
        {"CPU ", 22}, {"PEN ", 8}, {"CART", 1}, {"TAPE", 16}, {"VIDE", 1537}, {"FRAM", 8201}, {"MEM ", 139266}};
    EXPECT_EQ(layout, expected);
    EXPECT_EQ(found.back().at + 8 + found.back().length + 4, bytes.size());
    uLong crc = crc32(crc32(0L, Z_NULL, 0), bytes.data(), static_cast<uInt>(bytes.size() - 4));
    EXPECT_EQ(le32(bytes, bytes.size() - 4), static_cast<uint32_t>(crc));
    // Registers little-endian in their documented order: DP word, X, ...
    const size_t cpu_at = found[0].at + 8;
    EXPECT_EQ(bytes[cpu_at + 2] | bytes[cpu_at + 3] << 8, cpu.X);
    EXPECT_EQ(bytes[cpu_at + 14], cpu.CC);
    EXPECT_EQ(bytes[cpu_at + 15] | bytes[cpu_at + 16] << 8, cpu.PC);
    // Memory: plane, window, then main memory by address.
    const size_t memory_at = found[6].at + 8;
    EXPECT_EQ(bytes[memory_at + 2 + 0xF168], 0x41);
    EXPECT_EQ(bytes[memory_at + 2 + 0xFFFE], 0xF0);
}

TEST_F(StateTest, RoundTripIsByteIdenticalAndRestoresTheMachine) {
    // A write-protected cassette: a load always reopens it so.
    make_busy_machine(directory.file("tape.k7"), true);
    const std::vector<uint8_t> saved = state_encode();
    auto before = Snapshot::take();

    fresh_session();
    std::string reason;
    ASSERT_TRUE(state_apply(saved.data(), saved.size(), reason)) << reason;
    EXPECT_EQ(state_encode(), saved);

    auto after = Snapshot::take();
    // The user's hands are not part of the machine: keys and button released.
    before->keys = KeyState{};
    before->mouse.mouse_button = false;
    expect_same(*before, *after, "after the load");
    EXPECT_EQ(tape_drive.path, directory.file("tape.k7"));
    EXPECT_TRUE(headless_platform.messages.empty());

    // The menu follows: cartridge loaded, a cassette open.
    EXPECT_FALSE(headless_menu_enabled(MENU_LOAD_CARTRIDGE));
    EXPECT_TRUE(headless_menu_enabled(MENU_UNLOAD_CARTRIDGE));
    EXPECT_FALSE(headless_menu_enabled(MENU_OPEN_K7));
    EXPECT_TRUE(headless_menu_enabled(MENU_CLOSE_K7));
    EXPECT_EQ(tape_read_byte(), 4);  // the saved place on the tape

    // Both go on identically from there.
    run_frame(FRAME_INSTRUCTIONS);
    std::vector<uint8_t> second = state_encode();
    ASSERT_TRUE(state_apply(saved.data(), saved.size(), reason)) << reason;
    tape_read_byte();
    run_frame(FRAME_INSTRUCTIONS);
    EXPECT_EQ(state_encode(), second);
}

TEST_F(StateTest, FileRoundTripThroughATemporaryName) {
    make_busy_machine(directory.file("tape.k7"), true);
    const std::string path = directory.file("game.vst");
    write_file(path, {'o', 'l', 'd'});
    std::string reason;
    ASSERT_TRUE(state_save_file(path, reason)) << reason;
    EXPECT_EQ(read_file(path), state_encode());
    // Only the state file is left beside the others.
    std::vector<std::string> names;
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
    bus_write8(0x1FFF, 0xA5);  // the last off-screen cell too
    const std::vector<uint32_t> screen(test_framebuffer(), test_framebuffer() + FRAMEBUFFER_WIDTH * FRAMEBUFFER_HEIGHT);
    const std::vector<uint8_t> saved = state_encode();
    fresh_session();
    std::string reason;
    ASSERT_TRUE(state_apply(saved.data(), saved.size(), reason)) << reason;
    const std::vector<uint32_t> redrawn(test_framebuffer(), test_framebuffer() + FRAMEBUFFER_WIDTH * FRAMEBUFFER_HEIGHT);
    EXPECT_TRUE(screen == redrawn);
    EXPECT_EQ(test_pixel(0, 0), palette.colours[5]);
}

// A state names a cassette; whatever it says, loading never lets VESKA
// write to that file: it is reopened write-protected and read-only.
TEST_F(StateTest, CassetteNamedByAStateIsNeverWritten) {
    const std::string precious = directory.file("home/notes.k7");
    std::filesystem::create_directories(directory.path() / "home");
    make_busy_machine(precious, false);  // writable where it was saved
    ASSERT_FALSE(tape_drive.write_protected);
    const std::vector<uint8_t> saved = state_encode();
    const std::vector<uint8_t> content = read_file(precious);

    fresh_session();
    std::string reason;
    ASSERT_TRUE(state_apply(saved.data(), saved.size(), reason)) << reason;
    ASSERT_TRUE(host_file_is_open(tape_drive.file));
    EXPECT_TRUE(tape_drive.write_protected);
    set_a(0x77);
    hook_tape_write_byte();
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
    };
    const Case cases[] = {
        {"missing", [](const std::string&) {}},
        {"directory", [](const std::string& p) { std::filesystem::create_directory(p); }},
        {"fifo", [](const std::string& p) { ASSERT_EQ(mkfifo(p.c_str(), 0600), 0); }},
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
        EXPECT_TRUE(headless_menu_enabled(MENU_OPEN_K7)) << c.name;
        EXPECT_FALSE(headless_menu_enabled(MENU_CLOSE_K7)) << c.name;
        EXPECT_EQ(std::string(c.name) == "missing", !std::filesystem::exists(path)) << "nothing created";
        // The rest of the machine is the saved one.
        EXPECT_EQ(tape_drive.bit_mask, 0x08);
        EXPECT_EQ(cpu.dummy, 0xBEEF);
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
        {"newer version", edited([](auto& b) { put_le32(b, 8, 2), seal(b); }),
         "format version 2 is newer than this VESKA reads (1)"},
        {"version 0", edited([](auto& b) { put_le32(b, 8, 0), seal(b); }), "unknown format version 0"},
        {"CRC mismatch", edited([&](auto& b) { b[memory_section.at + 8 + 0x3000] ^= 0x01; }),
         "damaged (CRC-32 mismatch)"},
        {"CRC itself", edited([](auto& b) { b.back() ^= 0x80; }), "damaged (CRC-32 mismatch)"},
        {"section too long", edited([&](auto& b) {
             b.insert(b.begin() + static_cast<long>(cpu_section.at + 8 + 22), 0x00);
             put_le32(b, cpu_section.at + 4, 23);
             seal(b);
         }),
         "section 'CPU ' has 23 bytes, 22 expected"},
        {"section too short", edited([&](auto& b) {
             b.erase(b.begin() + static_cast<long>(memory_section.at + 8));
             put_le32(b, memory_section.at + 4, static_cast<uint32_t>(memory_section.length - 1));
             seal(b);
         }),
         "section 'MEM ' has 139265 bytes, 139266 expected"},
        {"length past the end", edited([&](auto& b) { put_le32(b, memory_section.at + 4, 0x7FFFFFFF); }), "truncated"},
        {"section renamed", edited([&](auto& b) { b[cpu_section.at] = 'Q', seal(b); }),
         "section 1 is 'QPU ', 'CPU ' expected"},
        {"bytes after the end", edited([](auto& b) { b.push_back(0); }), "bytes after the last section"},
        {"video plane", edited([&](auto& b) { b[memory_section.at + 8] = 2, seal(b); }),
         "section 'MEM ': bad video plane"},
        {"bank register", edited([&](auto& b) { b[memory_section.at + 8 + 2 + BANK_REGISTER] = 0x04, seal(b); }),
         "section 'MEM ': bad bank register"},
        {"bit mask", edited([&](auto& b) { b[tape_section.at + 8 + 2] = 0x03, seal(b); }),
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
    EXPECT_TRUE(headless_platform.messages.empty());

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
        ASSERT_EQ(ftruncate(fd, off_t{1} << 30), 0);  // sparse: no disk used
        close(fd);
    }
    const std::string fifo = directory.file("pipe.vst");
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    std::filesystem::create_directory(directory.file("folder.vst"));
    write_file(directory.file("empty.vst"), {});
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
    };
    for (const auto& [name, why] : cases) {
        std::string reason;
        EXPECT_FALSE(state_load_file(directory.file(name), reason)) << name;
        EXPECT_EQ(reason, directory.file(name) + ": " + why);
        expect_same(*before, *Snapshot::take(), name);
    }
}

TEST_F(StateTest, MenuCommands) {
    make_busy_machine(directory.file("tape.k7"), true);
    const std::string path = directory.file("menu.vst");
    file_folders = FileFolders{};
    headless_platform.file_choices.push_back(OpenFileResult{true, path, false});
    state_save_command();
    state_save_command();  // cancelled
    ASSERT_EQ(headless_platform.file_requests.size(), 2u);
    for (size_t i : {0u, 1u}) {
        const OpenFileRequest& request = headless_platform.file_requests[i];
        ASSERT_EQ(request.filters.size(), 1u);
        EXPECT_EQ(request.filters[0].description, "VESKA state (*.vst)");
        EXPECT_EQ(request.filters[0].pattern, "*.vst");
        EXPECT_EQ(request.default_extension, "vst");
        // The home folder at first, then the folder the state was saved in.
        EXPECT_EQ(request.initial_directory, i == 0 ? home_folder() : directory.path().string() + "/");
        EXPECT_TRUE(request.save);
        EXPECT_EQ(request.owner, main_window);
    }
    const std::vector<uint8_t> saved = read_file(path);

    fresh_session();
    state_load_command();  // cancelled: nothing changes
    ASSERT_EQ(headless_platform.file_requests.size(), 1u);
    EXPECT_FALSE(headless_platform.file_requests[0].save);
    EXPECT_FALSE(cartridge_slot.loaded);
    headless_platform.file_choices.push_back(OpenFileResult{true, path, true});
    state_load_command();
    EXPECT_EQ(state_encode(), saved);

    // A bad file: one message with the reason, caption "VESKA error".
    auto before = Snapshot::take();
    headless_platform.file_choices.push_back(OpenFileResult{true, directory.file("tape.k7"), true});
    state_load_command();
    ASSERT_EQ(headless_platform.messages.size(), 1u);
    EXPECT_EQ(headless_platform.messages[0].text,
              "State file error: " + directory.file("tape.k7") + ": not a VESKA state file");
    EXPECT_EQ(headless_platform.messages[0].caption, "VESKA error");
    EXPECT_EQ(headless_platform.messages[0].icon, MessageIcon::EXCLAMATION);
    expect_same(*before, *Snapshot::take(), "bad file from the menu");
}

}  // namespace

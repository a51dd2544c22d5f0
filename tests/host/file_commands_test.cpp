// "&Open k7" and "&Load cartridge": the file dialog each shows, and the
// choice handed to the part that acts on it. On the headless platform, whose
// dialogs are answered from queued choices.
#include <gtest/gtest.h>

#include "cpu.h"
#include "driver.h"
#include "file_commands.h"
#include "harness.h"
#include "machine.h"
#include "platform_headless.h"

using namespace veska;

namespace {

class FileCommandsTest : public ::testing::Test {
protected:
    void SetUp() override {
        reset_emulator_state();
        for (size_t i = 0; i < rom.bytes.size(); ++i) rom.bytes[i] = static_cast<uint8_t>(0xA0 + (i >> 12));
        rom.set_vector(0xFFFE, 0xF000);
        boot(directory, rom);
        headless_reset();
    }
    void TearDown() override { tape_close(); }
    void choose(const std::string& path, bool read_only) {
        headless_platform.file_choices.push_back(OpenFileResult{true, path, read_only});
    }
    ScratchDirectory directory;
    RomImage rom;
};

TEST_F(FileCommandsTest, TapeDialogRequest) {
    tape_open();  // cancelled
    ASSERT_EQ(headless_platform.file_requests.size(), 1u);
    const OpenFileRequest& request = headless_platform.file_requests[0];
    ASSERT_EQ(request.filters.size(), 2u);
    EXPECT_EQ(request.filters[0].description, "K7 Files (*.k7)");
    EXPECT_EQ(request.filters[0].pattern, "*.k7");
    EXPECT_EQ(request.filters[1].description, "All Files (*.*)");
    EXPECT_EQ(request.filters[1].pattern, "*.*");
    EXPECT_EQ(request.initial_directory, program_directory);
    EXPECT_EQ(request.default_extension, "k7");
    EXPECT_TRUE(request.show_read_only);
    EXPECT_TRUE(request.read_only_checked);
    EXPECT_TRUE(request.create_prompt);
    EXPECT_EQ(request.owner, main_window);
    EXPECT_TRUE(headless_platform.menu_items.empty()) << "cancel changes nothing";
    EXPECT_TRUE(tape_drive.write_protected);
}

TEST_F(FileCommandsTest, ChosenTapeIsInserted) {
    // The read-only box goes to the write protection; a new name is created
    // (the dialog has asked), even with the box checked.
    for (bool read_only : {false, true}) {
        std::string path = directory.file(read_only ? "protected.k7" : "open.k7");
        choose(path, read_only);
        tape_open();
        EXPECT_TRUE(std::filesystem::exists(path)) << read_only;
        EXPECT_TRUE(host_file_is_open(tape_drive.file)) << read_only;
        EXPECT_EQ(tape_drive.write_protected, read_only);
        EXPECT_FALSE(headless_menu_enabled(MENU_OPEN_K7));
        EXPECT_TRUE(headless_menu_enabled(MENU_CLOSE_K7));
        tape_close();
    }
    choose(directory.path().string(), false);
    tape_open();
    ASSERT_EQ(headless_platform.messages.size(), 1u);
    EXPECT_EQ(headless_platform.messages[0].text, "K7 file open error");
}

TEST_F(FileCommandsTest, CartridgeDialogRequest) {
    load_cartridge();  // cancelled: no choice queued
    ASSERT_EQ(headless_platform.file_requests.size(), 1u);
    const OpenFileRequest& request = headless_platform.file_requests[0];
    ASSERT_EQ(request.filters.size(), 2u);
    EXPECT_EQ(request.filters[0].description, "Cartridge Files (*.rom)");
    EXPECT_EQ(request.filters[0].pattern, "*.rom");
    EXPECT_EQ(request.filters[1].description, "All Files (*.*)");
    EXPECT_EQ(request.filters[1].pattern, "*.*");
    EXPECT_EQ(request.initial_directory, program_directory);
    EXPECT_EQ(request.default_extension, "rom");
    EXPECT_FALSE(request.show_read_only);
    EXPECT_FALSE(request.create_prompt);
    EXPECT_EQ(request.owner, main_window);
}

TEST_F(FileCommandsTest, CartridgeCancelChangesNothing) {
    cpu.PC = 0x1234;
    load_cartridge();
    EXPECT_TRUE(headless_platform.menu_items.empty());
    EXPECT_TRUE(headless_platform.messages.empty());
    EXPECT_EQ(cpu.PC, 0x1234);
    EXPECT_EQ(machine_memory.main[0xC000], 0xA0);
}

TEST_F(FileCommandsTest, ChosenCartridgeIsLoaded) {
    std::string path = directory.file("game.rom");
    write_file(path, std::vector<uint8_t>(16384, 0x5C));
    choose(path, true);
    load_cartridge();
    EXPECT_TRUE(headless_platform.messages.empty());
    EXPECT_FALSE(headless_menu_enabled(MENU_LOAD_CARTRIDGE));
    EXPECT_TRUE(headless_menu_enabled(MENU_UNLOAD_CARTRIDGE));
    EXPECT_EQ(machine_memory.main[0xB000], 0x5C);
    EXPECT_EQ(cpu.PC, 0xF000);

    unload_cartridge();
    headless_reset();
    choose(directory.file("missing.rom"), true);
    load_cartridge();
    ASSERT_EQ(headless_platform.messages.size(), 1u);
    EXPECT_EQ(headless_platform.messages[0].text, "Cartridge file opening error");
    EXPECT_TRUE(headless_platform.menu_items.empty());
}

}  // namespace

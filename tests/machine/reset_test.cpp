// Hard reset and Init program.
#include <gtest/gtest.h>

#include "cpu.h"
#include "harness.h"
#include "machine.h"

using namespace veska;

namespace {

// Fixture for hard_reset and init_program. SetUp prepares the ROM image with its reset vector but
// does not boot; the tests call boot themselves and then change memory or registers, to see what a
// reset restores and what it leaves alone.
class ResetTest : public ::testing::Test {
protected:
    void SetUp() override {
        reset_emulator_state();
        rom.set_vector(0xFFFE, 0xF000);
    }
    ScratchDirectory directory;
    RomImage rom;
};

TEST_F(ResetTest, FillPatternRegistersAndHooks) {
    boot(directory, rom);
    // The fill depends on bit 7 of the address: 128 bytes of 0x00, then 128 of 0xFF, so 0x9F7F is
    // 0x00 and 0x9F80 is 0xFF. The 0xFxxx pairs are the hooks in the ROM, a marker byte followed
    // by 0x39.
    const std::pair<uint16_t, uint8_t> reads[] = {
        {0x0000, 0x00}, {0x007F, 0x00}, {0x0080, 0xFF}, {0x00FF, 0xFF}, {0x0100, 0x00}, {0x2000, 0x00},
        {0x9F7F, 0x00}, {0x9F80, 0xFF}, {0x9FFF, 0xFF}, {0xA7C3, 0x80}, {0xA7CF, 0x00},
        {0xF168, 0x41}, {0xF169, 0x39}, {0xF181, 0x42}, {0xF182, 0x39}, {0xF1AF, 0x45}, {0xF1B0, 0x39},
        {0xF531, 0x51}, {0xF532, 0x39}, {0xF548, 0x52}, {0xF549, 0x39},
    };
    for (auto [address, value] : reads) EXPECT_EQ(bus_read8(address), value) << std::hex << address;
    // The colour plane is read directly, as the bus shows only the pixel plane at this point. It
    // must have the same pattern over its full 8 KiB.
    for (uint32_t o = 0; o < 0x2000; ++o) ASSERT_EQ(machine_memory.colour_plane[o], (o & 0x80) ? 0xFF : 0x00);
    EXPECT_EQ(machine_memory.video_plane, VideoPlane::PIXEL);
    EXPECT_EQ(cpu.PC, 0xF000);
    EXPECT_EQ(cpu.CC, 0x10);
}

TEST_F(ResetTest, PictureShowsBandsInABlackBorder) {
    boot(directory, rom);
    // Cells 0-127 black, 128-255 orange, and so on, inside a black border.
    for (uint16_t o = 0; o < 8000; ++o) {
        // Both planes hold the same byte in a cell: 0xFF over 0xFF is solid foreground 15, 0x00
        // over 0x00 solid background 0. The first orange cell, 128, is row 3, column 8, at x = 72,
        // y = 11.
        uint32_t want = (o & 0x80) ? palette.colours[15] : palette.colours[0];
        int x = 8 + 8 * (o % 40);
        int y = 8 + o / 40;
        for (int i = 0; i < 8; ++i) ASSERT_EQ(test_pixel(x + i, y), want) << o;
    }
    EXPECT_EQ(test_pixel(0, 0), palette.colours[0]);
    EXPECT_EQ(test_pixel(335, 215), palette.colours[0]);
    EXPECT_EQ(test_pixel(330, 100), palette.colours[0]);
}

TEST_F(ResetTest, KeepsWhatItDoesNotOwn) {
    boot(directory, rom);
    // Stored directly, so that the ports keep these values without the plane and border changes a
    // bus write would cause.
    machine_memory.main[SYSTEM_PORT_A] = 0x5B;
    machine_memory.main[SYSTEM_PORT_B] = 0x21;
    machine_memory.main[REGISTER_A7E1] = 0x33;
    bus_write8(BANK_REGISTER, 0x0C);
    // 0x0C made bank 0 writable, so this byte goes to the bank and main memory at 0xB000 is not
    // touched.
    bus_write8(0xB000, 0x77);                 // into extension bank 0
    machine_memory.main[0xC000] = 0x66;       // a cartridge byte
    key_state.keys[10] = 1;
    cpu.X = 0x1234;
    cpu.CC = 0xFF;

    hard_reset();
    EXPECT_EQ(machine_memory.main[SYSTEM_PORT_A], 0x5B);
    EXPECT_EQ(machine_memory.main[SYSTEM_PORT_B], 0x21);
    EXPECT_EQ(machine_memory.main[REGISTER_A7E1], 0x33);
    EXPECT_EQ(bus_read8(BANK_REGISTER), 0x0C);
    EXPECT_EQ(bus_read8(0xB000), 0x77) << "the bank stays in the window";
    EXPECT_EQ(machine_memory.main[0xC000], 0x66);
    EXPECT_EQ(key_state.keys[10], 0) << "keys are released";
    // Of the processor, X survives while the condition codes are set to 0x10 again.
    EXPECT_EQ(cpu.X, 0x1234);
    EXPECT_EQ(cpu.CC, 0x10);
}

TEST_F(ResetTest, BankSelectionIsReappliedFromTheRegister) {
    boot(directory, rom);
    machine_memory.banks[2][0] = 0x42;
    machine_memory.main[BANK_REGISTER] = 0x06;  // stored directly: the window has not followed
    EXPECT_EQ(machine_memory.window_source, WindowSource::MAIN);
    // The reset derives the window from the stored register value: 0x06 has bit 2 set and bank
    // number 2.
    hard_reset();
    EXPECT_EQ(machine_memory.window_source, WindowSource::BANK_2);
    EXPECT_EQ(bus_read8(0xB000), 0x42);
}

// Init program is the lighter restart: it moves the program counter and sets port A, but leaves
// RAM, the stack pointer and the condition codes as they were.
TEST_F(ResetTest, InitProgramKeepsMemoryAndPlane) {
    boot(directory, rom);
    bus_write8(SYSTEM_PORT_A, 0x00);  // colour plane selected
    machine_memory.main[0x3000] = 0xAB;
    cpu.S = 0x8000;
    cpu.CC = 0x55;
    init_program();
    EXPECT_EQ(machine_memory.main[SYSTEM_PORT_A], 0xDF);
    // 0xDF has bit 0 set, which would select the pixel plane in a normal port write. Here the
    // value is stored without that effect, and the plane chosen earlier stays.
    EXPECT_EQ(machine_memory.video_plane, VideoPlane::COLOUR);
    EXPECT_EQ(machine_memory.main[0x3000], 0xAB);
    EXPECT_EQ(cpu.PC, 0xF003);
    EXPECT_EQ(cpu.S, 0x8000);
    EXPECT_EQ(cpu.CC, 0x55);
    // Bits 1-4 of 0xDF are 15, and unlike the plane the border does follow the new value.
    EXPECT_EQ(test_pixel(0, 0), palette.colours[15]);
    EXPECT_EQ(test_pixel(8, 8), palette.colours[0]) << "the picture is not repainted";
    // The next port A write selects the plane by its own bit 0.
    bus_write8(SYSTEM_PORT_A, 0xDF);
    EXPECT_EQ(machine_memory.video_plane, VideoPlane::PIXEL);
}

}  // namespace

// Device registers of the I/O page: system ports, joysticks, status.
#include <gtest/gtest.h>

#include <cstring>

#include "harness.h"
#include "machine.h"

using namespace veska;

namespace {

// Fixture for the registers at 0xA7C0 and up. SetUp also builds the palette, because the border
// tests compare pixels with its colours. Keys are pressed by writing key_state directly, which
// leaves the host keyboard map out of these tests.
class DevicesTest : public ::testing::Test {
protected:
    void SetUp() override {
        reset_emulator_state();
        init_palette();
    }
    // Presses add up: keys held earlier stay down until a test clears them.
    static void hold(std::initializer_list<int> keys) {
        for (int k : keys) key_state.keys[k] = 1;
    }
};

TEST_F(DevicesTest, PortAPlaneSelectAndBorder) {
    // This paints the picture without touching port A. If a later port write repaints the border,
    // colour 4 disappears, so its survival proves that nothing was drawn.
    fill_border(4);  // a known border colour
    bus_write8(SYSTEM_PORT_A, 0x00);
    EXPECT_EQ(machine_memory.video_plane, VideoPlane::COLOUR);
    EXPECT_EQ(test_pixel(0, 0), palette.colours[4]) << "same border bits: no repaint";

    bus_write8(SYSTEM_PORT_A, 0x01);
    EXPECT_EQ(machine_memory.video_plane, VideoPlane::PIXEL);
    EXPECT_EQ(test_pixel(0, 0), palette.colours[4]) << "plane change alone: no repaint";

    // Bits 1-4 hold the border colour and bit 0 the plane: 0x1E is colour 15 with the colour plane
    // selected. The colour differs from the stored 0, so the border is painted, out to the
    // opposite corner.
    bus_write8(SYSTEM_PORT_A, 0x1E);
    EXPECT_EQ(machine_memory.video_plane, VideoPlane::COLOUR);
    EXPECT_EQ(test_pixel(0, 0), palette.colours[15]);
    EXPECT_EQ(test_pixel(335, 215), palette.colours[15]);

    // Bits 0 and 5-7 change, border bits stay: no repaint.
    fill_border(2);
    bus_write8(SYSTEM_PORT_A, 0xFF);
    EXPECT_EQ(test_pixel(0, 0), palette.colours[2]);
}

// Bit 7 of a read reports the tape unit and replaces the bit that was written: 0x00 reads as 0x80
// with the unit present, 0xFF as 0x7F without it. The stored byte keeps what was written.
TEST_F(DevicesTest, PortABit7IsTapeUnit) {
    bus_write8(SYSTEM_PORT_A, 0x00);
    EXPECT_EQ(bus_read8(SYSTEM_PORT_A), 0x80);
    device_settings.tape_unit = false;
    bus_write8(SYSTEM_PORT_A, 0xFF);
    EXPECT_EQ(bus_read8(SYSTEM_PORT_A), 0x7F);
    EXPECT_EQ(machine_memory.main[SYSTEM_PORT_A], 0xFF);
}

TEST_F(DevicesTest, PortBKeyProbe) {
    // Bits 1-6 name the key to probe. Bit 7 of the answer is 1 while that key is up and 0 while it
    // is held, whatever was written there; bit 0 reads back as stored.
    bus_write8(SYSTEM_PORT_B, 0x81);  // probe key 0, speaker bit set
    EXPECT_EQ(bus_read8(SYSTEM_PORT_B), 0x81);
    hold({0});
    EXPECT_EQ(bus_read8(SYSTEM_PORT_B), 0x01);
    key_state.keys[0] = 0;
    EXPECT_EQ(bus_read8(SYSTEM_PORT_B), 0x81) << "computed afresh at every read";

    // 0x7E is 63 << 1. With bit 7 added for a key that is up it reads 0xFE.
    bus_write8(SYSTEM_PORT_B, 0x7E);  // key 63: the first joystick's up
    EXPECT_EQ(bus_read8(SYSTEM_PORT_B), 0xFE);
    hold({63});
    EXPECT_EQ(bus_read8(SYSTEM_PORT_B), 0x7E);
}

TEST_F(DevicesTest, PortBProbesEveryKeyNumber) {
    // Six bits of key number reach keys 0 to 63, so keys 64-67 cannot be probed through this port.
    // Key 5, for instance, is written as 0x0A and reads 0x8A when up, 0x0A when held.
    for (int key = 0; key < 64; ++key) {
        std::memset(key_state.keys, 0, sizeof key_state.keys);
        bus_write8(SYSTEM_PORT_B, static_cast<uint8_t>(key << 1));
        ASSERT_EQ(bus_read8(SYSTEM_PORT_B) & 0x80, 0x80) << key;
        key_state.keys[key] = 1;
        ASSERT_EQ(bus_read8(SYSTEM_PORT_B), key << 1) << key;
    }
}

// A set of held keys and the two port values it must give. Lines are active low: a held direction
// or fire key clears its bit.
struct JoystickCase {
    std::vector<int> held;
    uint8_t port_a;
    uint8_t port_b;
};

TEST_F(DevicesTest, JoystickPorts) {
    // Port A has the first joystick in its low four bits and the second in its high four. Keys 63
    // and 64 clear bits 0 and 2, leaving 0xA; keys 60 and 61 clear bits 5 and 7, leaving 0x5;
    // together that is 0x5A.
    const JoystickCase cases[] = {
        {{}, 0xFF, 0xC0},
        {{63}, 0xFE, 0xC0},
        {{63, 65}, 0xFF, 0xC0},       // opposite directions cancel
        {{65}, 0xFD, 0xC0},
        {{64}, 0xFB, 0xC0},
        {{66}, 0xF7, 0xC0},
        {{64, 66}, 0xFF, 0xC0},
        {{58}, 0xEF, 0xC0},
        {{60}, 0xDF, 0xC0},
        {{59}, 0xBF, 0xC0},
        {{61}, 0x7F, 0xC0},
        {{58, 61}, 0x6F, 0xC0},
        {{63, 64, 60, 61}, 0x5A, 0xC0},
        {{67}, 0xFF, 0x80},           // first joystick fire: bit 6
        {{62}, 0xFF, 0x40},           // second joystick fire: bit 7
        {{62, 67}, 0xFF, 0x00},
    };
    for (const JoystickCase& c : cases) {
        std::memset(key_state.keys, 0, sizeof key_state.keys);
        for (int k : c.held) key_state.keys[k] = 1;
        EXPECT_EQ(bus_read8(JOYSTICK_PORT_A), c.port_a) << ::testing::PrintToString(c.held);
        EXPECT_EQ(bus_read8(JOYSTICK_PORT_B), c.port_b) << ::testing::PrintToString(c.held);
        // Control A does not depend on the held keys: it reads 4 while joysticks are connected and
        // 14 when they are not.
        EXPECT_EQ(bus_read8(JOYSTICK_CONTROL_A), 4);
    }
}

TEST_F(DevicesTest, JoysticksDisconnected) {
    device_settings.joysticks = false;
    // Directions and both fire keys are down, yet the ports must read as if nothing were held.
    hold({58, 59, 62, 63, 64, 67});
    EXPECT_EQ(bus_read8(JOYSTICK_PORT_A), 0xFF);
    EXPECT_EQ(bus_read8(JOYSTICK_PORT_B), 0xC0);
    EXPECT_EQ(bus_read8(JOYSTICK_CONTROL_A), 14);
}

TEST_F(DevicesTest, StoredRegisters) {
    struct Case {
        uint16_t address;
        uint8_t written;
        uint8_t read_back;
    };
    // Some registers return what was stored, and two return it with bit 7 forced on, as in 0x35 to
    // 0xB5. The joystick and status registers ignore the write and are computed: no key is held,
    // and the frame count is below the status threshold.
    const Case cases[] = {
        {SYSTEM_CONTROL_A, 0x3C, 0x3C}, {SYSTEM_CONTROL_B, 0x00, 0x80}, {SYSTEM_CONTROL_B, 0x35, 0xB5},
        {JOYSTICK_CONTROL_B, 0x04, 0x04}, {REGISTER_A7E1, 0x5A, 0x5A},  {REGISTER_A7E3, 0x00, 0x80},
        {JOYSTICK_PORT_A, 0x00, 0xFF},    {JOYSTICK_PORT_B, 0x00, 0xC0}, {JOYSTICK_CONTROL_A, 0x00, 4},
        {STATUS_REGISTER, 0xFF, 0x00},
    };
    for (const Case& c : cases) {
        bus_write8(c.address, c.written);
        EXPECT_EQ(bus_read8(c.address), c.read_back) << std::hex << c.address;
    }
}

TEST_F(DevicesTest, StatusRegisterFollowsFrameCount) {
    // The status bit turns on exactly at instruction 2400 and stays on past the nominal 7400,
    // which a frame may overrun.
    const std::pair<int32_t, uint8_t> cases[] = {{0, 0x00}, {2399, 0x00}, {2400, 0x80}, {7412, 0x80}};
    for (auto [count, value] : cases) {
        frame_instruction_count = count;
        EXPECT_EQ(bus_read8(STATUS_REGISTER), value) << count;
    }
}

// In cycle timing the frame's cycle count decides, at the same fraction of
// the frame: 2,400 / 7,400 of 20,000 cycles is 6,486.5, so from cycle 6,487.
TEST_F(DevicesTest, StatusRegisterFollowsFrameCyclesInCycleTiming) {
    struct Case {
        int32_t cycles;
        int32_t instructions;  // not looked at in cycle timing
        uint8_t value;
    };
    // The instruction counts are chosen to contradict the cycles: 5000 would set the bit but cycle
    // 0 must not, and 0 would clear it but cycle 6487 must set it.
    const Case cases[] = {{0, 5000, 0x00}, {6486, 2400, 0x00}, {6487, 0, 0x80}, {20018, 100, 0x80}};
    frame_clock.counting_cycles = true;
    for (const Case& c : cases) {
        frame_clock.cycle_count = c.cycles;
        frame_instruction_count = c.instructions;
        EXPECT_EQ(bus_read8(STATUS_REGISTER), c.value) << c.cycles;
    }
    EXPECT_EQ(STATUS_CYCLES, 6487);
    // Back in instruction timing the instruction count has to decide again: 2400 sets the bit
    // although the cycle count is 0.
    frame_clock.counting_cycles = false;
    frame_clock.cycle_count = 0;
    frame_instruction_count = 2400;
    EXPECT_EQ(bus_read8(STATUS_REGISTER), 0x80);
}

}  // namespace

// The machine's start-up, and the speed and zoom settings with what follows
// from them: instructions per sample, the drawing size and the window size.
#include <gtest/gtest.h>

#include "cpu.h"
#include "driver.h"
#include "harness.h"
#include "machine.h"
#include "platform_headless.h"

using namespace veska;

namespace {

class StartUpTest : public ::testing::Test {
protected:
    void SetUp() override { reset_emulator_state(); }
    ScratchDirectory directory;
};

TEST_F(StartUpTest, LoadsTheRomThenResets) {
    RomImage rom;
    rom.set_vector(0xFFFE, 0xF000);
    rom.put(0xC000, {0xA5});
    rom.save(directory);
    machine_memory.main[0x0080] = 0x00;
    start_machine();
    EXPECT_EQ(machine_memory.main[0xC000], 0xA5);  // the image
    EXPECT_EQ(machine_memory.main[0x0080], 0xFF);  // the reset's RAM pattern
    EXPECT_EQ(machine_memory.main[0xF168], 0x41);  // its hook patches over the image
    EXPECT_EQ(machine_memory.main[0xF169], 0x39);
    EXPECT_EQ(cpu.PC, 0xF000);
    EXPECT_TRUE(headless().messages.empty());
}

TEST_F(StartUpTest, MissingRomIsFatal) {
    start_machine();
    ASSERT_EQ(headless().messages.size(), 1u);
    EXPECT_EQ(headless().messages[0].text, "Cannot find veska.sys file");
    EXPECT_EQ(headless().messages[0].caption, "VESKA fatal error");
    EXPECT_EQ(headless().close_requests.size(), 1u);
}

TEST_F(StartUpTest, SpeedSetsInstructionsPerSample) {
    struct Case {
        uint32_t speed;
        uint32_t fps;
        uint32_t per_sample;
    };
    const Case cases[] = {{10, 1, 1}, {50, 3, 8}, {100, 10, 17}, {150, 25, 25}, {200, 50, 34}, {999, 10, 169}};
    for (const Case& c : cases) {
        set_speed(c.speed, c.fps);
        EXPECT_EQ(speed_settings.speed_percent, c.speed);
        EXPECT_EQ(speed_settings.display_fps, c.fps);
        EXPECT_EQ(instructions_per_sample, c.per_sample) << c.speed;
    }
}

TEST_F(StartUpTest, ZoomSetsTheDrawingAndWindowSizes) {
    struct Case {
        int zoom_x, zoom_y;
        int client_width, client_height;
        int window_width, window_height;
    };
    // A window whose frame adds 4 x 30 (a menu bar and borders) at 2 x 2.
    zoom_settings.window_width = 676;
    zoom_settings.window_height = 462;
    const Case cases[] = {
        {3, 1, 1008, 216, 1012, 246},
        {1, 4, 336, 864, 340, 894},
        {4, 4, 1344, 864, 1348, 894},
        {2, 2, 672, 432, 676, 462},
    };
    for (const Case& c : cases) {
        set_zoom(c.zoom_x, c.zoom_y);
        EXPECT_EQ(zoom_settings.zoom_x, c.zoom_x);
        EXPECT_EQ(zoom_settings.zoom_y, c.zoom_y);
        EXPECT_EQ(zoom_settings.client_width, c.client_width);
        EXPECT_EQ(zoom_settings.client_height, c.client_height);
        EXPECT_EQ(zoom_settings.window_width, c.window_width) << c.zoom_x << "x" << c.zoom_y;
        EXPECT_EQ(zoom_settings.window_height, c.window_height) << c.zoom_x << "x" << c.zoom_y;
    }
}

TEST_F(StartUpTest, ZoomWithoutAWindowLeavesItsSizeUnset) {
    set_zoom(3, 1);
    EXPECT_EQ(zoom_settings.client_width, 1008);
    EXPECT_EQ(zoom_settings.client_height, 216);
    EXPECT_EQ(zoom_settings.window_width, 0);
    EXPECT_EQ(zoom_settings.window_height, 0);
}

}  // namespace

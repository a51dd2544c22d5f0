// PEN with scripted mouse presses and JOY with the keypad's joystick keys,
// on the free ROM through veska-run.
#include <gtest/gtest.h>

#include <cmath>
#include <set>
#include <utility>

#include "rom_test_support.h"

using namespace veska;

namespace {

// Builds the value of a `--mouse` or `--mouse-area` argument: mouse(40, 42, 42, "down") gives
// "40:42,42:down". Without a button the last part is left off, as in "42:142,42", which only moves
// the pen.
std::string mouse(uint64_t frame, int x, int y, const char* button = nullptr) {
    std::string event = std::to_string(frame) + ":" + std::to_string(x) + "," + std::to_string(y);
    return button == nullptr ? event : event + ":" + button;
}

// The MO5 pixels of a zoom-2 screenshot that are not the background.
std::set<std::pair<int, int>> drawn_pixels(const Png& image, uint32_t background) {
    // An MO5 pixel is a 2 x 2 square here, behind a border of 8 MO5 pixels, so its top left corner
    // is enough: (42, 42) is read at (100, 100).
    std::set<std::pair<int, int>> drawn;
    for (int y = 8; y < 200; ++y)  // under the title row
        for (int x = 0; x < 320; ++x)
            if (image.pixel(2 * (x + 8), 2 * (y + 8)) != background) drawn.emplace(x, y);
    return drawn;
}

// The whole set of drawn pixels is compared, so a stray one, say from the press off the screen or
// from the last move, fails the test just as a missing one does.
TEST(FreeRomPenTest, DrawsWherePressed) {
    // --mouse points the pen in MO5 screen coordinates.
    std::vector<std::string> args = {
        "--frames", "60", "--type-at", "10", "--type", "PEN\\n",
        "--mouse", mouse(40, 42, 42, "down"),    // a dot
        "--mouse", mouse(42, 142, 42),           // on to (142, 42)
        "--mouse", mouse(44, 142, 92),           // on to (142, 92)
        "--mouse", mouse(46, 192, 142),          // on to (192, 142)
        "--mouse", mouse(48, 192, 142, "up"),
        "--mouse", mouse(50, 292, 142, "down"),  // a dot at (292, 142)
        "--mouse", mouse(52, 292, 142, "up"),
        "--mouse", "54:off:down",                // off the screen: nothing drawn
        "--mouse", "56:off:up",
        "--mouse", mouse(57, 342, 192),          // moved without pressing
    };
    ScratchDirectory directory(false);
    std::string shot = directory.file("pen.png");
    args.insert(args.end(), {"--zoom", "2", "--screenshot", shot});
    ProcessResult result = run_free_rom(args);
    ASSERT_EQ(result.exit_code, 0) << result.err;
    Png image;
    ASSERT_TRUE(read_png(shot, image));

    // The strokes share the corners (142, 42) and (142, 92), which the set keeps once: 101 + 50 +
    // 50 pixels, and the lone dot makes 202.
    std::set<std::pair<int, int>> expected;
    for (int x = 42; x <= 142; ++x) expected.emplace(x, 42);
    for (int y = 42; y <= 92; ++y) expected.emplace(142, y);
    // Fifty across and fifty down: the diagonal has one pixel per step and no rounding to allow
    // for.
    for (int i = 0; i <= 50; ++i) expected.emplace(142 + i, 92 + i);
    expected.emplace(292, 142);
    std::set<std::pair<int, int>> drawn = drawn_pixels(image, BLUE);
    EXPECT_EQ(drawn, expected);
    // drawn_pixels only tells that a pixel is not blue, so the colour is checked here, once on the
    // line and once on the dot.
    EXPECT_EQ(image.pixel(2 * (42 + 8), 2 * (42 + 8)), WHITE);
    EXPECT_EQ(image.pixel(2 * (292 + 8), 2 * (142 + 8)), WHITE);
}

// An area position is twice the MO5 coordinate with the border added: x = 20 is given as 2 * (20 +
// 8) = 56. The pen is lifted between the lines so that no stroke joins them.
TEST(FreeRomPenTest, ShallowAndSteepLines) {
    // (20, 100) to (219, 149), lifted, then (250, 20) to (261, 149): one
    // pixel in each column of the shallow line and in each row of the steep
    // one, each within half a pixel of the ideal line. Given as mouse
    // positions in the drawing area at zoom 2 (--mouse-area).
    ScratchDirectory directory(false);
    std::string shot = directory.file("lines.png");
    ProcessResult result = run_free_rom({"--frames", "50", "--type-at", "10", "--type", "PEN\\n",
                                         "--mouse-area", mouse(40, 56, 216, "down"), "--mouse-area", mouse(41, 454, 314),
                                         "--mouse-area", mouse(42, 454, 314, "up"), "--mouse-area", mouse(43, 516, 56, "down"),
                                         "--mouse-area", mouse(44, 538, 314), "--mouse-area", mouse(45, 538, 314, "up"),
                                         "--zoom", "2", "--screenshot", shot});
    ASSERT_EQ(result.exit_code, 0) << result.err;
    Png image;
    ASSERT_TRUE(read_png(shot, image));
    std::set<std::pair<int, int>> drawn = drawn_pixels(image, BLUE);
    for (auto end : {std::pair{20, 100}, std::pair{219, 149}, std::pair{250, 20}, std::pair{261, 149}})
        EXPECT_EQ(drawn.count(end), 1u) << end.first << "," << end.second;
    for (int x = 20; x <= 219; ++x) {
        // The line goes down 49 rows over 199 columns. At x = 119 the ideal is about 124.38, so
        // only y = 124 lies within half a pixel.
        double ideal = 100 + (x - 20) * 49.0 / 199.0;
        int count = 0;
        for (int y = 8; y < 200; ++y) {
            if (!drawn.count({x, y})) continue;
            ++count;
            // The 1e-9 leaves room for floating-point error in the ideal value.
            EXPECT_LE(std::abs(y - ideal), 0.5 + 1e-9) << x << "," << y;
        }
        EXPECT_EQ(count, 1) << "column " << x;
    }
    for (int y = 20; y <= 149; ++y) {
        double ideal = 250 + (y - 20) * 11.0 / 129.0;
        int count = 0;
        // Starts at 240 to keep out the shallow line, which ends at column 219 but shares rows 100
        // to 149 with this one.
        for (int x = 240; x < 320; ++x) {
            if (!drawn.count({x, y})) continue;
            ++count;
            EXPECT_LE(std::abs(x - ideal), 0.5 + 1e-9) << x << "," << y;
        }
        EXPECT_EQ(count, 1) << "row " << y;
    }
    // With one pixel per column and per row already checked, the total rules out pixels elsewhere,
    // such as a stroke from (219, 149) to (250, 20).
    EXPECT_EQ(drawn.size(), 200u + 130u);
}

// The pen is still down when Stop is pressed at frame 50. The dot at (50, 50) lies in column 6 of
// row 6 and a single pixel matches no glyph, so it would read as '?' if it stayed on the screen.
TEST(FreeRomPenTest, StopEndsPen) {
    ScreenText screen = screen_after({"--frames", "70", "--type-at", "10", "--type", "PEN\\n", "--mouse",
                                      mouse(40, 50, 50, "down"), "--press", "50:Stop:3"});
    EXPECT_EQ(screen.row(0), ">");
    for (int r = 1; r < 25; ++r) EXPECT_EQ(screen.row(r), "") << r;
}

// Four keys of 6 frames each, from frame 10 on, are over by frame 34, so the title is up when the
// run ends at 40.
TEST(FreeRomPenTest, TitleWhileDrawing) {
    ScreenText screen = screen_after({"--frames", "40", "--type-at", "10", "--type", "PEN\\n"});
    EXPECT_EQ(screen.row(0), "PEN: press to draw, Stop ends.");
}

// The defaults remain when no block is found; -1 matches no expected place.
struct Block {
    int column = -1;
    int row = -1;
    uint32_t colour = 0;
    int cells = 0;
};

// The cells of rows 1-24 in a zoom-1 screenshot that are one colour other
// than the blue background.
Block find_block(const Png& image) {
    Block block;
    for (int row = 1; row < 25; ++row) {
        for (int column = 0; column < 40; ++column) {
            uint32_t first = image.pixel(8 + 8 * column, 8 + 8 * row);
            // A blue cell starts as not solid, which skips the pixel loops. A cell with a letter
            // fails in them because it has two colours.
            bool solid = first != BLUE;
            for (int y = 0; y < 8 && solid; ++y)
                for (int x = 0; x < 8 && solid; ++x) solid = image.pixel(8 + 8 * column + x, 8 + 8 * row + y) == first;
            if (solid) {
                // The old count is read before the block is replaced. Column, row and colour are
                // those of the last solid cell, so they are unambiguous only when cells is 1.
                block = Block{column, row, first, block.cells + 1};
            }
        }
    }
    return block;
}

TEST(FreeRomJoystickTest, TheBlockMoves) {
    // JOY starts by frame 30 with a yellow block at (20, 12). A direction
    // moves it one cell at once and one more every 4 frames held.
    struct Case {
        const char* name;
        std::vector<std::string> presses;
        int column, row;
        uint32_t colour;
    };
    // Held for 8 frames a stick steps on the 1st and 5th, for 9 frames on the 9th too, hence
    // columns 22 and 23. Holding for 100 frames gives 25 steps, more than the 20 that the farthest
    // edge needs, so those cases check that the block stops there.
    const Case cases[] = {
        {"still", {}, 20, 12, YELLOW},
        {"right 8 frames", {"40:joy1-right:8"}, 22, 12, YELLOW},
        {"right 9 frames", {"40:joy1-right:9"}, 23, 12, YELLOW},
        {"second stick up", {"40:joy2-up:4"}, 20, 11, YELLOW},
        {"second stick left 1 frame", {"40:joy2-left:1"}, 19, 12, YELLOW},
        {"down 5 frames", {"40:joy1-down:5"}, 20, 14, YELLOW},
        {"diagonal", {"40:joy1-up:4", "40:joy1-left:4"}, 19, 11, YELLOW},
        {"both sticks", {"40:joy1-right:4", "40:joy2-down:4"}, 21, 13, YELLOW},
        {"up and down at once", {"40:joy1-up:8", "40:joy1-down:8"}, 20, 12, YELLOW},
        {"left edge", {"40:joy1-left:100"}, 0, 12, YELLOW},
        {"right edge", {"40:joy2-right:100"}, 39, 12, YELLOW},
        {"top stops under the title", {"40:joy2-up:100"}, 20, 1, YELLOW},
        {"bottom", {"40:joy1-down:100"}, 20, 24, YELLOW},
        {"fire: the next colour but blue", {"40:joy1-fire:3"}, 20, 12, MAGENTA},
        {"held fire counts once", {"40:joy2-fire:30"}, 20, 12, MAGENTA},
        {"fire twice", {"40:joy1-fire:3", "50:joy2-fire:3"}, 20, 12, 0x00FFFF},
    };
    for (const Case& c : cases) {
        // The longest press ends at frame 140, so the block is at rest when the run ends at 150.
        std::vector<std::string> args = {"--frames", "150", "--zoom", "1", "--type-at", "10", "--type", "JOY\\n"};
        for (const std::string& p : c.presses) args.insert(args.end(), {"--press", p});
        ScratchDirectory directory(false);
        std::string shot = directory.file("joy.png");
        args.insert(args.end(), {"--screenshot", shot});
        ProcessResult result = run_free_rom(args);
        ASSERT_EQ(result.exit_code, 0) << result.err;
        Png image;
        ASSERT_TRUE(read_png(shot, image));
        Block block = find_block(image);
        // Two cells would mean that a move left the old one painted, none that the block was lost
        // or had turned blue.
        EXPECT_EQ(block.cells, 1) << c.name;
        EXPECT_EQ(block.column, c.column) << c.name;
        EXPECT_EQ(block.row, c.row) << c.name;
        EXPECT_EQ(block.colour, c.colour) << c.name;
        EXPECT_EQ(read_screen(image).row(0), "JOY: move with a joystick, Stop ends.") << c.name;
    }
}

// The stick is released at frame 44, before Stop goes down at 50. The prompt then stands on row 0,
// where JOY had its title.
TEST(FreeRomJoystickTest, StopEndsJoy) {
    ScreenText screen = screen_after({"--frames", "70", "--type-at", "10", "--type", "JOY\\n", "--press",
                                      "40:joy1-right:4", "--press", "50:Stop:3"});
    EXPECT_EQ(screen.row(0), ">");
    for (int r = 1; r < 25; ++r) EXPECT_EQ(screen.row(r), "") << r;
}

}  // namespace

// The web page's keys: each KeyboardEvent.code as the host key index of the
// one keyboard table, so the page's keys sit where the desktop's do; and
// text typed by the page's "type" parameter on veska-run's schedule.
#include <gtest/gtest.h>

#include <set>
#include <string>

#include "harness.h"
#include "machine.h"
#include "web.h"

using namespace veska;

namespace {

class WebKeysTest : public ::testing::Test {
protected:
    // The key state is global, so each test starts from a reset rather than from the keys the
    // previous one left down.
    void SetUp() override {
        reset_emulator_state();
        rebuild_scancode_map();
    }
};

// insert().second is false for a duplicate, so the first loop proves that no code and no host
// index occurs twice. The second loop goes the other way: a table row that no code reaches gives a
// count of 0.
TEST_F(WebKeysTest, EveryKeyOfTheTableHasOneCode) {
    std::set<std::string> codes;
    std::set<uint16_t> indices;
    for (const KeyCode& key : known_key_codes()) {
        EXPECT_TRUE(codes.insert(key.code).second) << key.code;
        EXPECT_TRUE(indices.insert(key.host_index).second) << key.code;
    }
    for (const HostKey& row : HostKeyTable) {
        int found = 0;
        for (const KeyCode& key : known_key_codes()) found += key.host_index == row.host_index ? 1 : 0;
        EXPECT_EQ(found, 1) << "host key " << row.host_index << " (" << row.legend << ")";
    }
}

TEST_F(WebKeysTest, CodesDriveTheMo5KeyAtTheirPosition) {
    // The MO5 is AZERTY: the PC's Q, W, A, Z and ; places carry A, Z, Q, W and M.
    struct Case {
        const char* code;
        // Index into key_state.keys.
        int mo5_key;
    };
    const Case cases[] = {
        {"KeyQ", 45},  {"KeyW", 37},      {"KeyA", 43},  {"KeyZ", 48},   {"Semicolon", 26},
        {"Backquote", 55},  // Stop
        {"Tab", 53},        // Cnt
        {"CapsLock", 51},   // Raz
        {"ShiftLeft", 56},  {"ShiftRight", 57},  // Shift, Basic
        {"Enter", 52},      {"Space", 32},       {"Insert", 9},  {"Delete", 1},  {"ArrowUp", 49},
        {"Numpad5", MO5_KEY_JOY1_UP},  {"NumpadEnter", MO5_KEY_JOY1_FIRE},
        {"NumpadDivide", MO5_KEY_JOY2_UP}, {"NumpadAdd", MO5_KEY_JOY2_FIRE},
    };
    for (const Case& c : cases) {
        const uint16_t index = host_key_index_of_code(c.code);
        // 0 is the answer for an unknown code, so stop here before sending a key event that means
        // nothing.
        ASSERT_NE(index, 0) << c.code;
        key_event(index, true);
        EXPECT_EQ(key_state.keys[c.mo5_key], 1) << c.code;
        // The release is checked too, and leaves the key up before the next case.
        key_event(index, false);
        EXPECT_EQ(key_state.keys[c.mo5_key], 0) << c.code;
    }
}

// A code can have no effect in two ways: "Fn" has no host key and gives 0, while "F10" has index
// 0x44 but presses no MO5 key. Nothing is released between codes, so the whole array must stay 0
// throughout.
TEST_F(WebKeysTest, CodesWithoutAKeyChangeNothing) {
    for (const char* code : {"", "Fn", "KeyQQ", "AudioVolumeUp", "F10", "ControlLeft", "AltLeft"}) {
        key_event(host_key_index_of_code(code), true);
        for (uint8_t key : key_state.keys) EXPECT_EQ(key, 0) << code;
    }
    EXPECT_EQ(host_key_index_of_code("Fn"), 0);
    EXPECT_EQ(host_key_index_of_code("F10"), 0x44);
}

TEST(WebTyping, KeysOnVeskaRunsSchedule) {
    std::vector<ScheduledKey> keys;
    std::string error;
    // The text holds a backslash followed by n, then a real newline; both come out as the Ent key.
    // Typing starts at frame 50 with keys held for 3 frames: H goes down at 50 and up at 53, and E
    // follows at 56, so presses are 6 frames apart.
    ASSERT_TRUE(schedule_text("HE\\nA\n", 50, 3, keys, error)) << error;
    auto index_of = [](const char* legend) {
        for (const HostKey& row : HostKeyTable) {
            // The legend alone is not enough: the row must also name a key of the MO5 keyboard,
            // below MO5_KEYBOARD_KEY_COUNT.
            if (std::string(row.legend) == legend && row.mo5_key < MO5_KEYBOARD_KEY_COUNT) return row.host_index;
        }
        return uint16_t{0};
    };
    const std::vector<std::pair<const char*, uint64_t>> presses = {{"H", 50}, {"E", 56}, {"Ent", 62}, {"A", 68},
                                                                   {"Ent", 74}};
    // Each press makes two entries, down at 2 * i and up at 2 * i + 1. The loop below indexes by
    // that, so a wrong size has to end the test here.
    ASSERT_EQ(keys.size(), 2 * presses.size());
    for (size_t i = 0; i < presses.size(); ++i) {
        const uint16_t index = index_of(presses[i].first);
        EXPECT_EQ(keys[2 * i].frame, presses[i].second);
        EXPECT_EQ(keys[2 * i].host_index, index);
        EXPECT_TRUE(keys[2 * i].down);
        EXPECT_EQ(keys[2 * i + 1].frame, presses[i].second + 3);
        EXPECT_EQ(keys[2 * i + 1].host_index, index);
        EXPECT_FALSE(keys[2 * i + 1].down);
    }
}

TEST(WebTyping, ACharacterWithoutAKeyIsRefusedWhole) {
    // The list starts with one entry, so a size still at 1 after the failure shows that A and B,
    // which come before the refused '{', were not left behind in it.
    std::vector<ScheduledKey> keys = {{1, 2, true}};
    std::string error;
    EXPECT_FALSE(schedule_text("AB{", 0, 3, keys, error));
    EXPECT_EQ(error, "cannot type '{' on the MO5 keyboard");
    EXPECT_EQ(keys.size(), 1u);
}

}  // namespace

// The host keyboard map: set-1 scan codes (plus 0x100 when extended) to MO5
// keys and joystick keys.
#include <gtest/gtest.h>

#include <set>

#include "harness.h"
#include "machine.h"

using namespace veska;

namespace {

// Fixture that resets the state and then builds the scan code map, which has to be done before a
// test sends key events. The events go in through key_event and the result is read from key_state,
// where a held key is 1.
class KeyboardTest : public ::testing::Test {
protected:
    void SetUp() override {
        reset_emulator_state();
        rebuild_scancode_map();
    }
};

TEST_F(KeyboardTest, TableIsAOneToOneMap) {
    // Sets drop duplicates, so 68 entries in both mean 68 different MO5 keys and 68 different host
    // keys. With 67 as the highest number, the MO5 keys fill the range from 0 without a gap.
    std::set<int> keys;
    std::set<int> host_keys;
    for (const HostKey& row : HostKeyTable) {
        keys.insert(row.mo5_key);
        host_keys.insert(row.host_index);
        // The host index has to stay below the size of the host key range, extended codes
        // included.
        EXPECT_LT(row.host_index, HOST_KEY_COUNT);
    }
    EXPECT_EQ(keys.size(), 68u);
    EXPECT_EQ(*keys.rbegin(), 67);
    EXPECT_EQ(host_keys.size(), 68u);
}

TEST_F(KeyboardTest, KeysByPosition) {
    struct Case {
        uint16_t host_index;
        int mo5_key;
    };
    const Case cases[] = {
        {0x029, 55}, {0x010, 45}, {0x011, 37}, {0x01E, 43}, {0x02C, 48}, {0x027, 26},  // Stop, AZERTY letters
        {0x02A, 56}, {0x036, 57}, {0x01C, 52}, {0x039, 32}, {0x00F, 53}, {0x03A, 51},  // Shift, Basic, Ent...
        {0x148, 49}, {0x14B, 41}, {0x150, 33}, {0x14D, 25}, {0x152, 9},  {0x147, 17}, {0x153, 1},
        {0x04C, 63}, {0x04F, 64}, {0x050, 65}, {0x051, 66}, {0x11C, 67},               // first joystick
        {0x135, 58}, {0x047, 59}, {0x048, 60}, {0x049, 61}, {0x04E, 62},               // second joystick
        {0x031, 0},  {0x035, 24},
    };
    for (const Case& c : cases) {
        key_event(c.host_index, true);
        EXPECT_EQ(key_state.keys[c.mo5_key], 1) << std::hex << c.host_index;
        // Held keys are stored as 1, so the sum counts them. A sum of 1 shows that the press
        // reached no second key.
        int held = 0;
        for (uint8_t k : key_state.keys) held += k;
        EXPECT_EQ(held, 1) << std::hex << c.host_index;
        // The release is also needed for the next case, whose count would otherwise include this
        // key.
        key_event(c.host_index, false);
        EXPECT_EQ(key_state.keys[c.mo5_key], 0) << std::hex << c.host_index;
    }
}

TEST_F(KeyboardTest, KeysWithoutCounterpartChangeNothing) {
    // Escape, Backspace, F1, F10, Ctrl, right Ctrl, Alt, [, ', Num Lock, keypad *, -, 0, .
    for (uint16_t host_index : std::initializer_list<uint16_t>{0x001, 0x00E, 0x03B, 0x044, 0x01D, 0x11D, 0x038,
                                                              0x01A, 0x028, 0x045, 0x037, 0x04A, 0x052, 0x053, 0x1FF}) {
        key_event(host_index, true);
        // These keys are never released in between, so a key wrongly set by one code would also
        // fail the checks after it.
        for (int k = 0; k < MO5_KEY_COUNT; ++k) ASSERT_EQ(key_state.keys[k], 0) << std::hex << host_index;
    }
}

TEST_F(KeyboardTest, KeypadEightAndUpArrowAreDifferentKeys) {
    key_event(0x048, true);
    EXPECT_EQ(key_state.keys[60], 1);
    EXPECT_EQ(key_state.keys[49], 0);
    // The keypad key is still down here: the extended bit alone separates 0x148 from 0x048, and
    // both keys can be held together.
    key_event(0x148, true);
    EXPECT_EQ(key_state.keys[49], 1);
}

TEST_F(KeyboardTest, ReleaseWithoutPressAndRepeat) {
    // Key state is a level and not a counter: a release without a press leaves 0, and a repeated
    // press leaves 1.
    key_event(0x010, false);
    EXPECT_EQ(key_state.keys[45], 0);
    key_event(0x010, true);
    key_event(0x010, true);  // auto-repeat
    EXPECT_EQ(key_state.keys[45], 1);
}

TEST_F(KeyboardTest, RebuildReleasesHeldKeys) {
    key_event(0x04C, true);
    // Rebuilding the map lets go of held keys without any release event. The press that follows
    // shows that the rebuilt map still works.
    rebuild_scancode_map();
    EXPECT_EQ(key_state.keys[63], 0);
    key_event(0x04C, true);
    EXPECT_EQ(key_state.keys[63], 1);
}

}  // namespace

// The I/O page 0xA000-0xAFFF as the bus sees it.
#pragma once

#include <cstdint>

#include "shared.h"

namespace veska {

// Kept out of line, so that the bus operations stay small enough to be
// inlined into the processor's instruction step.
[[gnu::noinline]] uint8_t io_read(uint16_t address);
[[gnu::noinline]] void io_write(uint16_t address, uint8_t value);

// The joystick keys 58-67 as gamepads hold them (index: key number - 58),
// 1 while held; written by the host's gamepad poll between frames. The
// joystick ports see a joystick key held while either this or KeyState
// holds it; the keyboard probe sees KeyState alone.
constexpr int FIRST_JOYSTICK_KEY = MO5_KEYBOARD_KEY_COUNT;
constexpr int JOYSTICK_KEY_COUNT = MO5_KEY_COUNT - MO5_KEYBOARD_KEY_COUNT;
struct GamepadKeys {
    uint8_t keys[JOYSTICK_KEY_COUNT];
};
extern GamepadKeys gamepad_keys;

}  // namespace veska

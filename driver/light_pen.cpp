// The MO5 light pen, answered from the host mouse: the left button presses
// the pen, the pointer position over the drawing area is where it points.
#include "cpu.h"
#include "driver.h"
#include "shared.h"

namespace veska {

MouseState mouse_state;

void hook_light_pen_button() {
    if (device_settings.light_pen && mouse_state.mouse_button) {
        cpu.CC |= CC_C;
    } else {
        cpu.CC &= static_cast<uint8_t>(~CC_C);
    }
}

void hook_light_pen_position() {
    // Unsigned arithmetic: a point in the left or top border wraps to a huge
    // value and is rejected with the rest. 0..320 and 0..200 are accepted.
    uint32_t x = mouse_state.mouse_x / static_cast<uint32_t>(zoom_settings.zoom_x) - 8;
    uint32_t y = mouse_state.mouse_y / static_cast<uint32_t>(zoom_settings.zoom_y) - 8;
    if (!device_settings.light_pen || x > 320 || y > 200) {
        x = 0xFFFF;
        y = 0xFFFF;
    }
    // The ROM's caller finds the position on its stack.
    bus_write16(static_cast<uint16_t>(cpu.S + 6), static_cast<uint16_t>(x));
    bus_write16(static_cast<uint16_t>(cpu.S + 8), static_cast<uint16_t>(y));
}

}  // namespace veska

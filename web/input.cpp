// The page's input: keys by position (KeyboardEvent.code) while the screen
// canvas has the keyboard focus, released all at once when it loses it; the
// mouse over the canvas as the light pen, in MO5 screen coordinates; and
// gamepads through the Gamepad API as the two joysticks, as on the desktop.
#include <emscripten/html5.h>

#include <algorithm>
#include <bitset>
#include <cstring>
#include <vector>

#include "devices.h"
#include "driver.h"
#include "machine.h"
#include "web.h"

namespace veska {

namespace {

constexpr const char* SCREEN_CANVAS = "#screen";
constexpr int BORDER_PIXELS = 8;

// Keys through the canvas. A key tapped faster than the MO5 looks at its
// keyboard would be lost, and quick taps held together would come out in
// the keyboard scan's order: so a key stays down at least MIN_HOLD_FRAMES
// frames, and a key pressed while earlier taps are still being played out
// waits its turn, pressed MIN_HOLD_FRAMES after the last of them, as typed
// text is. Keys held together on purpose (Shift and a letter) still are.
constexpr uint64_t MIN_HOLD_FRAMES = TYPE_HOLD_FRAMES;
struct KeyTransition {
    uint64_t frame;  // applied before this frame runs
    uint16_t index;
    bool down;
};
struct CanvasKeys {
    std::bitset<HOST_KEY_COUNT> held;     // down on the host keyboard
    std::bitset<HOST_KEY_COUNT> applied;  // down in the MO5's key state
    uint64_t down_frame[HOST_KEY_COUNT];  // when its press is (or was) applied
    std::vector<KeyTransition> waiting;   // in the order they came
    uint64_t last_frame = 0;              // frame of the last transition that waited
};
CanvasKeys canvas_keys;

void apply_key(uint16_t index, bool down) {
    canvas_keys.applied.set(index, down);
    key_event(index, down);
}

void key_transition(uint16_t index, bool down) {
    CanvasKeys& keys = canvas_keys;
    const uint64_t now = web_pacing.frames_run;
    uint64_t frame = now;
    if (down) {
        if (keys.held.test(index)) {
            // Auto-repeat: further key-downs, as on the desktop.
            if (keys.applied.test(index)) key_event(index, true);
            return;
        }
        keys.held.set(index);
        if (!keys.waiting.empty()) frame = std::max(now, keys.last_frame + MIN_HOLD_FRAMES);
        keys.down_frame[index] = frame;
    } else {
        if (!keys.held.test(index)) return;
        keys.held.reset(index);
        frame = std::max(now, keys.down_frame[index] + MIN_HOLD_FRAMES);
    }
    if (frame == now && keys.waiting.empty()) {
        apply_key(index, down);
        return;
    }
    keys.waiting.push_back({frame, index, down});
    keys.last_frame = std::max(keys.last_frame, frame);
}

// Alt, F10 and the browser's own shortcuts (Ctrl or the Meta key with a
// key) stay the browser's; they never reach the MO5.
bool key_reaches_machine(const EmscriptenKeyboardEvent& event, uint16_t index) {
    if (event.altKey || event.ctrlKey || event.metaKey) return false;
    if (std::strcmp(event.code, "F10") == 0) return false;
    return index != 0;
}

EM_BOOL on_key(int type, const EmscriptenKeyboardEvent* event, void*) {
    const uint16_t index = host_key_index_of_code(event->code);
    if (!key_reaches_machine(*event, index)) return EM_FALSE;
    const bool down = type == EMSCRIPTEN_EVENT_KEYDOWN;
    // A key pressed for the MO5 ends a pause after repeated errors; repeats
    // arrive as further key-downs.
    if (down) web_resume();
    key_transition(index, down);
    // Taken: Tab, Backspace and the arrows do nothing on the page.
    return EM_TRUE;
}

EM_BOOL on_blur(int, const EmscriptenFocusEvent*, void*) {
    release_held_keys();
    return EM_FALSE;
}

// The pointer's place on the canvas, in framebuffer pixels, whatever size
// the canvas is shown at; the MO5 picture starts after the 8-pixel border.
void point_light_pen(const EmscriptenMouseEvent& event) {
    double width = 0;
    double height = 0;
    if (emscripten_get_element_css_size(SCREEN_CANVAS, &width, &height) != EMSCRIPTEN_RESULT_SUCCESS) return;
    if (width <= 0 || height <= 0) return;
    const double x = static_cast<double>(event.targetX) * FRAMEBUFFER_WIDTH / width;
    const double y = static_cast<double>(event.targetY) * FRAMEBUFFER_HEIGHT / height;
    if (x < 0 || y < 0 || x >= FRAMEBUFFER_WIDTH || y >= FRAMEBUFFER_HEIGHT) return;
    set_light_pen(static_cast<int>(x) - BORDER_PIXELS, static_cast<int>(y) - BORDER_PIXELS);
}

EM_BOOL on_mouse(int type, const EmscriptenMouseEvent* event, void*) {
    point_light_pen(*event);
    if (event->button == 0) {
        if (type == EMSCRIPTEN_EVENT_MOUSEDOWN) mouse_state.mouse_button = true;
        if (type == EMSCRIPTEN_EVENT_MOUSEUP) mouse_state.mouse_button = false;
    }
    return EM_FALSE;  // the canvas still takes the focus on a click
}

// Gamepads: the first connected is the first joystick, the second the
// second; a pad keeps its joystick while it stays connected.
constexpr int GAMEPAD_JOYSTICKS = 2;
constexpr double STICK_DEAD_ZONE = 10000.0 / 32767.0;
// Buttons and axes of the standard mapping.
constexpr int BUTTON_SOUTH = 0;
constexpr int BUTTON_EAST = 1;
constexpr int BUTTON_UP = 12;
constexpr int BUTTON_DOWN = 13;
constexpr int BUTTON_LEFT = 14;
constexpr int BUTTON_RIGHT = 15;

struct JoystickKeyNumbers {
    int up, left, down, right, fire;
};
constexpr JoystickKeyNumbers JOYSTICK_KEYS[GAMEPAD_JOYSTICKS] = {
    {MO5_KEY_JOY1_UP, MO5_KEY_JOY1_LEFT, MO5_KEY_JOY1_DOWN, MO5_KEY_JOY1_RIGHT, MO5_KEY_JOY1_FIRE},
    {MO5_KEY_JOY2_UP, MO5_KEY_JOY2_LEFT, MO5_KEY_JOY2_DOWN, MO5_KEY_JOY2_RIGHT, MO5_KEY_JOY2_FIRE}};

int joystick_pads[GAMEPAD_JOYSTICKS] = {-1, -1};  // gamepad index by joystick; -1: none
bool gamepads_supported = true;

void hold(int key, bool held) { gamepad_keys.keys[key - FIRST_JOYSTICK_KEY] = held ? 1 : 0; }

void write_joystick(int joystick, const EmscriptenGamepadEvent* pad) {
    const JoystickKeyNumbers& keys = JOYSTICK_KEYS[joystick];
    if (pad == nullptr) {
        for (int key : {keys.up, keys.left, keys.down, keys.right, keys.fire}) hold(key, false);
        return;
    }
    auto button = [pad](int number) { return number < pad->numButtons && pad->digitalButton[number] != 0; };
    const double stick_x = pad->numAxes > 0 ? pad->axis[0] : 0.0;
    const double stick_y = pad->numAxes > 1 ? pad->axis[1] : 0.0;
    hold(keys.up, button(BUTTON_UP) || stick_y < -STICK_DEAD_ZONE);
    hold(keys.down, button(BUTTON_DOWN) || stick_y > STICK_DEAD_ZONE);
    hold(keys.left, button(BUTTON_LEFT) || stick_x < -STICK_DEAD_ZONE);
    hold(keys.right, button(BUTTON_RIGHT) || stick_x > STICK_DEAD_ZONE);
    hold(keys.fire, button(BUTTON_SOUTH) || button(BUTTON_EAST));
}

}  // namespace

void release_held_keys() {
    CanvasKeys& keys = canvas_keys;
    for (size_t index = 0; index < keys.applied.size(); ++index) {
        if (keys.applied.test(index)) key_event(static_cast<uint16_t>(index), false);
    }
    keys.applied.reset();
    keys.held.reset();
    keys.waiting.clear();
}

void release_waiting_keys(uint64_t frame) {
    std::vector<KeyTransition>& waiting = canvas_keys.waiting;
    if (waiting.empty()) return;
    size_t kept = 0;
    for (const KeyTransition& transition : waiting) {
        if (transition.frame <= frame) {
            apply_key(transition.index, transition.down);
        } else {
            waiting[kept++] = transition;
        }
    }
    waiting.resize(kept);
}

void set_light_pen(int mo5_x, int mo5_y) {
    mouse_state.pen_x = mo5_x;
    mouse_state.pen_y = mo5_y;
}

void gamepads_poll() {
    if (!gamepads_supported) return;
    if (emscripten_sample_gamepad_data() != EMSCRIPTEN_RESULT_SUCCESS) {
        gamepads_supported = false;
        return;
    }
    const int count = emscripten_get_num_gamepads();
    EmscriptenGamepadEvent pads[GAMEPAD_JOYSTICKS];
    bool present[GAMEPAD_JOYSTICKS] = {false, false};
    // Pads that went away free their joystick.
    for (int joystick = 0; joystick < GAMEPAD_JOYSTICKS; ++joystick) {
        const int index = joystick_pads[joystick];
        if (index < 0) continue;
        if (index < count && emscripten_get_gamepad_status(index, &pads[joystick]) == EMSCRIPTEN_RESULT_SUCCESS &&
            pads[joystick].connected) {
            present[joystick] = true;
        } else {
            joystick_pads[joystick] = -1;
        }
    }
    // Free joysticks take the next connected pads, in the order of connection.
    for (int index = 0; index < count; ++index) {
        if (index == joystick_pads[0] || index == joystick_pads[1]) continue;
        int joystick = 0;
        while (joystick < GAMEPAD_JOYSTICKS && joystick_pads[joystick] >= 0) ++joystick;
        if (joystick == GAMEPAD_JOYSTICKS) break;
        if (emscripten_get_gamepad_status(index, &pads[joystick]) != EMSCRIPTEN_RESULT_SUCCESS ||
            !pads[joystick].connected) {
            continue;
        }
        joystick_pads[joystick] = index;
        present[joystick] = true;
    }
    for (int joystick = 0; joystick < GAMEPAD_JOYSTICKS; ++joystick) {
        write_joystick(joystick, present[joystick] ? &pads[joystick] : nullptr);
    }
}

void input_start() {
    emscripten_set_keydown_callback(SCREEN_CANVAS, nullptr, EM_FALSE, on_key);
    emscripten_set_keyup_callback(SCREEN_CANVAS, nullptr, EM_FALSE, on_key);
    emscripten_set_blur_callback(SCREEN_CANVAS, nullptr, EM_FALSE, on_blur);
    emscripten_set_mousemove_callback(SCREEN_CANVAS, nullptr, EM_FALSE, on_mouse);
    emscripten_set_mousedown_callback(SCREEN_CANVAS, nullptr, EM_FALSE, on_mouse);
    emscripten_set_mouseup_callback(SCREEN_CANVAS, nullptr, EM_FALSE, on_mouse);
}

}  // namespace veska

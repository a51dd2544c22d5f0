// Gamepads on SDL2's game controller API, polled between frames on the
// window thread: connection events first, then each pad's d-pad, left stick
// and south and east buttons into the joystick keys of gamepad_keys.
#include "gamepad.h"

#include <SDL.h>

#include <initializer_list>

#include "devices.h"

namespace veska {

namespace {

// A joystick is either taken, with an open pad and its instance id, or free, with null and -1;
// both arrays change together. Both ids are spelled out because an omitted one would start at 0,
// which SDL can give to a real pad.
struct Gamepads {
    bool open = false;
    SDL_GameController* pads[GAMEPAD_JOYSTICKS] = {};  // by joystick; null: none
    SDL_JoystickID instances[GAMEPAD_JOYSTICKS] = {-1, -1};
};
Gamepads gamepads;

// MO5 key numbers of each joystick's directions and fire button.
struct JoystickKeyNumbers {
    int up;
    int left;
    int down;
    int right;
    int fire;
};
// Filled by position, so each row must keep the member order up, left, down, right, fire.
constexpr JoystickKeyNumbers JOYSTICK_KEYS[GAMEPAD_JOYSTICKS] = {
    {MO5_KEY_JOY1_UP, MO5_KEY_JOY1_LEFT, MO5_KEY_JOY1_DOWN, MO5_KEY_JOY1_RIGHT, MO5_KEY_JOY1_FIRE},
    {MO5_KEY_JOY2_UP, MO5_KEY_JOY2_LEFT, MO5_KEY_JOY2_DOWN, MO5_KEY_JOY2_RIGHT, MO5_KEY_JOY2_FIRE}};

// `key` must be one of the joystick key numbers, since its distance from FIRST_JOYSTICK_KEY is the
// index written.
void hold(int key, bool held) { gamepad_keys.keys[key - FIRST_JOYSTICK_KEY] = held ? 1 : 0; }

// An id of -1 matches a free joystick's entry, so a device SDL can give no id for counts as
// assigned and is passed over.
bool assigned(SDL_JoystickID instance) {
    for (SDL_JoystickID taken : gamepads.instances) {
        if (taken == instance) return true;
    }
    return false;
}

// Gives each free joystick the next connected pad that has none, in SDL's
// device order (the order of connection).
void assign_free_joysticks() {
    int devices = SDL_NumJoysticks();
    for (int device = 0; device < devices; ++device) {
        // Compared by instance id because device indexes shift as pads come and go.
        if (!SDL_IsGameController(device) || assigned(SDL_JoystickGetDeviceInstanceID(device))) continue;
        int joystick = 0;
        while (joystick < GAMEPAD_JOYSTICKS && gamepads.pads[joystick] != nullptr) ++joystick;
        if (joystick == GAMEPAD_JOYSTICKS) return;
        SDL_GameController* pad = SDL_GameControllerOpen(device);
        // A pad that fails to open leaves the joystick free for the next device in the scan.
        if (pad == nullptr) continue;
        gamepads.pads[joystick] = pad;
        gamepads.instances[joystick] = SDL_JoystickInstanceID(SDL_GameControllerGetJoystick(pad));
    }
}

// The keys are let go here because read_pad only runs for taken joysticks: a direction held at
// unplugging would otherwise stay down. A free joystick may be passed too.
void release_joystick(int joystick) {
    if (gamepads.pads[joystick] != nullptr) SDL_GameControllerClose(gamepads.pads[joystick]);
    gamepads.pads[joystick] = nullptr;
    gamepads.instances[joystick] = -1;
    const JoystickKeyNumbers& keys = JOYSTICK_KEYS[joystick];
    for (int key : {keys.up, keys.left, keys.down, keys.right, keys.fire}) hold(key, false);
}

// Needs a taken joystick. Every key is written on each call, so letting go of a button clears its
// key. With the dead zone at 10000, y = -12000 holds up, while exactly -10000 holds nothing. D-pad
// and stick are combined, so opposite directions can be held together.
void read_pad(int joystick) {
    SDL_GameController* pad = gamepads.pads[joystick];
    const JoystickKeyNumbers& keys = JOYSTICK_KEYS[joystick];
    auto button = [pad](SDL_GameControllerButton which) { return SDL_GameControllerGetButton(pad, which) != 0; };
    int x = SDL_GameControllerGetAxis(pad, SDL_CONTROLLER_AXIS_LEFTX);
    int y = SDL_GameControllerGetAxis(pad, SDL_CONTROLLER_AXIS_LEFTY);  // negative: up
    hold(keys.up, button(SDL_CONTROLLER_BUTTON_DPAD_UP) || y < -GAMEPAD_STICK_DEAD_ZONE);
    hold(keys.down, button(SDL_CONTROLLER_BUTTON_DPAD_DOWN) || y > GAMEPAD_STICK_DEAD_ZONE);
    hold(keys.left, button(SDL_CONTROLLER_BUTTON_DPAD_LEFT) || x < -GAMEPAD_STICK_DEAD_ZONE);
    hold(keys.right, button(SDL_CONTROLLER_BUTTON_DPAD_RIGHT) || x > GAMEPAD_STICK_DEAD_ZONE);
    hold(keys.fire, button(SDL_CONTROLLER_BUTTON_A) || button(SDL_CONTROLLER_BUTTON_B));
}

}  // namespace

bool gamepads_open() {
    if (gamepads.open) return true;
    // SDL would otherwise take over SIGINT and SIGTERM.
    SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
    // On failure `open` stays false, so polling and closing do nothing and a later call tries
    // again.
    if (SDL_InitSubSystem(SDL_INIT_GAMECONTROLLER) != 0) return false;
    gamepads.open = true;
    assign_free_joysticks();
    return true;
}

void gamepads_poll() {
    if (!gamepads.open) return;
    // Pumping the events also updates the pads' state.
    bool connections_changed = false;
    SDL_Event event;
    while (SDL_PollEvent(&event) != 0) {
        // `which` is an instance id in a removal but a device index in an addition, so an addition
        // only asks for a new scan.
        if (event.type == SDL_CONTROLLERDEVICEREMOVED) {
            for (int joystick = 0; joystick < GAMEPAD_JOYSTICKS; ++joystick) {
                if (gamepads.instances[joystick] == event.cdevice.which) release_joystick(joystick);
            }
            connections_changed = true;
        } else if (event.type == SDL_CONTROLLERDEVICEADDED) {
            connections_changed = true;
        }
    }
    for (int joystick = 0; joystick < GAMEPAD_JOYSTICKS; ++joystick) {
        SDL_GameController* pad = gamepads.pads[joystick];
        // Catches a detached pad that no removal event has released.
        if (pad != nullptr && !SDL_GameControllerGetAttached(pad)) {
            release_joystick(joystick);
            connections_changed = true;
        }
    }
    // Runs after all releases, so a waiting pad can take a joystick freed in this same poll and is
    // read just below.
    if (connections_changed) assign_free_joysticks();
    for (int joystick = 0; joystick < GAMEPAD_JOYSTICKS; ++joystick) {
        if (gamepads.pads[joystick] != nullptr) read_pad(joystick);
    }
}

void gamepads_close() {
    if (!gamepads.open) return;
    // The pads are closed while the subsystem that owns them is still running.
    for (int joystick = 0; joystick < GAMEPAD_JOYSTICKS; ++joystick) release_joystick(joystick);
    SDL_QuitSubSystem(SDL_INIT_GAMECONTROLLER);
    gamepads.open = false;
}

int32_t gamepad_instance(int joystick) {
    return joystick >= 0 && joystick < GAMEPAD_JOYSTICKS ? gamepads.instances[joystick] : -1;
}

}  // namespace veska

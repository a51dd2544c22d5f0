// The PC keyboard as the MO5 keyboard and joysticks, by key position: each
// PC set-1 scan code (plus 0x100 for an extended key) drives the MO5 key at
// the same place, and ten keypad keys drive the two joysticks.
#include <cstring>

#include "machine.h"

namespace veska {

// Rows follow the Keyboard layout dialog, row by row, left to right. The MO5
// is AZERTY, so PC Q, W, A, Z and ; carry MO5 A, Z, Q, W and M.
const HostKey HostKeyTable[MO5_KEY_COUNT] = {
    // the dialog's row at y = 10
    {0x029, 55, "Stop", "`"}, {0x002, 47, "1", "1"}, {0x003, 39, "2", "2"}, {0x004, 31, "3", "3"},
    {0x005, 23, "4", "4"}, {0x006, 15, "5", "5"}, {0x007, 7, "6", "6"}, {0x008, 6, "7", "7"}, {0x009, 14, "8", "8"},
    {0x00A, 22, "9", "9"}, {0x00B, 30, "0", "0"}, {0x00C, 38, "-", "-"}, {0x00D, 46, "+", "="},
    {0x152, 9, "ins", "Ins"}, {0x147, 17, "ho", "Home"}, {0x135, MO5_KEY_JOY2_UP, "^", "KP /"},
    // the dialog's row at y = 22
    {0x00F, 53, "Cnt", "Tab"}, {0x010, 45, "A", "Q"}, {0x011, 37, "Z", "W"}, {0x012, 29, "E", "E"},
    {0x013, 21, "R", "R"}, {0x014, 13, "T", "T"}, {0x015, 5, "Y", "Y"}, {0x016, 4, "U", "U"}, {0x017, 12, "I", "I"},
    {0x018, 20, "O", "O"}, {0x019, 28, "P", "P"}, {0x01B, 54, "ac", "]"}, {0x01C, 52, "Ent", "Enter"},
    {0x153, 1, "eff", "Del"}, {0x047, MO5_KEY_JOY2_LEFT, "< ", "KP 7"}, {0x048, MO5_KEY_JOY2_DOWN, "v", "KP 8"},
    {0x049, MO5_KEY_JOY2_RIGHT, " >", "KP 9"}, {0x04E, MO5_KEY_JOY2_FIRE, "\xC2\xB0", "KP +"},
    // the dialog's row at y = 34
    {0x03A, 51, "Raz", "Caps"}, {0x01E, 43, "Q", "A"}, {0x01F, 35, "S", "S"}, {0x020, 27, "D", "D"},
    {0x021, 19, "F", "F"}, {0x022, 11, "G", "G"}, {0x023, 3, "H", "H"}, {0x024, 2, "J", "J"}, {0x025, 10, "K", "K"},
    {0x026, 18, "L", "L"}, {0x027, 26, "M", ";"}, {0x02B, 44, "*", "\\"}, {0x04C, MO5_KEY_JOY1_UP, "^", "KP 5"},
    // the dialog's row at y = 46
    {0x02A, 56, "Shift", "Shift"}, {0x02C, 48, "W", "Z"}, {0x02D, 40, "X", "X"}, {0x02E, 50, "C", "C"},
    {0x02F, 42, "V", "V"}, {0x030, 34, "B", "B"}, {0x031, 0, "N", "N"}, {0x032, 8, ",", "M"}, {0x033, 16, ".", ","},
    {0x034, 36, "/", "."}, {0x035, 24, "@", "/"}, {0x036, 57, "Basic", "R Shift"}, {0x148, 49, "^", "Up"},
    {0x04F, MO5_KEY_JOY1_LEFT, "< ", "KP 1"}, {0x050, MO5_KEY_JOY1_DOWN, "v", "KP 2"},
    {0x051, MO5_KEY_JOY1_RIGHT, " >", "KP 3"}, {0x11C, MO5_KEY_JOY1_FIRE, "\xC2\xB0", "KP Ent"},
    // the dialog's row at y = 58
    {0x039, 32, "Space", "Space"}, {0x14B, 41, "< ", "Left"}, {0x150, 33, "v", "Down"}, {0x14D, 25, " >", "Right"},
};

ScancodeMap scancode_map;

void key_event(uint16_t host_index, bool down) {
    if (host_index >= HOST_KEY_COUNT) return;
    uint8_t key = scancode_map.mo5_key[host_index];
    if (key < MO5_KEY_COUNT) key_state.keys[key] = down ? 1 : 0;
}

void rebuild_scancode_map() {
    std::memset(key_state.keys, 0, sizeof key_state.keys);
    std::memset(scancode_map.mo5_key, NO_MO5_KEY, sizeof scancode_map.mo5_key);
    for (const HostKey& row : HostKeyTable) scancode_map.mo5_key[row.host_index] = row.mo5_key;
}

}  // namespace veska

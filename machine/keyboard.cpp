// The PC keyboard as the MO5 keyboard and joysticks, by key position: each
// PC set-1 scan code (plus 0x100 for an extended key) drives the MO5 key at
// the same place, and ten keypad keys drive the two joysticks.
#include <cstring>

#include "machine.h"

namespace veska {

// Rows follow the Keyboard layout dialog, row by row, left to right. The MO5
// is AZERTY, so PC Q, W, A, Z and ; carry MO5 A, Z, Q, W and M.
const HostKey HostKeyTable[MO5_KEY_COUNT] = {
    {0x029, 55, "Stop"}, {0x002, 47, "1"}, {0x003, 39, "2"}, {0x004, 31, "3"}, {0x005, 23, "4"},
    {0x006, 15, "5"}, {0x007, 7, "6"}, {0x008, 6, "7"}, {0x009, 14, "8"}, {0x00A, 22, "9"}, {0x00B, 30, "0"},
    {0x00C, 38, "-"}, {0x00D, 46, "+"}, {0x152, 9, "ins"}, {0x147, 17, "ho"}, {0x135, MO5_KEY_JOY2_UP, "^"},
    {0x00F, 53, "Cnt"}, {0x010, 45, "A"}, {0x011, 37, "Z"}, {0x012, 29, "E"}, {0x013, 21, "R"},
    {0x014, 13, "T"}, {0x015, 5, "Y"}, {0x016, 4, "U"}, {0x017, 12, "I"}, {0x018, 20, "O"}, {0x019, 28, "P"},
    {0x01B, 54, "ac"}, {0x01C, 52, "Ent"}, {0x153, 1, "eff"}, {0x047, MO5_KEY_JOY2_LEFT, "< "},
    {0x048, MO5_KEY_JOY2_DOWN, "v"}, {0x049, MO5_KEY_JOY2_RIGHT, " >"},
    {0x04E, MO5_KEY_JOY2_FIRE, "\xC2\xB0"},
    {0x03A, 51, "Raz"}, {0x01E, 43, "Q"}, {0x01F, 35, "S"}, {0x020, 27, "D"}, {0x021, 19, "F"},
    {0x022, 11, "G"}, {0x023, 3, "H"}, {0x024, 2, "J"}, {0x025, 10, "K"}, {0x026, 18, "L"}, {0x027, 26, "M"},
    {0x02B, 44, "*"}, {0x04C, MO5_KEY_JOY1_UP, "^"},
    {0x02A, 56, "Shift"}, {0x02C, 48, "W"}, {0x02D, 40, "X"}, {0x02E, 50, "C"}, {0x02F, 42, "V"},
    {0x030, 34, "B"}, {0x031, 0, "N"}, {0x032, 8, ","}, {0x033, 16, "."}, {0x034, 36, "/"}, {0x035, 24, "@"},
    {0x036, 57, "Basic"}, {0x148, 49, "^"}, {0x04F, MO5_KEY_JOY1_LEFT, "< "}, {0x050, MO5_KEY_JOY1_DOWN, "v"},
    {0x051, MO5_KEY_JOY1_RIGHT, " >"}, {0x11C, MO5_KEY_JOY1_FIRE, "\xC2\xB0"},
    {0x039, 32, "Space"}, {0x14B, 41, "< "}, {0x150, 33, "v"}, {0x14D, 25, " >"},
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

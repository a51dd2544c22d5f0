// The ROM hooks: five opcodes that the 6809 leaves undefined, written with
// an RTS behind them over the first bytes of five monitor routines at every
// hard reset. The processor hands each back to the frame runner, which
// serves it; the RTS then returns to the routine's caller.
#pragma once

#include <cstdint>

namespace veska {

enum HookOpcode : uint8_t {
    HOOK_TAPE_READ_BIT = 0x41,
    HOOK_TAPE_READ_BYTE = 0x42,
    HOOK_TAPE_WRITE_BYTE = 0x45,
    HOOK_LIGHT_PEN_BUTTON = 0x51,
    HOOK_LIGHT_PEN_POSITION = 0x52,
};

struct HookPatch {
    uint16_t address;  // first byte of the patched monitor routine
    HookOpcode opcode;
    const char* name;
};

// The one list of hooks: hard_reset writes these patches, the frame runner
// has a body for each opcode.
constexpr HookPatch HOOK_PATCHES[] = {
    {0xF168, HOOK_TAPE_READ_BIT, "tape read bit"},
    {0xF181, HOOK_TAPE_READ_BYTE, "tape read byte"},
    {0xF1AF, HOOK_TAPE_WRITE_BYTE, "tape write byte"},
    {0xF531, HOOK_LIGHT_PEN_BUTTON, "light pen button"},
    {0xF548, HOOK_LIGHT_PEN_POSITION, "light pen position"},
};

}  // namespace veska

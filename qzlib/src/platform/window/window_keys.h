#pragma once
// Keyboard scancodes (SDL numbering, the key's position on a US keyboard) turned into the
// virtual-key numbers the engine's key codes are defined on.
#include <cstdint>

namespace qzwin {

// Virtual keys the engine gives a meaning of their own.
enum VirtualKey : int {
    kVkBackspace = 8,
    kVkTab = 9,
    kVkEnter = 13,
    kVkShift = 16,
    kVkControl = 17,
    kVkAlt = 18,
    kVkEscape = 27,
    kVkInsert = 45,
    kVkDelete = 46,
    kVkF1 = 112,
};

// The virtual key at a scancode's position; 0 for a position that has none.
int VirtualKeyFromScancode(int scancode);

// Whether the key at the position is an "extended" key (the right-hand Control and Alt, the
// navigation block, the arrows, keypad Enter and divide...).
bool IsExtendedScancode(int scancode);

}  // namespace qzwin

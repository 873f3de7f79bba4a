/*
 * Checks the translation from SDL scancodes, which name a key's position, to Windows virtual-key
 * codes, and the separate test for extended keys. The two belong together: the virtual key alone
 * can't tell left Ctrl from right Ctrl or Return from keypad Enter, and the extended flag supplies
 * the difference.
 */
#include "platform/window/window_keys.h"

#include <SDL.h>
#include <gtest/gtest.h>

#include <map>

namespace {

TEST(WindowKeys, ScancodesGiveTheVirtualKeyOfTheirUsPosition) {
    // Some codes follow by counting: F13 is 112 + 12 = 124 and keypad 5 is 96 + 5 = 101. SDL
    // places 0 after 9 in both digit groups, while the virtual keys start at 0, so zero needs care
    // of its own.
    const std::map<int, int> table = {
        {SDL_SCANCODE_A, 'A'},          {SDL_SCANCODE_Z, 'Z'},         {SDL_SCANCODE_1, '1'},
        {SDL_SCANCODE_9, '9'},          {SDL_SCANCODE_0, '0'},         {SDL_SCANCODE_SPACE, 32},
        {SDL_SCANCODE_RETURN, 13},      {SDL_SCANCODE_KP_ENTER, 13},   {SDL_SCANCODE_ESCAPE, 27},
        {SDL_SCANCODE_BACKSPACE, 8},    {SDL_SCANCODE_TAB, 9},         {SDL_SCANCODE_LSHIFT, 16},
        {SDL_SCANCODE_RSHIFT, 16},      {SDL_SCANCODE_LCTRL, 17},      {SDL_SCANCODE_RCTRL, 17},
        {SDL_SCANCODE_LALT, 18},        {SDL_SCANCODE_RALT, 18},       {SDL_SCANCODE_LEFT, 37},
        {SDL_SCANCODE_UP, 38},          {SDL_SCANCODE_RIGHT, 39},      {SDL_SCANCODE_DOWN, 40},
        {SDL_SCANCODE_INSERT, 45},      {SDL_SCANCODE_DELETE, 46},     {SDL_SCANCODE_PAGEUP, 33},
        {SDL_SCANCODE_PAGEDOWN, 34},    {SDL_SCANCODE_HOME, 36},       {SDL_SCANCODE_END, 35},
        {SDL_SCANCODE_F1, 112},         {SDL_SCANCODE_F12, 123},       {SDL_SCANCODE_F13, 124},
        {SDL_SCANCODE_F24, 135},        {SDL_SCANCODE_KP_0, 96},       {SDL_SCANCODE_KP_5, 101},
        {SDL_SCANCODE_KP_9, 105},       {SDL_SCANCODE_KP_MULTIPLY, 106}, {SDL_SCANCODE_KP_PLUS, 107},
        {SDL_SCANCODE_KP_MINUS, 109},   {SDL_SCANCODE_KP_PERIOD, 110}, {SDL_SCANCODE_KP_DIVIDE, 111},
        {SDL_SCANCODE_SEMICOLON, 186},  {SDL_SCANCODE_EQUALS, 187},    {SDL_SCANCODE_COMMA, 188},
        {SDL_SCANCODE_MINUS, 189},      {SDL_SCANCODE_PERIOD, 190},    {SDL_SCANCODE_SLASH, 191},
        {SDL_SCANCODE_GRAVE, 192},      {SDL_SCANCODE_LEFTBRACKET, 219}, {SDL_SCANCODE_BACKSLASH, 220},
        {SDL_SCANCODE_RIGHTBRACKET, 221}, {SDL_SCANCODE_APOSTROPHE, 222},
    };
    for (const auto& [scancode, vk] : table)
        EXPECT_EQ(qzwin::VirtualKeyFromScancode(scancode), vk) << SDL_GetScancodeName(static_cast<SDL_Scancode>(scancode));
}

TEST(WindowKeys, PositionsWithoutAKeyGiveNone) {
    // 511 is the last index of SDL's scancode range and -3 lies below it, so the lookup must cope
    // with both ends and beyond. The int casts give the list a single element type.
    for (int scancode : {int(SDL_SCANCODE_UNKNOWN), int(SDL_SCANCODE_AUDIOPLAY), int(SDL_SCANCODE_VOLUMEUP),
                         int(SDL_SCANCODE_KP_EQUALS), int(SDL_SCANCODE_INTERNATIONAL1), int(SDL_SCANCODE_MODE), 511, -3})
        EXPECT_EQ(qzwin::VirtualKeyFromScancode(scancode), 0) << scancode;
}

TEST(WindowKeys, ExtendedKeysAreTheRightHandAndNavigationKeys) {
    // Right Ctrl, right Alt and keypad Enter share their virtual key with a partner that must not
    // be extended.
    for (int scancode : {int(SDL_SCANCODE_RCTRL), int(SDL_SCANCODE_RALT), int(SDL_SCANCODE_INSERT),
                         int(SDL_SCANCODE_LEFT), int(SDL_SCANCODE_KP_ENTER), int(SDL_SCANCODE_KP_DIVIDE)})
        EXPECT_TRUE(qzwin::IsExtendedScancode(scancode)) << scancode;
    // Right Shift is not extended although it is a right-hand key, so the flag can't tell the two
    // Shift keys apart.
    for (int scancode : {int(SDL_SCANCODE_LCTRL), int(SDL_SCANCODE_LALT), int(SDL_SCANCODE_RSHIFT),
                         int(SDL_SCANCODE_RETURN), int(SDL_SCANCODE_KP_5), int(SDL_SCANCODE_A)})
        EXPECT_FALSE(qzwin::IsExtendedScancode(scancode)) << scancode;
}

}  // namespace

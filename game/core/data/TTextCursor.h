#pragma once
// Reads the numbers of an attribute text one after another ("120, 45", "x=5;y=-3"): each read
// takes the next run of number characters from the position on and moves past it; once the
// numbers are used up every read answers its default.

#include "core/foundation/TString.h"

#include <cstdint>
#include <string>

class TTextCursor {
public:
    explicit TTextCursor(const OC50::TString& text);

    // The next run of characters from the set, or false (the position then at the end).
    bool NextRun(const char* set, std::string& run);
    // Character index of the position.
    int32_t GetPosition() const { return m_position; }
    bool AtEnd() const { return m_byte >= m_text.size(); }

private:
    // The set characters are ASCII, so the walk goes over the UTF-8 bytes and counts characters
    // apart.
    std::string m_text;
    size_t m_byte = 0;
    int32_t m_position = 0;
};

#pragma once
// The pauses of a character at rest: each lasts a random time of a range and plays the next of
// its rest animations, counted from 1; on reaching the jump index it leaps to a random one
// instead, so the cycle does not repeat in step. Uses the game's random numbers. Main thread only.

#include "core/foundation/TVec2.h"

#include <cstdint>

#include "game/core/data/data_element.h"
namespace OC50 {
class TAnimatedSprite;
} // namespace OC50

class TIdlePauses {
public:
    // Rest animations a character may have.
    static constexpr int32_t kMaxAnimations = 16;

    // The range ("<lower>,<upper>" seconds, each held to 0..3600) and the animation count (held
    // to 1..kMaxAnimations) of the element. A count below 1 in an element is named in one
    // "Warning: " line, and 1 is used; a bound that is no number reads 0 (named).
    void Load(TDataElement element, const char* rangeName, const char* countName);
    // Holds the count to the rest animations the asset files hold, "<prefix>01" on without a gap
    // (e.g. "characters/dog/sit"), named in one line with the element's text; without any listed
    // (no asset list) the count stays.
    void HoldToAnimations(TDataElement element, const char* countName, const char* prefix);
    // The next pause: its length in seconds; the animation index moves on.
    float Next();
    // One frame at rest: nothing while the body's animation plays; true once the pause `timer`
    // counts has run out, for the owner to start the next one; otherwise the timer goes down and,
    // as it drops below 0, the body plays its "main" timeline once.
    static bool StepRest(float& timer, OC50::TAnimatedSprite& body, float seconds);

    int32_t GetIndex() const { return m_index; }
    int32_t GetCount() const { return m_count; }

private:
    OC50::TVec2 m_range;
    int32_t m_count = 1;
    // Load named the count (or its element lacks it).
    bool m_countNamed = false;
    int32_t m_index = 0;
    int32_t m_jumpIndex = 1;
};

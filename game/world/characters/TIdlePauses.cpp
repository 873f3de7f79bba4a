/*
 * Times the rests of a character and picks which rest animation follows each. Load reads the range
 * and the count, HoldToAnimations may then lower the count to the files present, and Next draws
 * from both, so they run in that order. The owner keeps the timer: it stores what Next returns,
 * passes it to StepRest each frame and calls Next again when that answers true.
 */
#include "game/world/characters/TIdlePauses.h"

#include "core/foundation/log.h"
#include "core/sprites/TAnimatedSprite.h"
#include "game/core/runtime/TGlobals.h"
#include "game/core/data/TResourceManager.h"
#include "game/core/data/data_ranges.h"
#include "game/core/data/game_utils.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

void TIdlePauses::Load(TDataElement element, const char* rangeName, const char* countName) {
    m_range = RangedPair(element, rangeName, kLevelSeconds, OC50::TVec2(0.0f, 0.0f));
    // Read whole; a text of no number, more animations than there can be and a count below 1
    // given in an element are named as data.
    const TDataRange counts{1.0, double(kMaxAnimations)};
    double count = 0.0;
    // Stays true on every early return below and is cleared only for a count taken as given, so
    // HoldToAnimations does not warn twice.
    m_countNamed = true;
    if (element.Has(countName) && !ParseDataNumber(element, countName, &count)) {
        WarnDataValue(element, countName, 1.0, counts);
        m_count = 1;
        return;
    }
    if (count > counts.high) {
        WarnDataValue(element, countName, counts.high, counts);
        m_count = kMaxAnimations;
        return;
    }
    // The fraction is dropped: 3.9 gives 3 and 0.5 gives 0, which becomes 1 below. The lower bound
    // keeps the cast defined for huge negative numbers; the upper one was checked above.
    m_count = int32_t(std::max(std::trunc(count), double(INT32_MIN)));
    if (m_count < 1) {
        // Index 0 names no animation; one is the least there is. A missing element was named
        // by its owner already.
        if (element)
            WarnDataValue(element, countName, 1.0, counts);
        m_count = 1;
        return;
    }
    m_countNamed = false;
}

void TIdlePauses::HoldToAnimations(TDataElement element, const char* countName, const char* prefix) {
    const TResourceManager* resources = TResourceManager::GetInstance();
    if (!resources)
        return;
    const TResourceManager::TPathKinds& files = resources->GetAssetFiles();
    int32_t found = 0;
    // Stops at the first gap: with a count of 5 and files 01, 02 and 04, found ends at 2.
    while (found < m_count &&
           files.count(OC50::TString::Format("%s%02d", prefix, int(found + 1))) != 0)
        ++found;
    if (found == 0 || found >= m_count)
        return;
    m_count = found;
    // A count named already is held without a second line.
    if (!m_countNamed)
        WriteWarningOnce(OC50::TString::Format("Warning: %s \"%s\" is \"%s\"; %d is used (%s01..%02d exist)",
                                           DescribeElement(element), countName,
                                           element.QuotedText(countName),
                                           int(found), prefix, int(found)));
}

float TIdlePauses::Next() {
    const double unit = TGlobals::GetInstance()->RandomUnit();
    const double lower = m_range.x;
    // A range of 2 to 6 with a unit of 0.25 gives 3 seconds.
    const float pause = float(lower + (double(m_range.y) - lower) * unit);
    if (++m_index > m_count)
        m_index = 1;
    // With a count of 4, index 2 and jump index 3, the step reaches 3 and leaps, say to 1. That 1
    // is also the next jump index, so 2, 3 and 4 follow in order before the next leap.
    if (m_index == m_jumpIndex) {
        m_jumpIndex = TGlobals::GetInstance()->GetRandom().Range(1, m_count);
        m_index = m_jumpIndex;
    }
    return pause;
}

bool TIdlePauses::StepRest(float& timer, OC50::TAnimatedSprite& body, float seconds) {
    // The order of the tests makes the cycle: the timer falls below 0 and the animation starts,
    // frames pass while it plays, and only then does the negative timer answer true.
    if (body.IsAnimating(0))
        return false;
    if (timer < 0.0f)
        return true;
    timer -= seconds;
    if (timer < 0.0f)
        body.Play(OC50::TString("main"));
    return false;
}

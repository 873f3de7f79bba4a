/*
 * Times the rests between idle animations and picks the number of the next one. The owner calls
 * Next for a pause and an index, then StepRest each update until it returns true, which asks for
 * the next round.
 */
#include "game/world/TIdlePauses.h"

#include "core/foundation/log.h"
#include "core/sprites/TAnimatedSprite.h"
#include "game/core/TGlobals.h"
#include "game/core/game_utils.h"

#include <cmath>

void TIdlePauses::Load(const TiXmlElement* element, const char* rangeName, const char* countName, const char* owner) {
    m_range = ParseVec2(AttributeText(element, rangeName));
    if (!std::isfinite(m_range.x))
        m_range.x = 0.0f;
    if (!std::isfinite(m_range.y))
        m_range.y = 0.0f;
    m_count = AttributeInt(element, countName);
    if (m_count < 1) {
        // Index 0 names no animation; one is the least there is. A missing element was named
        // by its owner already.
        if (element)
            OC50::WriteLog(
                OC50::TString::Format("Warning: %s: \"%s\" %d is below 1; 1 is used", owner, countName, m_count));
        m_count = 1;
    }
}

// A range of 2 to 5 with a draw of 0.5 gives 3.5 seconds. The index climbs and wraps after
// m_count; on reaching the jump index, both move to one random number, which varies the cycle.
float TIdlePauses::Next() {
    const double unit = TGlobals::GetInstance()->RandomUnit();
    const double lower = m_range.x;
    const float pause = float(lower + (double(m_range.y) - lower) * unit);
    if (++m_index > m_count)
        m_index = 1;
    if (m_index == m_jumpIndex) {
        m_jumpIndex = TGlobals::GetInstance()->GetRandom().Range(1, m_count);
        m_index = m_jumpIndex;
    }
    return pause;
}

// A negative timer marks that "main" was started, so a negative timer with an idle body means the
// round is over.
bool TIdlePauses::StepRest(float& timer, OC50::TAnimatedSprite& body, float seconds) {
    if (body.IsAnimating(0))
        return false;
    if (timer < 0.0f)
        return true;
    timer -= seconds;
    if (timer < 0.0f)
        body.Play(OC50::TString("main"));
    return false;
}

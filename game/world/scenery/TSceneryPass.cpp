/*
 * Holds the part of a pass that its kinds share: the wait, the sideways move and the test for the
 * far end. Reset, supplied by the derived class, sets the start, end, speed, direction and wait
 * that Update then works through.
 */
#include "game/world/scenery/TSceneryPass.h"

#include "game/core/runtime/TGlobals.h"
#include "game/core/data/data_ranges.h"
#include "game/core/data/game_utils.h"
#include "game/effects/sprites/TGraphics.h"

#include <cmath>

TSceneryPass::~TSceneryPass() = default;

float TSceneryPass::Pick(const OC50::TVec2& range, float t) { return Lerp(range.x, range.y, t); }

OC50::TVec2 TSceneryPass::ReadPair(TDataElement element, const char* name, TDataRange range) {
    return RangedPair(element, name, range, OC50::TVec2(0.0f, 0.0f));
}

float TSceneryPass::NextRandom() { return TGlobals::GetInstance()->GetRandom().NextFloat(); }

void TSceneryPass::CreateGraphics(TDataElement element) { m_graphics = std::make_unique<TGraphics>(element); }

void TSceneryPass::Update(float seconds) {
    if (m_appearDelay > 0.0f) {
        // The frame that uses up the wait does not move: 0.01 s left and a 0.02 s step give -0.01,
        // and the crossing begins on the next frame.
        m_appearDelay -= seconds;
        return;
    }
    SetPosition(GetPosition() + OC50::TVec2(seconds * m_speed * m_direction, 0.0f));
    const float x = GetPosition().x;
    // Only x moves and only x is tested; a direction of 0 meets neither test, so such a pass does
    // not end.
    if ((m_direction > 0.0f && x >= m_end.x) || (m_direction < 0.0f && x <= m_start.x))
        Reset();
}

void TSceneryPass::SetLayer(int32_t layer) {
    TObject::SetLayer(layer);
    if (m_graphics)
        m_graphics->SetLayer(layer);
}

void TSceneryPass::SetPosition(OC50::TVec2 position) {
    TObject::SetPosition(position);
    if (m_graphics)
        m_graphics->SetPosition(position + GetOffset());
}

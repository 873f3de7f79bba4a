/*
 * Floats a graphics group up or down, with the group's own state choosing the phase. The
 * constructor places the group and starts its fade in. Each Update then moves it, counts the
 * flight time down while it is active, and ends the effect once it is hidden.
 */
#include "game/effects/flying/TFXFlyGraphics.h"

#include "core/foundation/log.h"
#include "game/core/data/data_ranges.h"
#include "game/core/data/game_utils.h"
#include "game/effects/sprites/TGraphics.h"
#include "game/effects/fx/fx_utils.h"

#include "game/core/data/data_element.h"

TFXFlyGraphics::TFXFlyGraphics(OC50::TVec2 position, TDataElement element)
    : m_direction(ParseDirection(element.KeyText("direction"))), m_speed(RangedFloat(element, "speed", kFxSpeed, 0.0f)),
      m_position(FiniteOr(position, OC50::TVec2())), m_flightTime(FxSeconds(element, "time_fly")) {
    TDataElement graphics = element ? element->FirstChildElement("graphics") : nullptr;
    if (!graphics) {
        if (element)
            WarnDataElement(element, "has no \"graphics\"; not shown");
        else
            OC50::WriteLog("Warning: TFXFlyGraphics: no element; not shown");
        // m_graphics stays null here, which Update tests before using it.
        SetDone(true);
        return;
    }
    m_graphics = std::make_unique<TGraphics>(graphics);
    m_graphics->SetLayer(kGraphicsLayer);
    m_graphics->SetPosition(m_position);
    m_graphics->SetAlpha(0.0f);
    m_graphics->FadeIn();
}

TFXFlyGraphics::~TFXFlyGraphics() = default;

float TFXFlyGraphics::ParseDirection(const OC50::TString& text) {
    if (text == OC50::TString("up"))
        return -1.0f;
    if (text == OC50::TString("down"))
        return 1.0f;
    return 0.0f;
}

void TFXFlyGraphics::Update() {
    if (!m_graphics)
        return;
    const float dt = FxUITime();
    // At speed 60 and direction -1, a step of 0.5 s takes y from 300 to 270; a result that isn't
    // finite keeps the old y.
    m_position.y = FiniteOr(m_position.y + m_direction * m_speed * dt, m_position.y);
    if (m_graphics->IsActive()) {
        m_flightTime -= dt;
        if (m_flightTime <= 0.0f)
            m_graphics->FadeOut();
    } else if (m_graphics->IsHidden()) {
        SetDone(true);
    }
    m_graphics->SetPosition(m_position);
    // Runs last, so a state change made here is seen by the checks above in the next frame.
    m_graphics->Update(dt);
}

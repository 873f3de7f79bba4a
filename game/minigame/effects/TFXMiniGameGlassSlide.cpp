/*
 * Moves a glass to the right in game time until it reaches an end x. The constructor reads the
 * path, layer and speed; a derived constructor then calls MakeGlass, which either creates the
 * glass or marks the effect done. Update carries the glass on from its current position, and a
 * finished slide leaves it standing there until the effect is deleted.
 */
#include "game/minigame/effects/TFXMiniGameGlassSlide.h"

#include "core/foundation/log.h"
#include "game/core/data/data_ranges.h"
#include "game/core/data/game_utils.h"
#include "game/effects/fx/fx_utils.h"
#include "game/minigame/TMiniGameGlass.h"
#include "game/minigame/TMiniGameObjectHolder.h"
#include "game/minigame/TMiniGameSession.h"

#include <cmath>

using OC50::TString;

TFXMiniGameGlassSlide::TFXMiniGameGlassSlide(TDataElement element, const char* name)
    : m_name(name),
      m_start(RangedPlace(element, "start_position")),
      m_end(RangedPlace(element, "end_position")),
      m_layer(RangedLayer(element, "layer")),
      m_speed(FxAttributeFloat(element, "speed")) {
    // Made for every glass: the file's element is named once.
    if (!(m_speed > 0.0f))
        WarnDataElement(element, TString::Format("%s: speed \"%s\" is no positive number; the glass does not slide",
                                                 name, element.QuotedText("speed").CStr()));
}

// Defined here because deleting the glass needs the complete TMiniGameGlass, which the header only
// declares.
TFXMiniGameGlassSlide::~TFXMiniGameGlassSlide() = default;

void TFXMiniGameGlassSlide::MakeGlass(int32_t kind) {
    TMiniGameSession* session = TMiniGameSession::GetInstance();
    if (!session || !session->GetObjectHolder()) {
        OC50::WriteLog(TString::Format("Warning: %s: no mini-game running; no glass slides", m_name));
        SetDone(true);
        return;
    }
    m_glass = std::make_unique<TMiniGameGlass>(kind);
    m_glass->SetPosition(m_start);
    // The sum is made in 64 bits and then held to the int32 range, so a huge layer from the file
    // cannot overflow. Layer 20 gives 5020.
    m_glass->SetLayer(SaturateToInt32(int64_t(m_layer) + kLayerBase));
}

void TFXMiniGameGlassSlide::Update() {
    if (!m_glass || IsDone()) {
        SetDone(true);
        return;
    }
    const OC50::TVec2 at = m_glass->GetPosition();
    const float dt = FxGameTime();
    // A slide that cannot move ends here rather than holding the level open.
    const float x = at.x + m_speed * dt;
    // The negated comparisons are also true for NaN, which ends the slide. The end is tested
    // against the position before the step, so the glass can pass it by part of a step: from x 95
    // with end 100, a step of 10 places it at 105, and the next update ends the slide.
    if (!(m_end.x > at.x) || !(m_speed > 0.0f) || !std::isfinite(x)) {
        SetDone(true);
        return;
    }
    // A very small positive speed passes the test above, so time is bounded too: 500 px at 1 px/s
    // would take 500 s. Only game time counts, so updates with a dt of 0 do not use it up.
    if (m_seconds >= kMaxSeconds) {
        OC50::WriteLog(TString::Format("Warning: %s: the glass has slid %g s without reaching x %g; it stops there",
                                       m_name, double(kMaxSeconds), double(m_end.x)));
        SetDone(true);
        return;
    }
    m_seconds += dt;
    m_glass->SetPosition(OC50::TVec2(x, at.y));
}

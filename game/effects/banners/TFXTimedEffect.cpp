#include "game/effects/banners/TFXTimedEffect.h"

#include "game/effects/fx/fx_utils.h"

TFXTimedEffect::TFXTimedEffect(TDataElement element)
    : m_startDelay(FxSeconds(element, "start_delay")), m_duration(FxSeconds(element, "duration")) {}

TFXTimedEffect::~TFXTimedEffect() = default;

void TFXTimedEffect::Update() {
    const float dt = FxUITime();
    if (!m_started) {
        // Below 0 it waits for SkipDelay.
        if (m_startDelay >= 0.0f) {
            m_startDelay -= dt;
            if (m_startDelay <= 0.0f) {
                OnStart();
                m_started = true;
            }
        }
        // The duration does not count in the frame the effect starts.
        return;
    }
    if (m_finished || m_duration < 0.0f)
        return;
    m_duration -= dt;
    if (m_duration <= 0.0f) {
        m_finished = true;
        OnFinish();
    }
}

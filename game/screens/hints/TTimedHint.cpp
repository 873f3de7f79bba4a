#include "game/screens/hints/TTimedHint.h"

#include "game/core/runtime/TGlobals.h"
#include "game/core/data/data_ranges.h"
#include "game/core/data/game_utils.h"
#include "game/screens/hints/TPanelHint.h"

#include "game/core/data/data_element.h"

TTimedHint::TTimedHint(TDataElement element, const char* buttonAction)
    : m_panel(std::make_unique<TPanelHint>(element ? element->FirstChildElement("panel") : nullptr, buttonAction)),
      m_name(element && element->Value() ? element->Value() : ""),
      // Delays that are no finite number read 0 and long ones a minute (named): one would never
      // run out, or never start.
      m_startDelay(RangedFloat(element, "start_delay", kStateSeconds, 0.0f)),
      m_finishDelay(RangedFloat(element, "finish_delay", kStateSeconds, 0.0f)) {}

TTimedHint::TTimedHint(const OC50::TString& name) : m_name(name) {}

std::unique_ptr<TTimedHint> TTimedHint::Make(const TKnownHint& hint, const char* buttonAction) {
    return hint.element ? std::make_unique<TTimedHint>(hint.element, buttonAction) : std::make_unique<TTimedHint>(hint.name);
}

TTimedHint::~TTimedHint() {
    m_panel.reset();
    m_name = OC50::TString();
}

void TTimedHint::Update() {
    const float dt = TGlobals::GetInstance()->GetUITimer().GetDelta();
    if (m_panel) {
        m_panel->Update();
        if (m_panel->IsFinished())
            m_panel.reset();
    }
    if (m_state == kWaiting) {
        m_startDelay -= dt;
        if (m_startDelay <= 0.0f)
            Show();
    }
    // The finish delay runs only while the panel offers its button; the button goes with the
    // fade-out.
    if (m_state == kShown && m_panel && m_panel->HasButton()) {
        m_finishDelay -= dt;
        if (m_finishDelay <= 0.0f)
            Hide();
    }
}

void TTimedHint::Show() {
    if (!m_panel)
        return;
    m_panel->Show();
    m_state = kShown;
}

void TTimedHint::Hide() {
    if (!m_panel)
        return;
    m_panel->Hide();
    m_state = kHidden;
}

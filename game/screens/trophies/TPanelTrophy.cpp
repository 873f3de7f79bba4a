/*
 * Announces won trophies one after another. StepTrophyPanels builds a panel for the front of the
 * queue, updates it on each call and destroys it once it reports itself finished. Inside the
 * panel, Update counts the current state's time down and SetState does the work of entering the
 * next one: fading in, shown, fading out. The fades set only the alpha of the root sprite, which
 * has the trophy and its text as children.
 */
#include "game/screens/trophies/TPanelTrophy.h"

#include "core/foundation/log.h"
#include "core/sprites/TAnimatedTexture.h"
#include "game/core/runtime/TGlobals.h"
#include "game/core/data/TResourceManager.h"
#include "game/core/sound/TSoundPlayer.h"
#include "game/core/data/data_ranges.h"
#include "game/core/data/game_tables.h"
#include "game/core/data/game_utils.h"
#include "game/effects/sprites/TSpriteHolder.h"
#include "game/screens/panels/panel_buttons.h"
#include "game/screens/kit/screen_texts.h"

#include "game/core/data/data_element.h"

#include <algorithm>
#include <cmath>

using OC50::TString;

namespace {

constexpr const char* kTrophyPanelDocument = "config/game_ui/panel_trophy.xml";
// A panel: over the HUD, the bubbles and the banners (the layer table in the design notes).
constexpr int32_t kTrophyPanelLayer = 5300;
constexpr int32_t kTrophyImageLayer = 1;

// A null result does not stop the constructor: the panel sprite is still made and still runs
// through its states.
TDataElement FindTrophyPanelElement() {
    TDataElement root = TResourceManager::FindConfigRoot(kTrophyPanelDocument);
    TDataElement panel = root ? root->FirstChildElement("panel") : nullptr;
    if (!panel)
        OC50::WriteLog(TString::Format("Warning: \"%s\" has no element \"panel\" under \"root\"; the trophy panel "
                                       "shows nothing",
                                       kTrophyPanelDocument));
    return panel;
}

} // namespace

TPanelTrophy::TPanelTrophy(int32_t trophy, int32_t holderLayer) : m_holderLayer(holderLayer) {
    TDataElement element = FindTrophyPanelElement();
    TResourceManager* resources = TResourceManager::GetInstance();

    m_panel = OC50::TSprite::Create(kTrophyPanelLayer);
    if (resources)
        if (const TString image = element.FileText("image_panel"); !image.IsEmpty())
            m_panel->SetTexture(resources->GetTexture(image));
    m_panel->GetDrawSpec().blendMode = 0;
    // Stays hidden until SetState(kFadingIn) at the end of the constructor, which zeroes the alpha
    // before showing it.
    m_panel->SetVisible(false);

    m_trophy = OC50::TAnimatedSprite::Create(kTrophyImageLayer);
    m_trophy->GetDrawSpec().blendMode = 0;
    m_trophy->SetClock(TGlobals::GetInstance()->GetUITimer().GetClock());
    if (resources)
        if (const TString image = GetTrophyImagePath(trophy); !image.IsEmpty()) {
            m_trophy->SetTexture(resources->GetAnimatedTexture(image));
            m_trophy->Play("main");
        }
    SetSpritePosition(m_trophy, RangedPlace(element, "trophy_pos"));

    m_text = CreateTextSprite(element ? element->FirstChildElement("text") : nullptr,
                              OC50::TTextSprite::kAlignCenter, OC50::TTextSprite::kAlignVCenter);
    if (m_text)
        m_text->SetText(GetTrophyText(trophy));

    m_shownTime = AttributeSeconds(element, "time");
    // Held to a state's seconds: no button ends a fade, and the level waits under the panel.
    m_fadeInTime = RangedSeconds(element, "fade_in_delay");
    m_fadeOutTime = RangedSeconds(element, "fade_out_delay");
    SetPosition(RangedPlace(element, "position"));
    // The button is a window, not a child of the panel sprite, so it needs an absolute place, and
    // m_position must be set first. A panel at (400, 300) with a "button_pos" of (0, 80) puts it
    // at (400, 380).
    m_buttonPosition = m_position + RangedPlace(element, "button_pos");

    m_panel->AddChild(m_trophy);
    if (m_text)
        m_panel->AddChild(m_text);
    // Only the root is registered; the trophy and the text belong to its tree.
    TSpriteHolder::Instance()->AddSprite(m_panel, m_holderLayer);
    SetState(kFadingIn);
}

TPanelTrophy::~TPanelTrophy() {
    // Deleted before its fade-out: its button would call the owner's function after the owner.
    RemovePanelButton(m_button);
    // The sprite has to leave the layer it was added to, which is why m_holderLayer is kept. The
    // holder itself may already be gone.
    if (TSpriteHolder* holder = TSpriteHolder::PeekInstance())
        holder->RemoveSprite(m_panel, m_holderLayer);
    m_text.reset();
    m_trophy.reset();
    m_panel.reset();
}

// Does the entry work first and stores the state last; a value outside the three working states
// returns with nothing changed.
void TPanelTrophy::SetState(int32_t state) {
    switch (state) {
    case kFadingIn:
        SetAlpha(0.0f);
        m_panel->SetVisible(true);
        m_fadeTime = m_fadeInTime;
        break;
    case kShown:
        // The button's text takes whole numbers; saturating keeps a float beyond the int32 range
        // from an undefined conversion.
        MakePanelButton(TrophyOkButtonText(OC50::SaturateToInt32(m_buttonPosition.x),
                                           OC50::SaturateToInt32(m_buttonPosition.y)),
                        "trophy_ok", m_button);
        break;
    case kFadingOut:
        DestroyPanelButton("trophy_ok", m_button);
        m_fadeTime = m_fadeOutTime;
        break;
    default:
        return;
    }
    m_state = state;
}

// At most one state change happens per call, and time left over is not carried into the next
// state. With all times at 0 the panel therefore still takes three updates to finish.
void TPanelTrophy::Update() {
    const float dt = TGlobals::GetInstance()->GetUITimer().GetDelta();
    switch (m_state) {
    case kFadingIn:
        // With a fade-in of 0.5 s and 0.2 s left, the alpha is 1 - 0.2 / 0.5 = 0.6.
        m_fadeTime -= dt;
        // Fade times of 0 or less (a missing or bad value) end the fade without a division by them.
        if (m_fadeTime > 0.0f && m_fadeInTime > 0.0f)
            SetAlpha(1.0f - m_fadeTime / m_fadeInTime);
        if (m_fadeTime <= 0.0f) {
            SetAlpha(1.0f);
            SetState(kShown);
        }
        break;
    case kShown:
        m_shownTime -= dt;
        if (m_shownTime <= 0.0f)
            SetState(kFadingOut);
        break;
    case kFadingOut:
        // The mirror of the fade-in: 0.2 s left of 0.5 s gives an alpha of 0.4.
        m_fadeTime -= dt;
        if (m_fadeTime > 0.0f && m_fadeOutTime > 0.0f)
            SetAlpha(m_fadeTime / m_fadeOutTime);
        if (m_fadeTime <= 0.0f) {
            SetAlpha(0.0f);
            // The state stays kFadingOut; the owner has to ask IsFinished and delete the panel.
            m_finished = true;
        }
        break;
    default:
        break;
    }
}

// Called during the fade-in, it does not cut the fade short: the panel reaches full alpha, is
// shown for one update and then fades out. During the fade-out it changes nothing.
void TPanelTrophy::Close() { m_shownTime = 0.0f; }

void TPanelTrophy::SetPosition(const OC50::TVec2& position) {
    m_position = position;
    SetSpritePosition(m_panel, position);
}

void TPanelTrophy::SetAlpha(float alpha) { m_panel->GetDrawSpec().alpha = std::clamp(alpha, 0.0f, 1.0f); }

void StepTrophyPanels(std::unique_ptr<TPanelTrophy>& panel, std::deque<int32_t>& queue, int32_t holderLayer,
                      bool showNext) {
    if (panel) {
        panel->Update();
        if (panel->IsFinished())
            panel.reset();
    }
    // A finished panel is replaced in the same call, but the new one gets its first update on the
    // next. A false showNext holds back only the next trophy; a panel already up keeps running.
    if (panel || queue.empty() || !showNext)
        return;
    panel = std::make_unique<TPanelTrophy>(queue.front(), holderLayer);
    queue.pop_front();
    PlayGameSound("audio/sfx/trophy_collected.ogg");
}

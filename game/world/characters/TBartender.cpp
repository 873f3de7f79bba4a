/*
 * Runs the bartender as a small state machine over one animated body. SetState chooses the action
 * and UpdateAnimation shows the matching look from the folder of the hero not chosen. Update leads
 * standing into the next stand look and ready back to standing, while blending stays until another
 * caller sets a new action.
 */
#include "game/world/characters/TBartender.h"

#include "core/foundation/log.h"
#include "core/render/TDrawSpec.h"
#include "core/sprites/TAnimatedSprite.h"
#include "game/core/runtime/TGlobals.h"
#include "game/core/data/TResourceManager.h"
#include "game/core/player/player_progress.h"

#include "game/core/data/data_element.h"

using OC50::TString;

namespace {

constexpr const char* kBartenderConfigPath = "config/c_bartender.xml";
constexpr int kBartenderNormalBlend = 0;

} // namespace

// The order matters: the folder is set before LoadFromXml, which looks for the stand animations in
// it, and the body exists before SetState, which plays on it.
TBartender::TBartender() {
    // The waiter wears the chosen hero's looks, the bartender the other one's.
    m_folder = TString(GetMainCharacterNumber() == 0 ? "characters/ned/" : "characters/mirra/");
    TDataElement root = TResourceManager::FindConfigRoot(kBartenderConfigPath);
    if (!root)
        OC50::WriteLog(TString::Format("Warning: TBartender: %s has no \"root\" element; the bartender stands at 0,0",
                                       kBartenderConfigPath));
    LoadFromXml(root);
    m_body = OC50::TAnimatedSprite::Create(0);
    m_body->GetDrawSpec().blendMode = kBartenderNormalBlend;
    // Runs on the game timer's clock, so the body's animation follows the game's time.
    m_body->SetClock(TGlobals::GetInstance()->GetGameTimer().GetClock());
    GetRootSprite()->AddChild(m_body);
    TCharacter::SetPosition(GetPosition());
    TCharacter::SetLayer(GetLayer());
    SetState(kStanding);
}

TBartender::~TBartender() { m_body.reset(); }

void TBartender::LoadFromXml(TDataElement element) {
    TCharacter::LoadFromXml(element);
    m_stand.Load(element, "time_stand_range", "num_stand_animations");
    m_stand.HoldToAnimations(element, "num_stand_animations", (m_folder + "stand").CStr());
}

void TBartender::SetState(int32_t action) {
    // Next also moves the stand index, so it must run before UpdateAnimation builds the name from
    // it.
    if (action == kStanding)
        m_standTimer = m_stand.Next();
    // Standing again restarts the stand look; another action only when it changes, so that the
    // same drink again keeps the blend running and another drink restarts it.
    if (action == kStanding || action != m_action) {
        m_action = action;
        UpdateAnimation();
    }
}

// The stand number is padded to two digits, so index 3 shows "stand03". An action that is neither
// ready nor blending falls back to the stand look.
void TBartender::UpdateAnimation() {
    m_body->StopAnimation();
    TString name;
    if (m_action == kReady)
        name = TString("ready");
    else if (IsBlending(m_action))
        name = TString("blend");
    else
        name = TString::Format("stand%02d", int(m_stand.GetIndex()));
    ShowAnimation(*m_body, m_folder, name, false, m_action != kStanding && m_action != kNoAction);
}

void TBartender::Update(float seconds) {
    switch (m_action) {
    case kStanding:
        // True once the rest and its animation are both over; standing again then draws a new
        // pause and the next look.
        if (TIdlePauses::StepRest(m_standTimer, *m_body, seconds))
            SetState(kStanding);
        break;
    case kReady:
        // The ready look plays out once before the bartender stands again.
        if (!m_body->IsAnimating(0))
            SetState(kStanding);
        break;
    default:
        // Blending lasts until the bar blender sets another action.
        break;
    }
}

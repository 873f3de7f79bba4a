/*
 * Flies a rocket sprite upwards with a sine sway, then replaces it with burst effects that it owns
 * and steps itself. The constructor reads the rocket's motion and copies the burst list. Update
 * moves the rocket until it has risen past its height and calls Burst once; from the next update
 * on it steps the bursts until their list is empty. Burst asks the level's guests how many are
 * seated, makes the effects for them and then cheers them.
 */
#include "game/effects/fx/TFXFireworks.h"

#include "core/foundation/log.h"
#include "game/core/level/TLevelSession.h"
#include "game/core/sound/TSoundPlayer.h"
#include "game/core/data/data_ranges.h"
#include "game/core/data/game_utils.h"
#include "game/effects/flying/TFXHandOver.h"
#include "game/effects/fx/TFXLuaEffect.h"
#include "game/effects/sprites/TSpriteHolder.h"
#include "game/effects/fx/fx_utils.h"

#include "game/core/data/data_element.h"

#include <algorithm>
#include <cmath>
#include <iterator>

using OC50::TString;
using OC50::TVec2;

namespace {

TVec2 FireworksPoint(TDataElement element, const char* name) {
    return RangedPlace(element, name);
}

int32_t FireworksLayer(TDataElement element) {
    // Added in 64 bits and then saturated, so a large configured layer cannot overflow int32_t.
    return SaturateToInt32(int64_t(RangedLayer(element, "layer")) + TFXFireworks::kLayerBase);
}

// A fault of the description, named with its file and text (once a level).
void WarnFireworks(TDataElement description, const TString& what) {
    if (description)
        WarnDataElement(description, what);
    else
        WriteWarningOnce(TString::Format("Warning: TFXFireworks: no description; %s", what));
}

} // namespace

TFXFireworks::TFXFireworks(TVec2 position, TDataElement description) {
    m_start = FiniteOr(position, TVec2());
    TDataElement rocket = description ? description->FirstChildElement("rocket") : nullptr;
    if (rocket) {
        m_start = FiniteOr(m_start + FireworksPoint(rocket, "offset"), m_start);
        // Below 0 the rocket bursts at once; higher than this it would climb out of sight.
        m_height = RangedFloat(rocket, "height", TDataRange{-double(kMaxHeight), double(kMaxHeight)}, 0.0f);
        // A rocket that rises at all rises at least at the least speed; 0 or below is named below.
        m_speed = RangedFloat(rocket, "speed", TDataRange{-double(kFxSpeed.high), double(kFxSpeed.high)}, 0.0f);
        // With a climb of at most 2000 and a speed of at least 50, the rise ends within about 40
        // seconds.
        if (m_height > 0.0f && m_speed > 0.0f && m_speed < kMinSpeed) {
            m_speed = kMinSpeed;
            WarnDataValue(rocket, "speed", double(kMinSpeed), TDataRange{double(kMinSpeed), double(kFxSpeed.high)});
        }
        m_amplitude = RangedFloat(rocket, "amplitude", kFxSwing, 0.0f);
        m_period = RangedFloat(rocket, "period", kFxTurnSpeed, 0.0f);
        m_rocket = TFxSprite::Create(FireworksLayer(rocket), rocket.FileText("effect"), nullptr, rocket);
        // Rising no faster than 0 it would never reach its height, and hold its level for good.
        if (m_height >= 0.0f && m_speed <= 0.0f) {
            WarnDataElement(rocket, TString::Format("the rocket rises at speed %s and never reaches its height; "
                                                    "it bursts at once",
                                                    rocket.QuotedText("speed")));
            // A rise of 0 already exceeds -1, so with a speed of 0 the first Update calls Burst.
            m_height = -1.0f;
        }
    } else {
        WarnFireworks(description, "has no \"rocket\"; it bursts at once");
    }
    m_position = m_start;
    if (m_rocket) {
        SetSpritePosition(m_rocket, m_position);
        TSpriteHolder::Instance()->AddSprite(m_rocket, 0);
    }
    TDataElement bursts = description ? description->FirstChildElement("fireworks") : nullptr;
    if (!bursts)
        WarnFireworks(description, "has no \"fireworks\"; it bursts into nothing");
    for (TDataElement child = bursts ? bursts->FirstChildElement() : nullptr; child;
         child = child->NextSiblingElement()) {
        if (m_burstList.size() == kMaxBursts) {
            WarnFireworks(description,
                          TString::Format("has more than %d bursts; the rest are left out", int(kMaxBursts)));
            break;
        }
        // Any child element counts as a burst, whatever its name.
        m_burstList.push_back({FireworksPoint(child, "offset"), child.FileText("effect"), FireworksLayer(child)});
    }
}

TFXFireworks::~TFXFireworks() {
    m_bursts.clear();
    if (TSpriteHolder* holder = m_rocket ? TSpriteHolder::PeekInstance() : nullptr)
        holder->RemoveSprite(m_rocket, 0);
}

void TFXFireworks::Update() {
    if (m_state == kBursting) {
        for (auto it = m_bursts.begin(); it != m_bursts.end();) {
            (*it)->Update();
            it = (*it)->IsDone() ? m_bursts.erase(it) : std::next(it);
        }
        // With no guests or no burst entries the list is empty from the start, so the effect is
        // done one update after Burst.
        if (m_bursts.empty())
            SetDone(true);
        return;
    }
    const float dt = FxUITime();
    // y grows downwards, so rising subtracts; a step that gives no finite number keeps the old y.
    m_position.y = FiniteOr(m_position.y - m_speed * dt, m_position.y);
    m_phase = FiniteOr(m_phase + m_period * dt, 0.0f);
    // x is worked out from m_start and the phase, not added up, so the sway stays centred on the
    // start and cannot drift.
    m_position.x = FiniteOr(m_start.x + m_amplitude * std::sin(m_phase), m_start.x);
    if (m_rocket)
        SetSpritePosition(m_rocket, m_position);
    // Strictly more: with a height of 300 and a speed of 200 the rocket bursts on the first update
    // past 1.5 seconds.
    if (m_start.y - m_position.y > m_height)
        Burst();
}

void TFXFireworks::Burst() {
    TFXGuestCheer* guests = TFXHandOver::GetLevelGuests();
    // At most one guest a table.
    const int32_t seated = guests ? std::clamp(guests->GetSeatedGuestCount(), 0, 5) : 0;
    // Each seated guest repeats the whole list at the same points: 3 guests and 4 entries make 12
    // effects, and the limits of 5 and 32 keep the total to 160.
    for (int32_t i = 0; i < seated; ++i)
        for (const TBurst& burst : m_burstList) {
            const TVec2 at = FiniteOr(m_position + burst.offset, m_position);
            m_bursts.push_back(std::make_unique<TFXLuaEffect>(at.x, at.y, burst.effect, burst.layer));
        }
    const int32_t cheered = guests ? guests->CheerSeatedGuests() : 0;
    TLevelSession* session = TLevelSession::GetInstance();
    const int32_t salute = session ? session->GetStoreState().salute : 0;
    PlayGameSound(TString::Format("audio/sfx/firework0%d.ogg", salute));
    if (cheered > 0)
        PlayGameSound(TString("audio/sfx/firework_mood_up.ogg"));
    // Just hidden here; the destructor takes the sprite out of the holder.
    if (m_rocket)
        m_rocket->SetVisible(false);
    m_state = kBursting;
}

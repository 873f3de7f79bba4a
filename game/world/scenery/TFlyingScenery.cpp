#include "game/world/scenery/TFlyingScenery.h"

#include "core/foundation/log.h"
#include "game/core/runtime/TGlobals.h"
#include "game/core/level/TLevelSession.h"
#include "game/core/data/TResourceManager.h"
#include "game/core/player/TStoreState.h"
#include "game/core/level/TTaskHolder.h"
#include "game/core/data/data_ranges.h"
#include "game/core/data/game_utils.h"
#include "game/effects/sprites/TGraphics.h"

#include "game/core/data/data_element.h"

#include <cmath>

namespace {

constexpr float kFullTurn = 6.2831855f;
// Two digits name a setting.
constexpr int32_t kMaxFlyingSettings = 99;

// Whether a move in the direction (its sign) has reached or passed the target; a move of no
// direction is there at once.
bool ReachedTarget(float value, float target, float direction) {
    if (direction > 0.0f)
        return value >= target;
    return direction < 0.0f ? value <= target : true;
}

} // namespace

TFlyingScenery::TFlyingScenery(TDataElement element) {
    Load(element);
    if (TLevelSession::GetInstance())
        SetState(kTakeOff);
}

TFlyingScenery::~TFlyingScenery() = default;

void TFlyingScenery::Load(TDataElement element) {
    m_graphics = std::make_unique<TGraphics>(element ? element->FirstChildElement("graphics") : nullptr);
    if (TLevelSession::GetInstance())
        ReadSettings(element);
}

void TFlyingScenery::ReadSettings(TDataElement root) {
    TStoreState maxState;
    TDataElement storeRoot = TResourceManager::FindConfigRoot("config/{world}/store_state.xml", nullptr);
    maxState.LoadFromXml(storeRoot ? storeRoot->FirstChildElement("max_store_state") : nullptr);
    // The world's starting state is the store's part of the file.
    if (storeRoot)
        storeRoot->FirstChildElement("start_store_state");
    const bool upgraded = TLevelSession::GetInstance()->GetStoreState().wall == maxState.wall;
    const char* group = upgraded ? "settings_upgraded" : "settings_base";
    // Both groups are the scenery's: the wall's grade picks one.
    if (root)
        root->FirstChildElement(upgraded ? "settings_base" : "settings_upgraded");
    TDataElement settings = root ? root->FirstChildElement(group) : nullptr;
    // The count is held to the settings listed (settings01, settings02, ... without a gap), so the
    // pick is always one of them; an empty or negative count picks the first, as an empty range
    // answers its low end.
    int32_t listed = 0;
    while (listed < kMaxFlyingSettings && settings &&
           settings->FirstChildElement(OC50::TString::Format("settings%02d", listed + 1).CStr()))
        ++listed;
    const int32_t count = RangedInt(settings, "num_settings", 0, listed, 0);
    const int32_t pick = count > 1 ? TGlobals::GetInstance()->GetRandom().Range(1, count) : 1;
    const OC50::TString name = OC50::TString::Format("settings%02d", pick);
    TDataElement chosen = settings ? settings->FirstChildElement(name.CStr()) : nullptr;
    if (!chosen && settings)
        WarnDataElement(settings, OC50::TString::Format("has no \"%s\"; the scenery flies with all 0", name.CStr()));
    else if (!chosen)
        WarnDataElement(root, OC50::TString::Format("has no \"%s\"; the scenery flies with all 0", group));
    // Numbers that are not finite read 0, so no offset ever becomes one.
    m_takeOffTime = AttributeSeconds(chosen, "time_takeoff");
    m_landingTime = AttributeSeconds(chosen, "time_landing");
    m_altitude = AttributeSeconds(chosen, "flight_altitude");
    m_flightSpeed = AttributeSeconds(chosen, "flight_speed");
    m_shakeAmplitude = AttributeSeconds(chosen, "shake_amplitude");
    m_shakePeriod = AttributeSeconds(chosen, "shake_period");
}

void TFlyingScenery::SetState(int32_t state) {
    const int32_t previous = m_state;
    m_state = state;
    switch (state) {
    case kTakeOff:
        if (m_graphics)
            m_graphics->AddCustomVector(OC50::TVec2(m_flightSpeed, 0.0f));
        break;
    case kFlight:
        m_phase = 0.0f;
        m_offset = OC50::TVec2(0.0f, m_altitude);
        break;
    case kLanded:
        if (previous == kLanding && m_graphics)
            m_graphics->AddCustomVector(OC50::TVec2(-m_flightSpeed, 0.0f));
        m_offset = OC50::TVec2(0.0f, 0.0f);
        break;
    default:
        break;
    }
}

void TFlyingScenery::Update(float seconds) {
    switch (m_state) {
    case kTakeOff:
        if (m_takeOffTime > 0.0f)
            m_offset.y += m_altitude / m_takeOffTime * seconds;
        if (m_takeOffTime <= 0.0f || ReachedTarget(m_offset.y, m_altitude, m_altitude))
            SetState(kFlight);
        break;
    case kFlight: {
        m_phase += seconds;
        const float shake = m_shakePeriod > 0.0f ? std::sin(m_phase * kFullTurn / m_shakePeriod) : 0.0f;
        m_offset.y = m_altitude + m_shakeAmplitude * shake;
        TLevelSession* session = TLevelSession::GetInstance();
        const TTaskHolder* tasks = session ? session->GetTaskHolder() : nullptr;
        if (tasks && tasks->GetLevelTime() - tasks->GetTimeElapsed() <= m_landingTime)
            SetState(kLanding);
        break;
    }
    case kLanding:
        if (m_landingTime > 0.0f)
            m_offset.y -= m_altitude / m_landingTime * seconds;
        if (m_landingTime <= 0.0f || ReachedTarget(m_offset.y, 0.0f, -m_altitude))
            SetState(kLanded);
        break;
    default:
        break;
    }
    if (m_graphics)
        m_graphics->SetPosition(m_offset);
}

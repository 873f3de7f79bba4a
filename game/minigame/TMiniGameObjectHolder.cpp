/*
 * Runs the loop of waves: Update moves the fruits, erases the done ones and, on an empty screen,
 * sizes and throws the next wave from the time left. A click picks a fruit through UpdateHover,
 * starts an effect and marks the fruit done; the count rises later, when OnObjectCollected is
 * called. The list owns the fruits, while m_hovered and m_tutorialObject are plain pointers into
 * it that must be cleared before their fruit is erased.
 */
#include "game/minigame/TMiniGameObjectHolder.h"

#include "core/foundation/log.h"
#include "game/core/runtime/TGlobals.h"
#include "game/core/data/TResourceManager.h"
#include "game/core/sound/TSoundPlayer.h"
#include "game/core/data/data_ranges.h"
#include "game/core/data/game_utils.h"
#include "game/core/player/player_progress.h"
#include "game/effects/fx/fx_utils.h"
#include "game/minigame/TMiniGameEffectHolder.h"
#include "game/minigame/TMiniGameObject.h"
#include "game/minigame/TMiniGameObjectEmitter.h"
#include "game/minigame/TMiniGameSession.h"
#include "game/minigame/mg_level_file.h"

#include "game/core/data/data_element.h"

#include <algorithm>
#include <cmath>

using OC50::TString;

namespace {

// Start emitters have the indexes 0 to 2, which serve both as map keys and as places in EmitWave's
// counts; the focus emitter is kept apart.
constexpr int32_t kMgStartEmitterCount = 3;
// Hit-tested there, a fruit switches its highlight off.
constexpr float kMgNowhere = 10000.0f;

// Throws in px/s, and fruits of a wave at its start and end.
constexpr TDataRange kMgThrowSpeed{0.0, 5000.0};
constexpr TDataRange kMgWaveCount{0.0, double(TMiniGameObjectHolder::kMaxWaveSize)};
constexpr int32_t kMaxGoalPoints = 100;

// A wave's count from its range at the elapsed fraction: truncated, held to 0..kMaxWaveSize.
int32_t WaveCount(OC50::TVec2 range, float t, const char* what) {
    // A range of 3 to 8 at half time gives 5.5, so 5 fruits.
    const float value = std::trunc(Lerp(range.x, range.y, t));
    if (value > float(TMiniGameObjectHolder::kMaxWaveSize)) {
        OC50::WriteLog(TString::Format("Warning: TMiniGameObjectHolder: a wave of %g %s is cut to %d", double(value),
                                       what, TMiniGameObjectHolder::kMaxWaveSize));
        return TMiniGameObjectHolder::kMaxWaveSize;
    }
    // Negative values and values that are not a number both fail this comparison and give 0.
    return value > 0.0f ? int32_t(value) : 0;
}

OC50::TVec2 EmitterFilePoint(const char* name) {
    return RangedPair(TResourceManager::FindConfigRoot(TMiniGameObjectHolder::kEmitterFile), name, TMiniGameObject::kMgPlace,
                      OC50::TVec2(0.0f, 0.0f));
}

TMiniGameEffectHolder* MgEffects() {
    TMiniGameSession* session = TMiniGameSession::GetInstance();
    return session ? session->GetEffectHolder() : nullptr;
}

} // namespace

TMiniGameObjectHolder::TMiniGameObjectHolder() {
    TMiniGameSession* session = TMiniGameSession::GetInstance();
    // Without a session the level is looked up by its number instead.
    TDataElement level = session ? session->GetLevelElement() : FindMgLevelElement(GetMgLevelNumber());
    m_speedRange = RangedPair(level, "speed_range", kMgThrowSpeed, OC50::TVec2(0.0f, 0.0f));
    m_totalNumberRange = RangedPair(level, "total_number_range", kMgWaveCount, OC50::TVec2(0.0f, 0.0f));
    m_goalNumberRange = RangedPair(level, "goal_number_range", kMgWaveCount, OC50::TVec2(0.0f, 0.0f));
    double number = 0.0;
    m_goalType = 0;
    // An absent goal_type leaves number at 0 and takes the second branch, without a warning.
    if (level.Has("goal_type") && !ParseDataNumber(level, "goal_type", &number))
        WarnDataValue(level, "goal_type", 0.0, TDataRange{0.0, double(kKindCount - 1)});
    else
        m_goalType = int32_t(std::clamp(std::trunc(number), double(INT32_MIN), double(INT32_MAX)));
    m_goalPoints = RangedInt(level, "goal_points", 0, kMaxGoalPoints, 0);
    // Checked after the cut to a whole number: 2.7 is kind 2, while 7 is reported and becomes 0.
    // Later code relies on a goal kind within range.
    if (m_goalType < 0 || m_goalType >= kKindCount) {
        WarnDataElement(level, TString::Format("goal_type %d is no fruit kind (0-4); kind 0 is the goal", m_goalType));
        m_goalType = 0;
    }
    CreateEmitters();
    m_firstEmitterPosition = EmitterFilePoint("first_emitter_position");
    m_firstFocusPosition = EmitterFilePoint("first_focus_position");
    m_tutorialActivationPosition = EmitterFilePoint("tutorial_activation_position");
}

TMiniGameObjectHolder::~TMiniGameObjectHolder() {
    // The plain pointers go before the list that owns their fruits.
    m_hovered = nullptr;
    m_tutorialObject = nullptr;
    m_objects.clear();
    m_emitters.clear();
    m_focusEmitter.reset();
}

void TMiniGameObjectHolder::CreateEmitters() {
    for (int32_t index = 0; index < kMgStartEmitterCount; ++index)
        m_emitters[index] = std::make_unique<TMiniGameObjectEmitter>(index);
    m_focusEmitter = std::make_unique<TMiniGameObjectEmitter>(TMiniGameObjectEmitter::kFocus);
}

void TMiniGameObjectHolder::Update() {
    // The pause holds everything here: flight, removal of done fruits and new waves.
    if (m_tutorialPause)
        return;
    TMiniGameSession* session = TMiniGameSession::GetInstance();
    const float seconds = TGlobals::GetInstance()->GetGameTimer().GetDelta();
    for (auto it = m_objects.begin(); it != m_objects.end();) {
        TMiniGameObject* object = it->get();
        object->Update(seconds);
        if (!object->IsDone()) {
            ++it;
            continue;
        }
        // Nothing keeps pointing at a fruit that goes.
        if (m_hovered == object)
            m_hovered = nullptr;
        if (m_tutorialObject == object) {
            // Gone before it asked for its hint: the tutorial must not wait for it.
            if (object->IsTutorial() && session)
                session->OnTutorialFruitLost();
            m_tutorialObject = nullptr;
        }
        // erase returns the next fruit, so the loop must not advance the iterator itself on this
        // path.
        it = m_objects.erase(it);
    }
    const float ratio = session ? session->GetTimeRatio() : 0.0f;
    // Waves never overlap: one remaining fruit holds back the next wave, and once the time is up
    // the last fruits just fly out.
    if (!m_objects.empty() || !(ratio > 0.0f))
        return;
    // With 0.75 of the time left, t is 0.25, and a speed range of 400 to 800 gives 500 px/s.
    const float t = 1.0f - ratio;
    m_speed = Lerp(m_speedRange.x, m_speedRange.y, t);
    m_totalNumber = WaveCount(m_totalNumberRange, t, "fruits");
    m_goalNumber = WaveCount(m_goalNumberRange, t, "goal fruits");
    EmitWave(m_goalType, m_goalNumber, m_totalNumber);
}

int32_t TMiniGameObjectHolder::PickFewest(const int32_t* counts, int32_t size, std::vector<int32_t>& picks) {
    // Picks left from an earlier refill are used up before the counts are read again. Counts of 2,
    // 0, 0, 0, 0 refill with 1 to 4; after those four draws the counts are 2, 1, 1, 1, 1 and the
    // same four refill once more. The caller must add each pick to its counts, or the next refill
    // sees stale numbers.
    if (picks.empty()) {
        const int32_t fewest = *std::min_element(counts, counts + size);
        for (int32_t i = 0; i < size; ++i)
            if (counts[i] == fewest)
                picks.push_back(i);
        std::shuffle(picks.begin(), picks.end(), TGlobals::GetInstance()->GetShuffleEngine());
    }
    const int32_t pick = picks.back();
    picks.pop_back();
    return pick;
}

void TMiniGameObjectHolder::EmitWave(int32_t goalType, int32_t goalCount, int32_t totalCount) {
    int32_t kinds[kKindCount] = {};
    int32_t emitters[kMgStartEmitterCount] = {};
    std::vector<int32_t> kindPicks;
    std::vector<int32_t> emitterPicks;
    const bool tutorials = TMiniGameSession::AreTutorialsEnabled();
    // Guards the index into kinds below; a goal outside the kinds just means no goal fruits come
    // first.
    const bool goalIsKind = goalType >= 0 && goalType < kKindCount;
    totalCount = std::clamp(totalCount, 0, kMaxWaveSize);
    for (int32_t n = 0; n < totalCount; ++n) {
        // With goal kind 0, 2 goal fruits and 6 in total, the wave is 0, 0 and then kinds 1 to 4
        // once each in shuffled order. The goal kind can be drawn again once the others have
        // caught up with it.
        const int32_t kind = goalIsKind && kinds[goalType] < goalCount ? goalType
                                                                         : PickFewest(kinds, kKindCount, kindPicks);
        ++kinds[kind];
        // Happens at most once per holder. This fruit counts for its kind but uses the fixed
        // tutorial points, so no start emitter is charged for it.
        if (tutorials && m_firstFruitPending) {
            auto fruit = std::make_unique<TMiniGameObject>(kind, m_firstEmitterPosition, m_firstFocusPosition, m_speed,
                                                           kind == m_goalType, true);
            // Taken before the move, which leaves the local pointer empty.
            m_tutorialObject = fruit.get();
            m_objects.push_back(std::move(fruit));
            m_firstFruitPending = false;
            continue;
        }
        const int32_t emitter = PickFewest(emitters, kMgStartEmitterCount, emitterPicks);
        ++emitters[emitter];
        const OC50::TVec2 focus = m_focusEmitter->GetNextPoint();
        const OC50::TVec2 start = m_emitters[emitter]->GetNextPoint();
        m_objects.push_back(
            std::make_unique<TMiniGameObject>(kind, start, focus, m_speed, kind == m_goalType, false));
    }
    TMiniGameSession* session = TMiniGameSession::GetInstance();
    // While hints are still queued, a new wave must not be clickable before the tutorial unlocks
    // it.
    if (tutorials && session && !session->IsHintQueueEmpty())
        LockAll();
}

bool TMiniGameObjectHolder::UpdateHover(const OC50::TPoint& point) {
    m_hovered = nullptr;
    const OC50::TVec2 at(float(point.x), float(point.y));
    // New fruits are appended, so list order is age and the first hit is the oldest. Fruits after
    // it are tested at the far point instead, because a real hit would light them up as well.
    for (const auto& object : m_objects) {
        if (!m_hovered && object->HitTest(at))
            m_hovered = object.get();
        else if (m_hovered != object.get())
            object->HitTest(OC50::TVec2(kMgNowhere, kMgNowhere));
    }
    return m_hovered != nullptr;
}

bool TMiniGameObjectHolder::OnClick(const OC50::TPoint& point) {
    // Fruits move between pointer events, so the hover is worked out afresh for the click's own
    // point.
    UpdateHover(point);
    TMiniGameObject* fruit = m_hovered;
    if (!fruit)
        return false;
    const OC50::TVec2 at = fruit->GetPosition();
    const int32_t kind = fruit->GetType();
    TMiniGameEffectHolder* effects = MgEffects();
    if (kind != m_goalType) {
        if (effects) {
            effects->AddObjectClick(at);
            effects->AddThrowAwayObject(kind, at);
        }
        PlayGameSound("audio/sfx/mg_wrong_click.ogg");
        // Only arrivals are lost here: a goal fruit still flying to the glass can count
        // afterwards.
        m_collected = 0;
    } else {
        if (effects) {
            effects->AddGoalObjectClick(at);
            effects->AddCollectObject(kind, at);
        }
        // The count is not raised yet; that waits for OnObjectCollected, so the glass fills when
        // the fruit gets there.
        PlayGameSound("audio/sfx/mg_right_click.ogg");
    }
    // This only marks the fruit; Update erases it later, so the pointer stays valid through this
    // call.
    fruit->OnClick();
    return true;
}

void TMiniGameObjectHolder::OnObjectCollected() {
    ++m_collected;
    // With 10 goal points the tenth arrival sets the count back to 0 and adds a full glass; with 0
    // points every arrival fills one.
    if (m_collected < m_goalPoints)
        return;
    m_collected = 0;
    ++m_fullGlasses;
    if (TMiniGameEffectHolder* effects = MgEffects()) {
        effects->AddGlassFull();
        effects->AddGlassOut(m_goalType);
    }
    PlayGameSound("audio/sfx/mg_juice_ready.ogg");
}

void TMiniGameObjectHolder::LockAll() {
    // Locked fruits keep flying and can still leave the screen; they merely fail their hit test.
    for (const auto& object : m_objects)
        object->Lock();
}

void TMiniGameObjectHolder::UnlockAll() {
    for (const auto& object : m_objects)
        object->Unlock();
}

void TMiniGameObjectHolder::UnlockTutorialObject() {
    // After LockAll this leaves the tutorial fruit as the one that can be clicked. It does nothing
    // once that fruit is gone.
    if (m_tutorialObject)
        m_tutorialObject->Unlock();
}

void TMiniGameObjectHolder::RemoveAll() {
    // Both pointers are cleared first, since the fruits they point to are destroyed at once. The
    // count and the full glasses stay.
    m_hovered = nullptr;
    m_tutorialObject = nullptr;
    m_objects.clear();
}

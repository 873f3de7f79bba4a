/*
 * Steps the running effect sprites from one shared task that ends at the first run leaving it
 * without effects. Instance finds or makes the task, Add lists an effect, and each Animate turns
 * the time since the last run into steps, drops the effects that are done or gone, and takes in
 * those added meanwhile. The lists hold weak pointers, so an effect lives only as long as
 * something else owns it.
 */
#include "game/effects/sprites/TFxSpriteAnimTask.h"

#include "core/foundation/TClock.h"
#include "core/foundation/TTaskList.h"
#include "core/shell/TPlatform.h"
#include "game/effects/sprites/TFxSprite.h"

#include <algorithm>
#include <utility>

namespace {

// Not an owner: Animate clears it when the task ends, the destructor when the task is deleted
// earlier.
TFxSpriteAnimTask* gFxAnimTask = nullptr;
OC50::TTaskList* gFxTaskListWithoutPlatform = nullptr;

// An expired entry locks to null and so never matches a live effect, even one that was given a
// dead one's address.
bool HoldsEffect(const std::vector<std::weak_ptr<TFxSprite>>& list, const TFxSprite* effect) {
    return std::any_of(list.begin(), list.end(),
                       [effect](const std::weak_ptr<TFxSprite>& entry) { return entry.lock().get() == effect; });
}

} // namespace

TFxSpriteAnimTask* TFxSpriteAnimTask::Instance() {
    if (gFxAnimTask)
        return gFxAnimTask;
    OC50::TPlatform* platform = OC50::TPlatform::GetInstance();
    if (!platform && !gFxTaskListWithoutPlatform)
        return nullptr;
    auto* task = new TFxSpriteAnimTask();
    task->Schedule(kPeriodMs, 1);
    if (platform)
        platform->AddTask(task);
    else
        gFxTaskListWithoutPlatform->Add(task);
    gFxAnimTask = task;
    return task;
}

TFxSpriteAnimTask* TFxSpriteAnimTask::Peek() { return gFxAnimTask; }

void TFxSpriteAnimTask::SetTaskListWithoutPlatform(OC50::TTaskList* list) { gFxTaskListWithoutPlatform = list; }

// Starting from the current time keeps the first run from counting time before the task existed.
TFxSpriteAnimTask::TFxSpriteAnimTask() : m_lastTime(GetTime()) {}

TFxSpriteAnimTask::~TFxSpriteAnimTask() {
    // A task that has ended gave up the pointer already, and a successor may be in it by now.
    if (gFxAnimTask == this)
        gFxAnimTask = nullptr;
}

void TFxSpriteAnimTask::SetClock(std::shared_ptr<OC50::TClock> clock) {
    // The two clocks may disagree, so the age of the last step is carried over, not its time: last
    // step 1000, old clock 1010, new clock 500 gives 490, still 10 ms ago.
    const uint32_t sinceStep = GetTime() - m_lastTime;
    TAnimTask::SetClock(std::move(clock));
    m_lastTime = GetTime() - sinceStep;
}

void TFxSpriteAnimTask::Add(const std::shared_ptr<TFxSprite>& effect) {
    if (!effect || HoldsEffect(m_effects, effect.get()) || HoldsEffect(m_joining, effect.get()))
        return;
    // The list being walked must not grow under the walk.
    (m_animating ? m_joining : m_effects).push_back(effect);
}

std::vector<std::shared_ptr<TFxSprite>> TFxSpriteAnimTask::GetEffects() const {
    std::vector<std::shared_ptr<TFxSprite>> effects;
    for (const auto* list : {&m_effects, &m_joining})
        for (const std::weak_ptr<TFxSprite>& entry : *list)
            if (std::shared_ptr<TFxSprite> effect = entry.lock())
                effects.push_back(std::move(effect));
    return effects;
}

bool TFxSpriteAnimTask::Animate() {
    const uint32_t now = GetTime();
    // Signed: a clock set back gives no step rather than the longest one.
    const int32_t elapsed = static_cast<int32_t>(now - m_lastTime);
    // 30 ms gives 2 steps; 100 ms would give 8 and is held to 4.
    const int steps = elapsed <= 0 ? 0 : std::min(elapsed / kStepMs, kMaxSteps);
    m_animating = true;
    size_t kept = 0;
    for (size_t i = 0; i < m_effects.size(); ++i) {
        // The lock keeps the effect alive through its steps and through RemoveChild, which may
        // drop the last other reference.
        const std::shared_ptr<TFxSprite> effect = m_effects[i].lock();
        if (effect && !effect->GetParticleSystem().IsDone()) {
            for (int step = 0; step < steps; ++step)
                effect->Update(kStepMs);
            // Survivors move down over the dropped entries in their old order; kept never passes
            // i, so no unread entry is overwritten.
            m_effects[kept++] = m_effects[i];
            continue;
        }
        if (effect && effect->GetParent())
            effect->GetParent()->RemoveChild(effect);
    }
    m_effects.resize(kept);
    m_animating = false;
    m_effects.insert(m_effects.end(), m_joining.begin(), m_joining.end());
    m_joining.clear();
    m_lastTime = now;
    if (!m_effects.empty())
        return true;
    // The list deletes this task when the pass ends; an effect made before then needs a new one.
    if (gFxAnimTask == this)
        gFxAnimTask = nullptr;
    return false;
}

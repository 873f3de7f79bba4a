#pragma once
// The one per-frame task that advances every running effect sprite in fixed 12 ms steps (at most
// four a run, so a long frame does not make the scripts run many steps) and detaches the effects
// whose script declared itself done. It holds the effects weakly; it ends, and is deleted by its
// task list, when the last one is gone, and the next effect makes a new one. Main thread only.

#include "core/foundation/TAnimTask.h"

#include <cstdint>
#include <memory>
#include <vector>

namespace OC50 {
class TClock;
class TTaskList;
}

class TFxSprite;

class TFxSpriteAnimTask : public OC50::TAnimTask {
public:
    static constexpr uint32_t kPeriodMs = 15;
    static constexpr int kStepMs = 12;
    static constexpr int kMaxSteps = 4;

    // The shared task, made on first use, scheduled every 15 ms and added to the platform's
    // per-frame task list; null when there is no list to run on.
    static TFxSpriteAnimTask* Instance();
    // The shared task if one exists; never makes one.
    static TFxSpriteAnimTask* Peek();
    // The list the shared task joins when no platform runs (tests, benchmarks, harnesses).
    static void SetTaskListWithoutPlatform(OC50::TTaskList* list);

    TFxSpriteAnimTask();
    ~TFxSpriteAnimTask() override;

    bool Animate() override;
    // Keeps the time since the last step across the change of clock, as the due time is kept.
    void SetClock(std::shared_ptr<OC50::TClock> clock);

    // Appends an effect (once); one added while the task steps joins at the next step.
    void Add(const std::shared_ptr<TFxSprite>& effect);
    // The effects of the list that still exist, in order, those waiting to join last.
    std::vector<std::shared_ptr<TFxSprite>> GetEffects() const;

private:
    std::vector<std::weak_ptr<TFxSprite>> m_effects;
    std::vector<std::weak_ptr<TFxSprite>> m_joining;
    bool m_animating = false;
    uint32_t m_lastTime = 0;
};

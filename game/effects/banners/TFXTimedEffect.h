#pragma once
// An effect that waits its start delay and then runs for its duration, on the UI timer. A
// negative start delay waits for SkipDelay; a negative duration runs until EndNow (or the
// class's own logic) ends it. OnStart and OnFinish run once each; the base OnFinish ends the
// effect. Derived classes call Update first and do their own part only while started.

#include "game/effects/fx/TFXGameEffect.h"

#include "game/core/data/data_element.h"

class TFXTimedEffect : public TFXGameEffect {
public:
    // "start_delay" and "duration" of the element; missing or not a finite number reads 0.
    explicit TFXTimedEffect(TDataElement element);
    ~TFXTimedEffect() override;

    void Update() override;
    virtual void SkipDelay() { m_startDelay = 0.0f; }
    virtual void EndNow() { m_duration = 0.0f; }
    bool IsStarted() const { return m_started; }
    bool IsFinished() const { return m_finished; }
    float GetDuration() const { return m_duration; }

protected:
    virtual void OnStart() {}
    virtual void OnFinish() { SetDone(true); }

private:
    float m_startDelay = 0.0f;
    float m_duration = 0.0f;
    bool m_started = false;
    // A duration that lands exactly on 0 is "0 or more" again: this keeps OnFinish to once.
    bool m_finished = false;
};

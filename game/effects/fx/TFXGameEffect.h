#pragma once
// The base of every game effect: a short-lived object that animates something over the play
// (a flying coin, a rising text, a banner). Its owner (an effect holder, or a composite effect)
// calls Update once a frame, asks IsDone right after, and deletes a done effect at once; an
// effect never deletes itself. Each class takes its frame time from the UI or the game timer
// itself. Main thread only.

class TFXGameEffect {
public:
    TFXGameEffect() = default;
    virtual ~TFXGameEffect();
    TFXGameEffect(const TFXGameEffect&) = delete;
    TFXGameEffect& operator=(const TFXGameEffect&) = delete;

    virtual void Update() = 0;
    // Effects set it on themselves when they are over; owners only read it.
    virtual void SetDone(bool done) { m_done = done; }
    // Its owner cannot wait any longer: done now, or at the next update for an effect that has a
    // result to hand over first.
    virtual void EndAtOnce() { SetDone(true); }
    bool IsDone() const { return m_done; }

private:
    bool m_done = false;
};

#pragma once
// A guest's (a customer's or a monkey's) waiting once its level's time is up: a minute at most,
// whatever its mood, its patience or the waiter, so the level's end never waits long on a guest.
// Main thread only.

class TTimeUpWait {
public:
    static constexpr float kSeconds = 60.0f;

    // Counts a frame of waiting while the running level's time is up; true once the waiting
    // past it has lasted kSeconds.
    bool Step(float seconds);

private:
    float m_waited = 0.0f;
};

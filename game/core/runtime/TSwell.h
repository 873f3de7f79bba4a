#pragma once
// One swell of a picture to draw the eye: from its rest scale it grows to the largest scale at
// the speed (scale units a second) and shrinks back to rest, then stands. The bin's "tray full"
// pulse, the waiter's tray signal and the tutorial bubble's "locked" pulse are each one. Main
// thread only.

#include <cstdint>

class TSwell {
public:
    // The rest scale, the largest scale and the speed; a swell running goes on with them.
    void Set(float rest, float largest, float speed);
    // Starts a swell unless one runs. A speed that is not above 0 would never end one: none then.
    void Start();
    // One step of the frame time; true while a swell ran in it (the frame it ends at rest too).
    bool Step(float seconds);

    float GetScale() const { return m_scale; }
    // 0 standing, +1 growing, -1 shrinking.
    int32_t GetDirection() const { return m_direction; }

private:
    float m_rest = 1.0f;
    float m_largest = 1.0f;
    float m_speed = 0.0f;
    float m_scale = 1.0f;
    int32_t m_direction = 0;
};

#pragma once
// One picture of a cut-scene page: a graphics group that waits out its delay hidden, then shows
// and slides in a straight line from its start to its end position, where it stops. Main thread
// only.

#include "core/foundation/TVec2.h"

#include <memory>

#include "game/core/data/data_element.h"
class TGraphics;

class TCutSceneObject {
public:
    // "speed", "delay", "start_position", "end_position" and the child "graphics"; numbers that
    // are missing or not finite read 0, and a delay below 0 counts as 0 (it would move the
    // picture without ever showing it). The graphics start hidden at the start position.
    explicit TCutSceneObject(TDataElement element);
    ~TCutSceneObject();
    TCutSceneObject(const TCutSceneObject&) = delete;
    TCutSceneObject& operator=(const TCutSceneObject&) = delete;

    // While the delay lasts it counts down (showing the picture once it falls below 0);
    // afterwards the picture moves, and stops on its end position once it passes it on either
    // axis.
    void Update(float seconds);

    TGraphics* GetGraphics() const { return m_graphics.get(); }
    float GetSpeed() const { return m_speed; }
    float GetDelay() const { return m_delay; }
    const OC50::TVec2& GetEndPosition() const { return m_endPosition; }
    const OC50::TVec2& GetPosition() const { return m_position; }
    // A unit vector while the picture travels; (0, 0) once it arrived or when it has no way.
    const OC50::TVec2& GetDirection() const { return m_direction; }

private:
    std::unique_ptr<TGraphics> m_graphics;
    float m_speed = 0.0f;
    float m_delay = 0.0f;
    OC50::TVec2 m_startPosition;
    OC50::TVec2 m_endPosition;
    OC50::TVec2 m_position;
    OC50::TVec2 m_direction;
};

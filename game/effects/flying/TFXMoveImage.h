#pragma once
// A picture carried on the game timer along a quadratic curve from a start to an end point,
// scaled from its start to its end scale and turning on the way, leaving a trail of ghosts
// behind it. It is invisible while its start delay runs and done in the frame it arrives. The
// subclasses choose the parameter element and hand their result to the game in their
// destructors, only when the flight has arrived: an effect its owner deletes mid-flight (a
// level or mini-game left) hands nothing over.

#include "core/foundation/TString.h"
#include "core/foundation/TVec2.h"
#include "core/sprites/TSprite.h"
#include "game/effects/fx/TFXGameEffect.h"

#include "game/core/data/data_element.h"
class TFXEffectReceiver;

class TFXMoveImage : public TFXGameEffect {
public:
    static constexpr int32_t kSpriteLayer = 5020;
    // What a ghost of the trail does a second.
    static constexpr float kGhostFadeSpeed = 12.0f;
    static constexpr float kGhostShrinkSpeed = 1.0f;
    // The slowest flight, in pixels a second, and the longest one, in seconds of game time.
    static constexpr float kMinSpeed = 50.0f;
    static constexpr float kMaxFlightSeconds = 30.0f;

    // A missing element (logged by whoever looked it up) lands the image on its end point at
    // the end of its start delay.
    TFXMoveImage(TDataElement element, const OC50::TString& image, OC50::TVec2 start, OC50::TVec2 end,
                 float startDelay);
    ~TFXMoveImage() override;

    void Update() override;
    // Lands on its end point at the next update, its start delay cut short.
    void EndAtOnce() override;
    // Reads "speed", "start_scale", "end_scale", "steepness", "angle_per_sec" and
    // "moutin_delay" and lays out the curve from the start to the end point.
    virtual void LoadParams(TDataElement element);
    // Counts the trail timer down; at 0 a ghost of the image as it stands goes to the level's
    // owner of effects.
    virtual void UpdateTrail(float seconds);

    // The point at t of the curve from the start over the control point to the end.
    OC50::TVec2 CurvePoint(float t) const;

    const OC50::TSpritePtr& GetSprite() const { return m_sprite; }
    const OC50::TString& GetImage() const { return m_image; }
    OC50::TVec2 GetPosition() const { return m_position; }
    OC50::TVec2 GetStart() const { return m_start; }
    OC50::TVec2 GetControlPoint() const { return m_control; }
    OC50::TVec2 GetEnd() const { return m_end; }
    float GetScale() const { return m_scale; }
    float GetLength() const { return m_length; }
    bool IsStarted() const { return m_started; }
    // Reached the end point, rather than being deleted on the way.
    bool HasArrived() const { return m_arrived; }

protected:
    // The trail step's ghost to that owner (deleted without one).
    void LeaveGhost(float seconds, TFXEffectReceiver* receiver);

private:
    OC50::TSpritePtr m_sprite;
    OC50::TString m_image;
    OC50::TVec2 m_position;
    float m_angle = 0.0f;
    float m_speed = 0.0f;
    float m_anglePerSecond = 0.0f;
    float m_steepness = 0.0f;
    float m_trailDelay = 0.0f;
    float m_trailTimer = 0.0f;
    float m_startScale = 0.0f;
    float m_endScale = 0.0f;
    float m_scale = 0.0f;
    float m_length = 0.0f;
    float m_travelled = 0.0f;
    OC50::TVec2 m_direction;
    OC50::TVec2 m_start;
    OC50::TVec2 m_control;
    OC50::TVec2 m_end;
    float m_startDelay;
    bool m_started = false;
    bool m_arrived = false;
    // No element, no speed to arrive with or no measurable way: the image lands on its end point
    // as soon as it starts.
    bool m_arriveAtOnce = false;
    float m_flightSeconds = 0.0f;
    // The file, element and text of the flight's numbers, for a line written in flight.
    OC50::TString m_source;
};

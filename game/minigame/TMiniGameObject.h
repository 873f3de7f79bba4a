#pragma once
// One flying fruit of the mini-game: thrown from its start point towards its focus point at its
// wave's speed, bent by gravity, highlighted under the pointer, and done when it leaves the
// screen at the left, right or bottom margin of "config/minigame/object.xml" or is clicked. Goal
// fruits draw a particle trail. The tutorial fruit asks for the first hint once it passes the
// activation point. Main thread only.

#include "core/foundation/TVec2.h"
#include "game/core/level/TObject.h"
#include "game/core/data/data_ranges.h"
#include "game/effects/sprites/TFxSprite.h"

#include <cstdint>
#include <memory>

class TSpriteHL;

class TMiniGameObject : public TObject {
public:
    // Longest flight: a fruit that has not left the screen by then (no gravity, a focus on its
    // start point) is finished, so every level ends.
    static constexpr float kMaxFlightSeconds = 30.0f;
    // What "config/minigame/object.xml" may hold: gravity in px/s², places of the margins, and
    // the random whole px/s added to a throw; the emitter file's points lie in the place range.
    static constexpr TDataRange kMgGravity{-5000.0, 5000.0};
    static constexpr TDataRange kMgPlace{-10000.0, 10000.0};
    static constexpr TDataRange kMgSpeedOff{-1000.0, 1000.0};

    TMiniGameObject(int32_t kind, OC50::TVec2 start, OC50::TVec2 focus, float speed, bool goal, bool tutorial);
    ~TMiniGameObject() override;

    int32_t GetType() override { return m_type; }
    // The kind and its fruit image (none for a kind outside 0..4).
    void SetType(int32_t kind);
    // One semi-implicit step: the speed takes gravity first, the position the new speed.
    void Update(float seconds) override;
    // Done unless locked; in the tutorial's hint the fruit hides and locks instead.
    void OnClick() override;
    // "bbox", "hl_alpha", "position", "layer", then "gravity", the four margins and "scale",
    // each held to its range (a number that is none reads 0, named).
    void LoadFromXml(TDataElement element) override;
    // Not locked, not done and inside its box; the highlight shows exactly when hit.
    bool HitTest(OC50::TVec2 point) override;
    // Re-registers the sprite in set 0 of the sprite registry on the layer.
    void SetLayer(int32_t layer) override;
    // The fruit's position and its sprite's place.
    void SetPosition(OC50::TVec2 position) override;
    void SetSpriteVisible(bool visible);

    const std::shared_ptr<TSpriteHL>& GetSprite() const { return m_sprite; }
    OC50::TVec2 GetFocus() const { return m_focus; }
    bool IsTutorial() const { return m_tutorial; }

private:
    std::shared_ptr<TSpriteHL> m_sprite;
    TFxSpritePtr m_trail;
    int32_t m_type = 0;
    float m_scale = 0.0f;
    float m_gravity = 0.0f;
    float m_marginLeft = 0.0f;
    float m_marginRight = 0.0f;
    float m_marginTop = 0.0f;
    float m_marginBottom = 0.0f;
    OC50::TVec2 m_focus;
    OC50::TVec2 m_position;
    OC50::TVec2 m_velocity;
    bool m_tutorial = false;
    float m_flightSeconds = 0.0f;
};

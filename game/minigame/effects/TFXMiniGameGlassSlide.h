#pragma once
// A juice glass of the level's goal kind sliding right on the game timer, from "start_position"
// until its x is no longer left of the end x of "end_position" (its y stays), on "layer" + 5000
// at "speed" px/s; missing or not finite values read 0. The slide owns its glass and deletes it
// with itself. A slide made outside a running session, or whose speed is no positive number,
// ends in its first update, logged: such a glass would never arrive and keep the level open;
// so does one still short of its end after 30 s of sliding. Main thread only.

#include "core/foundation/TVec2.h"
#include "game/effects/fx/TFXGameEffect.h"

#include <cstdint>
#include <memory>

class TMiniGameGlass;
#include "game/core/data/data_element.h"

class TFXMiniGameGlassSlide : public TFXGameEffect {
public:
    // Glasses slide above the effects' bursts.
    static constexpr int32_t kLayerBase = 5000;
    // Game seconds a glass slides at most, as long as a fruit flies.
    static constexpr float kMaxSeconds = 30.0f;

    ~TFXMiniGameGlassSlide() override;

    void Update() override;

    // Null when the slide was made outside a running session.
    TMiniGameGlass* GetGlass() const { return m_glass.get(); }
    int32_t GetLayer() const { return m_layer; }

protected:
    // `name` names the effect in the log lines.
    TFXMiniGameGlassSlide(TDataElement element, const char* name);
    // The glass of that kind at the start, above the play; nothing without a running session.
    void MakeGlass(int32_t kind);

private:
    const char* m_name;
    std::unique_ptr<TMiniGameGlass> m_glass;
    OC50::TVec2 m_start;
    OC50::TVec2 m_end;
    int32_t m_layer = 0;
    float m_speed = 0.0f;
    float m_seconds = 0.0f;
};

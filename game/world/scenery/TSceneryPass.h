#pragma once
// What a ship and a seagull share: a picture that waits a random time, crosses the scene from
// one end to the other at a random speed and starts a new random pass at the far end, for as
// long as the scenery lives. The picture stands at the object's position plus its offset (the
// flying scenery's lift). The values each pass draws from are copied out of the element at load,
// so nothing of a configuration document is kept.

#include "core/foundation/TVec2.h"
#include "game/core/data/data_ranges.h"
#include "game/core/level/TObject.h"

#include <memory>

class TGraphics;

class TSceneryPass : public TObject {
public:
    ~TSceneryPass() override;

    // Not a station kind.
    int32_t GetType() override { return 34; }
    // The wait, then the move; the far end starts a new pass.
    void Update(float seconds) override;
    void SetLayer(int32_t layer) override;
    void SetPosition(OC50::TVec2 position) override;
    virtual void CreateGraphics(TDataElement element);
    // A new pass with new random values.
    virtual void Reset() = 0;

    float GetAppearDelay() const { return m_appearDelay; }
    float GetSpeed() const { return m_speed; }
    float GetDirection() const { return m_direction; }
    const OC50::TVec2& GetStart() const { return m_start; }
    const OC50::TVec2& GetEnd() const { return m_end; }
    // Null without a "graphics" element.
    TGraphics* GetGraphics() const { return m_graphics.get(); }

    // A value of a range of the element's attribute ("low,high"): low + (high - low) x t, t held
    // to 0..1. A bound that is no finite number reads 0.
    static float Pick(const OC50::TVec2& range, float t);
    // Both bounds held to what they give: a speed to kPassSpeed, a scale to kShownScale, a layer to
    // the data layers, seconds to kStateSeconds, places to kScreenPlace.
    static OC50::TVec2 ReadPair(TDataElement element, const char* name, TDataRange range);
    // The game's random generator's next number in [0, 1].
    static float NextRandom();

protected:
    TSceneryPass() = default;

    std::unique_ptr<TGraphics> m_graphics;
    float m_appearDelay = 0.0f;
    float m_speed = 0.0f;
    float m_direction = 1.0f;
    OC50::TVec2 m_start;
    OC50::TVec2 m_end;
};

#pragma once
// A sprite that shows a fixed-size window onto a repeating texture whose content scrolls on
// (water, clouds, moving belts): the window is the draw state's source rectangle, and the scroll
// advances from a clock at each draw, so a clock that stands still (the game timer's while the
// game is paused) stops it. Main thread only.

#include "core/foundation/TClassId.h"
#include "core/foundation/TVec2.h"
#include "core/sprites/TSprite.h"

#include <cstdint>
#include <memory>

namespace OC50 {
class TClock;
class TTexture;
}

class TCustomSprite;
using TCustomSpritePtr = std::shared_ptr<TCustomSprite>;

class TCustomSprite : public OC50::TSprite {
public:
    static TCustomSpritePtr Create(int32_t layer, std::shared_ptr<OC50::TTexture> texture = nullptr);
    static OC50::TClassId ClassId();

    explicit TCustomSprite(int32_t layer);
    ~TCustomSprite() override;

    const char* GetClassName() const override;
    bool IsKindOf(OC50::TClassId id) const override;
    bool IsA(OC50::TClassId id) const override;

    // The clock the scroll runs on; without one it runs on the platform's time.
    void SetClock(std::shared_ptr<OC50::TClock> clock);
    // The scroll speed in pixels per second; a component that is not finite is 0.
    void SetCustomVector(const OC50::TVec2& speed);
    const OC50::TVec2& GetCustomVector() const { return m_speed; }

    // Advances the scroll, then draws as every sprite does.
    void Draw(const OC50::TDrawSpec& parent, int32_t depth) override;
    // The window from the scroll offset, texture addressing set to wrap for this quad only.
    void DrawSelf(const OC50::TDrawSpec& drawState) override;

private:
    void AdvanceScroll();

    std::shared_ptr<OC50::TClock> m_clock;
    int32_t m_lastTime = 0;
    // In texture widths and heights, each within -1..1.
    OC50::TVec2 m_offset{0, 0};
    OC50::TVec2 m_speed{0, 0};
};

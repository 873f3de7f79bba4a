#pragma once
// The game's cursor window: always on top, as large as the screen, it follows the pointer and
// draws a cursor sprite with its hot spot on the pointer. It takes no input: every event goes on
// to the windows below. Made by the player settings' display step; main thread only.

#include "core/foundation/TPoint.h"
#include "core/foundation/TVec2.h"
#include "core/sprites/TSprite.h"
#include "core/windows/TWindow.h"

class TCustomCursor : public OC50::TWindow {
public:
    TCustomCursor();
    ~TCustomCursor() override;

    // Covers the root window.
    bool OnAttached() override;
    void Draw() override;
    bool OnMouseMove(const OC50::TPoint& point) override;
    bool OnMouseLeave() override;

    // The sprite is drawn anchored at the hot spot; an empty pointer removes it.
    void SetImage(OC50::TSpritePtr sprite, const OC50::TVec2& hotSpot);

    const OC50::TSpritePtr& GetImage() const { return m_sprite; }
    const OC50::TVec2& GetPosition() const { return m_position; }

private:
    OC50::TVec2 m_position;
    OC50::TSpritePtr m_sprite;
    bool m_outside = true;
};

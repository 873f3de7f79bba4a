#pragma once
// The black veil a screen fades in and out under: a window on top of every screen, above the
// click effects and under the cursor, that draws the fading screen's overlay for one frame. A
// screen asks for it while it draws, so a screen that is not drawn leaves no veil behind; the
// veil forgets each request once drawn. Main thread only.

#include "core/sprites/TSprite.h"
#include "core/windows/TWindow.h"

namespace OC50 {
class TWindowManager;
}

class TScreenFade : public OC50::TWindow {
public:
    TScreenFade();
    ~TScreenFade() override;

    // Puts the veil on top of the manager's windows (the manager owns it). Windows put on top
    // later draw under it: the click effects are installed after it.
    static void Install(OC50::TWindowManager& manager);
    // The installed veil while it lives, else null.
    static TScreenFade* Get();
    // The overlay, drawn at the alpha over this frame (nothing at 0 or less); false without an
    // installed veil, when the screen draws its overlay itself.
    static bool Request(const OC50::TSpritePtr& overlay, float alpha);

    void Draw() override;

private:
    OC50::TSpritePtr m_overlay;
    float m_alpha = 0.0f;
};

#pragma once
// The loading screen between game parts ("CustomLoader" in a dialog description, such as
// "scripts/loader.lua"): it queues the new part's asset group, loads it in slices from its timer
// while it shows a black screen and a bar that grows from left to right, and then runs the
// part's screen script. Style key: "progress_pos", the bar's top left corner.
#include "game/core/screens/TGameWindowType.h"
#include "game/core/screens/TScreenWindow.h"

#include <memory>

namespace OC50 {
class TSprite;
}

class TCustomLoader : public TGameWindowType<TCustomLoader, TScreenWindow> {
public:
    // A load step every 10 ms.
    TCustomLoader();
    ~TCustomLoader() override;

    const char* GetClassName() const override;
    void Init(OC50::TWindowStyle& style) override;
    void Draw() override;
    void PostDraw() override;
    // One load step; the part's screen once everything is loaded.
    bool OnTimer() override;

    // Runs the current game part's screen script; nothing for a part outside 0..6.
    static void SwapToGamePart();
    // The Lua text that opens a game part's screen; null for a part outside 0..6.
    static const char* GetGamePartScript(int32_t part);

private:
    std::shared_ptr<OC50::TSprite> m_progressSprite;
    // Timer steps that come before the window goes must not open the part's screen again.
    bool m_swapped = false;
};

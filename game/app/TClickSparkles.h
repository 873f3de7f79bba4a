#pragma once
// The sample effect "click" wherever the player clicks on the top layer (a screen, or the dialog
// over it; a click outside a dialog reaches nothing and is not marked): a window on top of every
// screen that takes no input (clicks go on to the windows below) and draws a sprite tree with one
// effect sprite per click, whose script adds its parts. The shared effect task steps them and takes each away when
// it is done. Main thread only.

#include "core/foundation/TPoint.h"
#include "core/sprites/TSprite.h"
#include "core/windows/TWindow.h"

#include <memory>
#include <vector>

namespace OC50 {
class TWindowManager;
}

class TFxSprite;

class TClickSparkles : public OC50::TWindow {
public:
    static constexpr const char* kEffect = "click";
    // Effects playing at once; a click beyond them starts none.
    static constexpr size_t kMaxEffects = 16;

    TClickSparkles();
    ~TClickSparkles() override;

    // Puts a layer on top of the manager's windows (the manager owns it).
    static void Install(OC50::TWindowManager& manager);
    // The installed layer while it lives, else null.
    static TClickSparkles* Get();

    void Spawn(const OC50::TPoint& point);
    void Draw() override;
    size_t GetEffectCount();
    // Live particles of every effect and its parts.
    int GetParticleCount();
    // The tree the layer draws in screen space; the click effects hang below it.
    const OC50::TSpritePtr& GetRoot() const { return m_root; }

private:
    // Forgets the effects that are done (their task took them out of the tree).
    void Prune();

    OC50::TSpritePtr m_root;
    std::vector<std::weak_ptr<TFxSprite>> m_effects;
};

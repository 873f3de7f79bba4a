#pragma once
// The sample effect "fx/sparkle.lua" wherever the player clicks: a window on top of every screen
// that draws the effects and takes no input (clicks go on to the windows below). Main thread only.

#include "core/foundation/TPoint.h"
#include "core/windows/TWindow.h"

#include <memory>
#include <vector>

namespace OC50 {
class TLuaParticleSystem;
class TWindowManager;
}

class TClickSparkles : public OC50::TWindow {
public:
    static constexpr const char* kEffect = "fx/sparkle.lua";
    // Effects playing at once; a click beyond them starts none.
    static constexpr size_t kMaxEffects = 16;

    TClickSparkles();
    ~TClickSparkles() override;

    // Puts a layer on top of the manager's windows (the manager owns it).
    static void Install(OC50::TWindowManager& manager);
    // The installed layer while it lives, else null.
    static TClickSparkles* Get();

    void Spawn(const OC50::TPoint& point);
    void Update(int milliseconds);
    void Draw() override;
    size_t GetEffectCount() const { return mEffects.size(); }
    // Live particles of every effect.
    int GetParticleCount() const;

private:
    struct Effect {
        std::unique_ptr<OC50::TLuaParticleSystem> system;
        OC50::TPoint point;
    };
    std::vector<Effect> mEffects;
};

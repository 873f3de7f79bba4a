#pragma once
// The renderer's state record. Effects and the drawing code reach it; texture code reaches its
// lock through GetInstance without going through the renderer.
#include "core/foundation/TMutex.h"
#include "core/foundation/TRect.h"
#include "core/render/TRenderState.h"

#include <array>
#include <cstdint>
#include <memory>
#include <vector>

namespace OC50 {

class TDrawCache;
class TEffect;
class TTextGraphic;
class TTexture;

class TRendererData {
public:
    TRendererData();
    ~TRendererData();
    TRendererData(const TRendererData&) = delete;
    TRendererData& operator=(const TRendererData&) = delete;

    // The live record, or null before the renderer exists and after it is gone.
    static TRendererData* GetInstance();

    // The current effect (a new reference).
    std::shared_ptr<TEffect> GetEffect() const { return currentEffect; }
    TMutex& GetLock() { return lock; }

    // Frame statistics.
    std::array<uint32_t, 60> thrashRing{};
    uint32_t frameSlot = 0;
    float fps = 0.0f;
    float averageThrash = 0.0f;
    uint32_t maximumThrash = 0;
    uint32_t frameTime = 0;
    std::array<uint32_t, 60> timeRing{};
    bool statisticsOn = false;
    // The overlay's text, made the first time the overlay is drawn.
    std::unique_ptr<TTextGraphic> overlayText;

    std::shared_ptr<TTexture> textureAsGiven;
    std::shared_ptr<TTexture> resolvedTexture;
    std::shared_ptr<TTexture> captureTexture;

    std::vector<TRect> clipStack;
    std::vector<TRect> viewportStack;
    int32_t width = 0;
    int32_t height = 0;

    // Drawing state; see TRenderer.
    bool in2d = false;
    bool in3d = false;
    bool inBeginDraw = false;
    bool inRenderTarget = false;
    bool viewDefault = false;
    bool worldDefault = false;
    bool projectionDefault = false;
    bool backEndIn2d = false;

    // Only its ambient colour and its lights are read: the lights are the scene lights, which the
    // 3D effects use after their own (none unless set).
    TRenderState renderStateBlock;
    const std::vector<TLight>& GetSceneLights() const { return renderStateBlock.lights; }
    void SetSceneLights(std::vector<TLight> lights) { renderStateBlock.lights = std::move(lights); }
    std::unique_ptr<TDrawCache> drawCache;
    // Recursive: held by the drawing thread exactly while a frame or render-target block is open,
    // and by any thread that touches texture storage.
    TMutex lock;
    std::shared_ptr<TEffect> currentEffect;
    std::shared_ptr<TEffect> default2dEffect;
};

}  // namespace OC50

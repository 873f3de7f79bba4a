#pragma once
// Draws each particle as a textured, coloured quad in the 2D state, turned by its up vector and
// scaled by its scale, through the renderer's 2D effect. Under an animated texture every run of
// particles on one frame is one draw. All 2D particle renderers share one vertex and one index
// array, grown for the largest collection drawn and freed with the last renderer.
//
// Particle members read (float offsets): 0-1 position, 2-3 up vector, 4 scale, 5-8 colour
// (red, green, blue, alpha), 9 frame.
#include "core/foundation/TVec2.h"
#include "core/particles/TParticleRenderer.h"
#include "core/render/TVertexSet.h"

#include <cstdint>
#include <memory>

namespace OC50 {

class TAnimatedTexture;

class T2dParticleRenderer : public TParticleRenderer {
public:
    static constexpr int kFloatsPerParticle = 10;
    // Quads the shared arrays hold at most: every 16-bit index reaches its vertex.
    static constexpr int kMaxRoomParticles = 16384;
    // Particles in one draw call: its indices fit the draw cache's batch, so it batches.
    static constexpr int kMaxParticlesPerDraw = 65535 / 6;

    T2dParticleRenderer();
    ~T2dParticleRenderer() override;
    T2dParticleRenderer(const T2dParticleRenderer&) = delete;
    T2dParticleRenderer& operator=(const T2dParticleRenderer&) = delete;

    void Draw(const TVec3& origin, float alpha, TParticleList* particles, int capacity) override;
    void SetTexture(std::shared_ptr<TTexture> texture) override;
    // "blendmode": the first value, truncated (NaN 0); other names are ignored.
    void SetOption(const TString& name, const float* values) override;
    float* GetDefaultParticle() override { return mDefaultParticle; }
    int GetFloatsPerParticle() override { return kFloatsPerParticle; }
    TString GetInitScript() override;

    int GetBlendMode() const { return mBlendMode; }
    const TVec2& GetSize() const { return mSize; }
    std::shared_ptr<TTexture> GetTexture() const { return mTexture; }
    bool IsBrokenIndexedVerts() const { return mBrokenIndexedVerts; }
    // Draw calls the last Draw made.
    int GetLastDrawCalls() const { return mLastDrawCalls; }

    // The shared arrays: vertices they hold (0 while there are none) and indices made.
    static int GetSharedVertexCapacity();
    static int GetSharedIndexCount();
    static int GetLiveRenderers();

private:
    // Grows the shared arrays for a collection of `capacity` records.
    void MakeRoom(int capacity);
    // Four vertices of one particle at the write position; false when it has no place.
    void WriteQuad(const float* particle, const TVec3& centre, float alpha);
    // Hands what has been written to the renderer and starts again at the arrays' start.
    void Flush();
    void DrawAnimated(TAnimatedTexture& animated, const TVec3& origin, float alpha, TParticleList& particles);

    int32_t mBlendMode = 0;
    TVec2 mSize{1, 1};
    float mDefaultParticle[kFloatsPerParticle] = {0, 0, 0, -1, 1, 1, 1, 1, 1, 0};
    std::shared_ptr<TTexture> mTexture;
    bool mBrokenIndexedVerts = false;

    // The draw in progress.
    int mWritten = 0;
    int mLastDrawCalls = 0;
};

}  // namespace OC50

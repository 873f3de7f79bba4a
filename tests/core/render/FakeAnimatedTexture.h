#pragma once
// Stands in for the sprite library's animated texture: a texture whose current frame is any
// texture a test hands it.
#include "core/render/TAnimatedTextureBase.h"

#include <memory>

namespace rendertest {

class FakeAnimatedTexture : public OC50::TAnimatedTextureBase {
public:
    FakeAnimatedTexture() { SetLoadState(kLoaded); }

    void SetCurrentFrame(OC50::TTexturePtr frame) { mFrame = std::move(frame); }
    OC50::TTexturePtr GetCurrentFrameTexture() override { return mFrame; }

    uint32_t GetWidth() override { return mFrame ? mFrame->GetWidth() : 0; }
    uint32_t GetHeight() override { return mFrame ? mFrame->GetHeight() : 0; }
    bool IsSlow() override { return false; }
    bool IsRenderTarget() override { return false; }
    bool GetSourceRect(OC50::TTextureSourceRect*, bool*) override { return false; }

    // The atlas side is not what these tests drive.
    int GetFrameCount() override { return mFrame ? 1 : 0; }
    void SetFrame(int) override {}
    OC50::TRect GetFrameRect(int) override { return OC50::TRect(); }
    void EnsureLoaded() override {}
    void LoadFramesFromAtlas() override {}
    OC50::TTexturePtr GetSheet() override { return {}; }
    void ClearSheet() override {}
    bool HasOwnTexture() override { return false; }
    bool IsKeepSurface() override { return false; }

private:
    OC50::TTexturePtr mFrame;
};

}  // namespace rendertest

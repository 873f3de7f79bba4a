#pragma once
// Stands in for the sprite library's animated texture: a texture whose current frame is any
// texture a test hands it.
#include "core/render/TAnimatedTextureInterface.h"

#include <memory>

namespace rendertest {

class FakeAnimatedTexture : public OC50::TTexture, public OC50::TAnimatedTextureInterface {
public:
    FakeAnimatedTexture() { SetLoadState(kLoaded); }

    void SetCurrentFrame(OC50::TTexturePtr frame) { mFrame = std::move(frame); }
    OC50::TTexturePtr GetCurrentFrameTexture() override { return mFrame; }

    uint32_t GetWidth() override { return mFrame ? mFrame->GetWidth() : 0; }
    uint32_t GetHeight() override { return mFrame ? mFrame->GetHeight() : 0; }
    bool IsSlow() override { return false; }
    bool IsRenderTarget() override { return false; }
    bool GetSourceRect(OC50::TTextureSourceRect*, bool*) override { return false; }

private:
    OC50::TTexturePtr mFrame;
};

}  // namespace rendertest

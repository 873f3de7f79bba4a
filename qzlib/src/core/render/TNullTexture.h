#pragma once
// The one empty texture: what the render state holds where no texture is bound.
#include "core/render/TTexture.h"

namespace OC50 {

class TNullTexture : public TTexture {
public:
    static TClassId ClassId();
    const char* GetClassName() const override;
    bool IsKindOf(TClassId id) const override;
    bool IsA(TClassId id) const override;

    // Made on the first call and kept for the run; never registered or loaded.
    static TTexturePtr Get();

    uint32_t GetWidth() override { return 0; }
    uint32_t GetHeight() override { return 0; }
    bool IsSlow() override { return false; }
    bool IsRenderTarget() override { return false; }
    bool IsNoRotate() override { return true; }
    bool GetSourceRect(TTextureSourceRect*, bool*) override { return false; }
};

}  // namespace OC50

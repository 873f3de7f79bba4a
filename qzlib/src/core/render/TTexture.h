#pragma once
// The engine's texture asset, cut to what drawing needs so far: size, kind, the part of its
// storage it covers, and the device texture that drawing binds. Loading, pixel access and the
// concrete kinds come with the texture classes.
#include "core/foundation/TAsset.h"
#include "core/foundation/TString.h"
#include "platform/gpu/gpu_device.h"

#include <cstdint>
#include <memory>

namespace OC50 {

// Where an image lies in its allocated storage, as fractions of the storage.
struct TTextureSourceRect {
    float uOffset = 0.0f;
    float vOffset = 0.0f;
    float uExtent = 1.0f;
    float vExtent = 1.0f;
};

class TTexture;
using TTexturePtr = std::shared_ptr<TTexture>;

class TTexture : public TAsset {
public:
    static TClassId ClassId();
    const char* GetClassName() const override;
    bool IsKindOf(TClassId id) const override;
    bool IsA(TClassId id) const override;

    // Image size in pixels (not the allocated storage's).
    virtual uint32_t GetWidth() = 0;
    virtual uint32_t GetHeight() = 0;
    // A CPU-side texture that is never drawn.
    virtual bool IsSlow() = 0;
    virtual bool IsRenderTarget() = 0;
    // The part of the storage that holds the image and whether it is stored turned; false when
    // the image fills the whole storage.
    virtual bool GetSourceRect(TTextureSourceRect* out, bool* rotated) = 0;

    // The texture whose storage this one is a region of (an atlas page for a region of it);
    // empty for a texture with storage of its own.
    virtual TTexturePtr GetSourceTexture() { return {}; }
    // What drawing binds for this texture; empty when it has no device storage.
    virtual qzgpu::TexturePtr GetDeviceTexture() { return {}; }

    // Pixel access: bits receives the first pixel (TColor32 words), pitch the row length in
    // pixels; mode 0 read and write, 1 read only, 2 write only. False when the pixels cannot be
    // reached; only a successful Lock is followed by Unlock.
    virtual bool Lock(void** bits, int* pitch, int mode) {
        (void)bits;
        (void)pitch;
        (void)mode;
        return false;
    }
    virtual void Unlock() {}

    // The name the texture was found by (written into effect messages); main thread only.
    const TString& GetName() const { return mName; }
    void SetName(const TString& name) { mName = name; }

private:
    TString mName;
};

}  // namespace OC50

#pragma once
// The storage object behind a surface texture: image and storage sizes, flags, names and kept
// pixels. TDxTextureData keeps the pixels in a device texture.
#include "core/foundation/TColor32.h"
#include "core/foundation/TRect.h"
#include "core/foundation/TString.h"
#include "core/render/TTexture.h"
#include "core/render/TVisiblePieces.h"

#include <cstdint>
#include <memory>
#include <string>

namespace OC50 {

class TTextureData {
public:
    enum Flags : uint8_t {
        kPadded = 0x01,
        kRenderTarget = 0x02,
        kAlpha = 0x04,
        kAutoAlpha = 0x08,
        kMipmap = 0x10,
        kSlow = 0x20,
        kDynamic = 0x40,
        kKeepPixels = 0x80,
    };
    enum StateFlags : uint8_t {
        kLocked = 0x02,
        kNoRotate = 0x04,
    };

    TTextureData() = default;
    virtual ~TTextureData() = default;
    TTextureData(const TTextureData&) = delete;
    TTextureData& operator=(const TTextureData&) = delete;

    // Device lost: drop the device storage. Device reset: rebuild it.
    virtual void Release() = 0;
    virtual void Restore() = 0;
    // Writes an image of 32-bit pixels (rows packed) into the storage.
    virtual bool UploadPixels(uint32_t width, uint32_t height, const TColor32* pixels) = 0;
    // Sizes the storage for an image and makes the device texture.
    virtual bool Create(uint32_t width, uint32_t height, bool clear) = 0;
    // Create and UploadPixels in one: storage that can hold the image's words as they are may
    // take the decoder's buffer itself (pixels is then null, and the buffer no longer the
    // caller's), so that an image is never copied on its way to the device.
    virtual bool CreateWithPixels(uint32_t width, uint32_t height, TColor32*& pixels);
    virtual void CopyToTexture(int x, int y, const TRect* source, TTexturePtr destination) = 0;
    virtual void Clear() = 0;
    virtual bool Lock(void** bits, int* pitch, int mode) = 0;
    virtual void Unlock() = 0;
    virtual void PreLoad() {}
    virtual bool LoadPvr(const TString& color, const TString& alpha);
    // Fills the storage from an image file: option words after '?', the alpha decision, a mask
    // (given, "mask=" or a JPEG's companion ".mask.png") merged into the alpha, the size limit.
    // True also when the image was read but no device storage could be made.
    bool LoadImage(const TString& name, const TString& maskName);
    // Releases the kept pixels through the codec of the data's file.
    void FreeKeptPixels();

    void GetSurfaceSize(uint32_t* surfaceWidth, uint32_t* surfaceHeight) const {
        *surfaceWidth = mSurfaceWidth;
        *surfaceHeight = mSurfaceHeight;
    }
    // What the device texture binds; empty without one.
    virtual qzgpu::TexturePtr GetDeviceTexture() const { return {}; }

    TString name;
    TString maskName;
    uint32_t width = 0;
    uint32_t height = 0;
    // Decoded pixels kept for restoring (keep-pixels flag); freed by the owner.
    TColor32* keptPixels = nullptr;
    TTextureSourceRect sourceRect;
    // Where a loaded image holds pixels; forgotten whenever the storage is written.
    TVisiblePieces visible;
    uint8_t flags = 0;
    uint8_t stateFlags = 0;

protected:
    // The option words of a name (from its '?' on) into the flags; "mask=" names the mask.
    void ApplyLoadOptions(const std::string& options, std::string* mask);

    uint32_t mSurfaceWidth = 0;
    uint32_t mSurfaceHeight = 0;
};

}  // namespace OC50

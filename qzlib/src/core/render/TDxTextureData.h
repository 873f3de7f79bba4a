#pragma once
// Texture storage in a device texture: picks the pixel formats for the whole program, converts
// 32-bit pixels into and out of the storage's format, and drops and rebuilds the device texture
// across a lost device.
#include "core/render/TTextureData.h"
#include "platform/gpu/gpu_device.h"

#include <vector>

namespace OC50 {

class TDxTextureData : public TTextureData {
public:
    TDxTextureData() = default;
    ~TDxTextureData() override;

    // The first offered format of each list; false when a kind has none (the device is then not
    // accepted).
    static bool ChooseFormats(const qzgpu::Device& device);
    static qzgpu::Format GetAlphaFormat();
    static qzgpu::Format GetRenderTargetFormat();
    static qzgpu::Format GetOpaqueFormat();
    // Bits per pixel and channel masks; 0 bits for a format it does not know.
    static uint32_t GetFormatMasks(qzgpu::Format format, uint32_t* red, uint32_t* green, uint32_t* blue,
                                   uint32_t* alpha);
    // Writes width x height pixels into storage rows of the format, repeating the last column and
    // row once into the padding. False for an image larger than the storage.
    static bool ConvertPixels(qzgpu::Format format, uint8_t* bits, int32_t pitch, uint32_t surfaceWidth,
                              uint32_t surfaceHeight, uint32_t width, uint32_t height, bool hasAlpha,
                              const TColor32* pixels);
    // Reads width x height pixels of the format out as 32-bit words (rows packed).
    static bool ExtractSurface(qzgpu::Format format, uint32_t width, uint32_t height, bool hasAlpha,
                               TColor32* destination, const uint8_t* bits, int32_t pitch);

    void Release() override;
    void Restore() override;
    bool UploadPixels(uint32_t width, uint32_t height, const TColor32* pixels) override;
    bool Create(uint32_t width, uint32_t height, bool clear) override;
    bool CreateWithPixels(uint32_t width, uint32_t height, TColor32*& pixels) override;
    void CopyToTexture(int x, int y, const TRect* source, TTexturePtr destination) override;
    void Clear() override;
    bool Lock(void** bits, int* pitch, int mode) override;
    void Unlock() override;
    qzgpu::TexturePtr GetDeviceTexture() const override { return mTexture; }
    uint32_t GetLevelCount() const { return mLevelCount; }

private:
    // Create's checks and sizes: the storage's size from the image's; false (logged) for a size
    // the device cannot have.
    bool SizeStorage(uint32_t width, uint32_t height);
    qzgpu::Format StorageFormat() const;
    uint32_t Usage() const;
    // With adopted pointing at a buffer of the storage's size, that buffer becomes the storage
    // (and *adopted null) when the device takes it.
    bool CreateDeviceTexture(qzgpu::Format format, TColor32** adopted = nullptr);
    bool UploadToTexture(uint32_t width, uint32_t height, const TColor32* pixels);

    qzgpu::TexturePtr mTexture;
    uint32_t mLevelCount = 0;
    std::vector<TColor32> mLockBuffer;
    bool mHasLockBuffer = false;
    bool mReadOnlyLock = false;
};

}  // namespace OC50

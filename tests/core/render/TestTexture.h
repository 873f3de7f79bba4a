#pragma once
// Textures for renderer tests: a device texture filled with one colour per pixel, optionally a
// region of another texture (its page), as an atlas region is.
#include "core/render/TTexture.h"
#include "platform/gpu/gpu_device.h"

#include <cstring>
#include <memory>
#include <vector>

namespace rendertest {

class TestTexture : public OC50::TTexture {
public:
    TestTexture(uint32_t width, uint32_t height) : mWidth(width), mHeight(height) { SetLoadState(kLoaded); }

    // Storage on the device, every pixel the given A8R8G8B8 word.
    bool CreateOn(qzgpu::Device& device, uint32_t argb) {
        qzgpu::TextureDesc desc{mWidth, mHeight, qzgpu::Format::A8R8G8B8, 0};
        if (qzgpu::Failed(device.CreateTexture(desc, mDevice))) return false;
        qzgpu::LockedRect rect;
        if (qzgpu::Failed(mDevice->Lock(qzgpu::LockMode::Discard, rect))) return false;
        for (uint32_t y = 0; y < mHeight; ++y) {
            auto* row = reinterpret_cast<uint32_t*>(static_cast<uint8_t*>(rect.bits) + size_t{y} * rect.pitch);
            for (uint32_t x = 0; x < mWidth; ++x) row[x] = argb;
        }
        return qzgpu::Succeeded(mDevice->Unlock());
    }

    // This texture becomes the region (u, v, width, height as fractions) of the page.
    void MakeRegionOf(std::shared_ptr<TestTexture> page, OC50::TTextureSourceRect rect) {
        mPage = std::move(page);
        mRect = rect;
        mHasRect = true;
    }
    void SetSourceRect(OC50::TTextureSourceRect rect) {
        mRect = rect;
        mHasRect = true;
    }
    void SetSlow(bool slow) { mSlow = slow; }

    uint32_t GetWidth() override { return mWidth; }
    uint32_t GetHeight() override { return mHeight; }
    bool IsSlow() override { return mSlow; }
    bool IsRenderTarget() override { return false; }
    bool GetSourceRect(OC50::TTextureSourceRect* out, bool* rotated) override {
        if (!mHasRect) return false;
        if (out) *out = mRect;
        if (rotated) *rotated = false;
        return true;
    }
    OC50::TTexturePtr GetSourceTexture() override { return mPage; }
    qzgpu::TexturePtr GetDeviceTexture() override { return mPage ? mPage->GetDeviceTexture() : mDevice; }
    bool Lock(void** bits, int* pitch, int mode) override {
        qzgpu::LockedRect rect;
        const auto lockMode = mode == 1 ? qzgpu::LockMode::ReadOnly : qzgpu::LockMode::ReadWrite;
        if (!mDevice || qzgpu::Failed(mDevice->Lock(lockMode, rect))) return false;
        *bits = rect.bits;
        *pitch = rect.pitch / 4;
        return true;
    }
    void Unlock() override { mDevice->Unlock(); }
    // The pixel at (x, y) of the device storage.
    uint32_t PixelAt(uint32_t x, uint32_t y) {
        qzgpu::LockedRect rect;
        if (qzgpu::Failed(mDevice->Lock(qzgpu::LockMode::ReadOnly, rect))) return 0xDEADBEEFu;
        uint32_t v;
        std::memcpy(&v, static_cast<uint8_t*>(rect.bits) + size_t{y} * rect.pitch + size_t{x} * 4, 4);
        mDevice->Unlock();
        return v;
    }

private:
    uint32_t mWidth;
    uint32_t mHeight;
    bool mSlow = false;
    bool mHasRect = false;
    OC50::TTextureSourceRect mRect;
    std::shared_ptr<TestTexture> mPage;
    qzgpu::TexturePtr mDevice;
};

}  // namespace rendertest

#pragma once
// Shared by the renderer tests: a renderer attached to a device the test owns (the platform's
// role), the engine log read line by line, a texture with device storage, and drawings read back.
#include "core/foundation/log.h"
#include "core/render/TRenderer.h"
#include "core/render/TSurfaceTexture.h"
#include "core/render/TTexture.h"
#include "core/render/TVertexSet.h"
#include "platform/gpu/golden_image.h"
#include "platform/gpu/gpu_device.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <functional>
#include <sstream>
#include <string>
#include <vector>

namespace qztest {

// A quad from (l, t) to (r, b) as the 2D drawers draw one: four vertices as a fan, untextured
// coordinates 0..1, through the current effect.
inline void DrawQuad(OC50::TRenderer& renderer, float l, float t, float r, float b, const OC50::TColor& color,
                     float alpha) {
    OC50::TColorVertex quad[4];
    const OC50::TVec2 corners[4] = {OC50::TVec2(l, t), OC50::TVec2(r, t), OC50::TVec2(r, b), OC50::TVec2(l, b)};
    const OC50::TVec2 tex[2] = {OC50::TVec2(0, 0), OC50::TVec2(1, 1)};
    OC50::BuildQuad(quad, corners, tex, alpha, color);
    renderer.DrawVertices(OC50::kTriangleFan, OC50::TVertexSet(quad, 4));
}

// A 32 by 32 image with four coloured quadrants and a dark mark in the top-left corner, so every
// turn and flip shows.
inline uint32_t QuadrantPixel(int x, int y) {
    if (x < 6 && y < 6) return 0xFF202020u;
    if (y < 16) return x < 16 ? 0xFFE03020u : 0xFF30C040u;
    return x < 16 ? 0xFF3050E0u : 0xFFF0F0F0u;
}

// A w by h surface texture whose pixels the function gives, uploaded; empty when it cannot be
// made.
inline std::shared_ptr<OC50::TSurfaceTexture> FilledTexture(uint32_t w, uint32_t h,
                                                            uint32_t (*pixel)(uint32_t x, uint32_t y)) {
    auto texture = OC50::TSurfaceTexture::Create(w, h, true, 0, true, true);
    if (!texture) return texture;
    std::vector<OC50::TColor32> pixels;
    for (uint32_t y = 0; y < h; ++y)
        for (uint32_t x = 0; x < w; ++x) pixels.emplace_back(pixel(x, y));
    EXPECT_TRUE(texture->GetData()->UploadPixels(w, h, pixels.data()));
    return texture;
}

// Points the engine log at a temporary folder; Take answers the texts written since last time.
class RendererLog {
public:
    RendererLog() { OC50::SetLogDirectory(mDir.Path().c_str()); }
    ~RendererLog() { OC50::SetLogDirectory(nullptr); }
    RendererLog(const RendererLog&) = delete;
    RendererLog& operator=(const RendererLog&) = delete;

    std::vector<std::string> Take() {
        const std::string all = ReadFile(mDir.File("logfile.txt"));
        const std::string fresh = all.size() > mSeen ? all.substr(mSeen) : std::string();
        mSeen = all.size();
        std::vector<std::string> lines;
        std::istringstream in(fresh);
        for (std::string line; std::getline(in, line);) {
            const size_t mark = line.find(": ");
            lines.push_back(mark == std::string::npos ? line : line.substr(mark + 2));
        }
        return lines;
    }

private:
    TempDir mDir{"qzrenderlog"};
    size_t mSeen = 0;
};

// A texture over a device texture, standing in for the texture kinds.
class DeviceTexture : public OC50::TTexture {
public:
    DeviceTexture(qzgpu::TexturePtr storage, uint32_t width, uint32_t height)
        : mStorage(std::move(storage)), mWidth(width), mHeight(height) {}

    uint32_t GetWidth() override { return mWidth; }
    uint32_t GetHeight() override { return mHeight; }
    bool IsSlow() override { return false; }
    bool IsRenderTarget() override { return mStorage && mStorage->IsRenderTarget(); }
    bool GetSourceRect(OC50::TTextureSourceRect*, bool*) override { return false; }
    qzgpu::TexturePtr GetDeviceTexture() override { return mStorage; }

private:
    qzgpu::TexturePtr mStorage;
    uint32_t mWidth, mHeight;
};

// Plays the platform: makes the device, the renderer, and runs the device callbacks.
class RendererFixture : public testing::Test {
protected:
    static constexpr uint32_t kWidth = 64, kHeight = 48;

    // False (with the test skipped) when the back end cannot run here.
    bool Start(const char* backend) {
        const qzgpu::Result r = qzgpu::CreateDevice(backend, nullptr, Params(), device);
        if (r == qzgpu::kErrNotAvailable) {
            skipped = true;
            return false;
        }
        EXPECT_EQ(r, qzgpu::kOk) << qzgpu::ErrorName(r);
        if (!device) return false;
        renderer = OC50::TRenderer::GetInstance();
        impl = renderer->GetImpl();
        impl->SetDevice(device.get());
        impl->SetDeviceState(OC50::TRendererImpl::kStateCreated);
        impl->SetScreenSize(kWidth, kHeight);
        impl->SetDeviceState(OC50::TRendererImpl::kStateReset);
        impl->SetDeviceState(OC50::TRendererImpl::kStateRestored);
        log.Take();
        return true;
    }

    void TearDown() override {
        if (OC50::TRenderer::PeekInstance() != nullptr) impl->SetDevice(nullptr);
        OC50::TRenderer::Destroy();
        device.reset();
    }

    static qzgpu::PresentParams Params() { return qzgpu::PresentParams{kWidth, kHeight, false, 0}; }

    // What the platform does once the device answers that it can be reset.
    void ResetLostDevice() {
        impl->SetDeviceState(OC50::TRendererImpl::kStateLost);
        ASSERT_EQ(device->Reset(Params()), qzgpu::kOk);
        impl->SetDeviceState(OC50::TRendererImpl::kStateReset);
        impl->SetDeviceState(OC50::TRendererImpl::kStateRestored);
    }

    std::shared_ptr<DeviceTexture> MakeTexture(uint32_t w, uint32_t h, uint32_t usage,
                                               qzgpu::Format format = qzgpu::Format::A8R8G8B8) {
        qzgpu::TexturePtr storage;
        EXPECT_EQ(device->CreateTexture({w, h, format, usage}, storage), qzgpu::kOk);
        return std::make_shared<DeviceTexture>(storage, w, h);
    }

    // The game area as the display-mode set-up hands it to the renderer.
    void SetGameArea(int width, int height) {
        renderer->SetOption(OC50::TString("initcache"), OC50::TString("1"));
        renderer->SetOption(OC50::TString("width"), OC50::TString(std::to_string(width).c_str()));
        renderer->SetOption(OC50::TString("height"), OC50::TString(std::to_string(height).c_str()));
    }

    int LockHolds() const { return renderer->GetData()->lock.GetLockCount(); }

    // What draw draws inside one 2D block into a w by h render target filled with the
    // background, read back.
    Image RenderToImage(uint32_t w, uint32_t h, const OC50::TColor& background, const std::function<void()>& draw) {
        Image out(w, h);
        auto target = OC50::TSurfaceTexture::Create(w, h, true, 1, true, true);
        EXPECT_TRUE(target);
        if (!target || !renderer->BeginRenderTarget(target)) return out;
        renderer->FillRect(OC50::TRect(0, 0, static_cast<int32_t>(w), static_cast<int32_t>(h)), background);
        EXPECT_TRUE(renderer->Begin2d());
        draw();
        renderer->End2d();
        renderer->EndRenderTarget();
        EXPECT_EQ(device->ReadPixels(target->GetDeviceTexture(),
                                     qzgpu::Rect{0, 0, static_cast<int32_t>(w), static_cast<int32_t>(h)},
                                     out.pixels.data(), w * 4),
                  qzgpu::kOk);
        return out;
    }

    RendererLog log;
    std::unique_ptr<qzgpu::Device> device;
    OC50::TRenderer* renderer = nullptr;
    OC50::TRendererImpl* impl = nullptr;
    bool skipped = false;
};

}  // namespace qztest

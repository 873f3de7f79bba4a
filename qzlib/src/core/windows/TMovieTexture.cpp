/*
 * Keeps a texture in step with the current movie frame and draws it scaled and centred. Draw calls
 * Upload, which checks the frame, makes a texture of its size if needed and copies the pixels only
 * when they or the storage changed. When Upload fails, the area stays black and the next Draw
 * tries again.
 */
#include "core/windows/TMovieTexture.h"

#include "core/foundation/TColor.h"
#include "core/foundation/TColor32.h"
#include "core/render/TDrawSpec.h"
#include "core/render/TRenderer.h"

#include <algorithm>
#include <cmath>

namespace OC50 {

bool TMovieTexture::Upload() {
    const int width = mFrame.width;
    const int height = mFrame.height;
    // The upload is given only width and height, so the pixel count has to match them exactly. The
    // product is taken in size_t, out of reach of int overflow.
    if (width <= 0 || height <= 0 ||
        mFrame.pixels.size() != static_cast<size_t>(width) * static_cast<size_t>(height))
        return false;
    if (!mTexture || mTexture->GetWidth() != static_cast<uint32_t>(width) ||
        mTexture->GetHeight() != static_cast<uint32_t>(height)) {
        mTexture = TSurfaceTexture::Create(static_cast<uint32_t>(width), static_cast<uint32_t>(height), false,
                                           TSurfaceTexture::kDynamicKind, false, false);
        // A new texture holds no frame yet; forgetting the old storage forces an upload even when
        // the frame is unchanged.
        mUploadedTo.reset();
        if (!mTexture) return false;
    }
    const qzgpu::TexturePtr storage = mTexture->GetDeviceTexture();
    if (!storage) {
        // Storage the reset did not bring back: the texture is made anew next time.
        mTexture.reset();
        return false;
    }
    // The weak pointer keeps no old storage alive, and once that storage is gone it locks to null,
    // which never equals the live one.
    if (!mChanged && mUploadedTo.lock() == storage) return true;
    if (!mTexture->GetData()->UploadPixels(static_cast<uint32_t>(width), static_cast<uint32_t>(height),
                                           reinterpret_cast<const TColor32*>(mFrame.pixels.data())))
        return false;
    // Noted only after success, so a failed upload is tried again.
    mUploadedTo = storage;
    mChanged = false;
    return true;
}

void TMovieTexture::Draw(const TRect& area) {
    TRenderer* renderer = TRenderer::PeekInstance();
    if (!renderer || area.GetWidth() <= 0 || area.GetHeight() <= 0) return;
    renderer->FillRect(area, TColor(0.0f, 0.0f, 0.0f, 1.0f));
    if (!Upload()) return;
    const float width = static_cast<float>(mFrame.width);
    const float height = static_cast<float>(mFrame.height);
    // The smaller ratio fits both sides: 640x480 in an area of 1920x1080 gives min(3, 2.25) =
    // 2.25, a picture 1440 wide with 240 pixels of black on the left.
    const float scale = std::min(static_cast<float>(area.GetWidth()) / width, static_cast<float>(area.GetHeight()) / height);
    // Whole pixels at the edges, so a movie of the area's size maps texel to pixel.
    const float left = std::floor((static_cast<float>(area.GetWidth()) - width * scale) * 0.5f);
    const float top = std::floor((static_cast<float>(area.GetHeight()) - height * scale) * 0.5f);
    const TVec2 centre(static_cast<float>(area.left) + left + width * scale * 0.5f,
                       static_cast<float>(area.top) + top + height * scale * 0.5f);
    if (!renderer->Begin2d()) return;
    mTexture->Draw(TDrawSpec(centre, 1.0f, scale, 0));
    renderer->End2d();
}

} // namespace OC50

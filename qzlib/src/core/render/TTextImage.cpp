#include "core/render/TTextImage.h"

#include "core/render/TBasicEffect.h"
#include "core/render/TDrawCache.h"
#include "core/render/TQzMiniVecDraw.h"
#include "core/render/TRenderer.h"
#include "core/render/TRendererData.h"
#include "core/render/TRendererImpl.h"
#include "core/render/TSurfaceTexture.h"
#include "core/render/TTextGraphic.h"
#include "core/render/TVertexSet.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace OC50 {

namespace {

void FlushBatch(TRenderer& renderer) {
    if (TRendererData* data = renderer.GetData(); data != nullptr && data->drawCache) data->drawCache->Flush();
}

}  // namespace

static_assert(TTextImage::kMaxLayers <= TQzMiniVecDraw::kMaxTargetLayers);

bool TTextImage::Key::operator==(const Key& other) const {
    return graphic == other.graphic && revision == other.revision && deviceGeneration == other.deviceGeneration &&
           std::memcmp(&scroll, &other.scroll, sizeof(float)) == 0 && scale == other.scale && alpha == other.alpha &&
           width == other.width && clipHeight == other.clipHeight && margin == other.margin &&
           fractionX == other.fractionX && fractionY == other.fractionY;
}

void TTextImage::Forget() {
    mSeenValid = false;
    mBuilt = false;
    mFailed = false;
    mLayers = 0;
    mTextureLayers = 0;
    mTexture.reset();
}

bool TTextImage::Draw(TTextGraphic& graphic, const TVec2& position, int width, int clipHeight, float scale,
                      float alpha, int margin) {
    TRenderer* renderer = TRenderer::PeekInstance();
    if (!TRendererImpl::AreDrawShortcutsOn() || renderer == nullptr || !renderer->IsIn2d() ||
        !renderer->IsDrawingToScreen()) {
        return false;
    }
    TRendererImpl* impl = renderer->GetImpl();
    // Whole pixels keep the glyphs' quarter-pixel offsets; quarters too, as long as the sums of
    // positions stay exact.
    const float quarterX = position.x * 4.0f, quarterY = position.y * 4.0f;
    if (!(std::fabs(position.x) < 65536.0f && std::fabs(position.y) < 65536.0f) ||
        quarterX != std::floor(quarterX) || quarterY != std::floor(quarterY)) {
        return false;
    }
    // Scaled text is rasterised at the scaled size and place on the screen only.
    if (impl->IsViewportScaleOn() && (impl->GetViewportScaleFactor() != 1.0f ||
                                      position.x != std::floor(position.x) || position.y != std::floor(position.y))) {
        return false;
    }
    // Rotated text may reach past its box, where only the screen's clip rectangle cuts it.
    if (graphic.GetRotationSin() != 0.0f || graphic.GetRotationCos() != 1.0f) return false;
    if (margin < 0 || margin > 256 || width <= 0 || clipHeight <= 0 || !(scale > 0.0f) || width > 2048 ||
        clipHeight > 2048) {
        return false;
    }

    Key key;
    key.graphic = &graphic;
    key.revision = graphic.GetRevision();
    key.deviceGeneration = impl->GetDeviceGeneration();
    key.scroll = graphic.m_scroll;
    key.scale = scale;
    key.alpha = alpha;
    key.width = width;
    key.clipHeight = clipHeight;
    key.margin = margin;
    key.fractionX = position.x - std::floor(position.x);
    key.fractionY = position.y - std::floor(position.y);
    // Text that changed since the last frame may change again: it is drawn the plain way until it
    // has stayed the same for a frame.
    if (!mSeenValid || !(key == mSeen)) {
        mSeen = key;
        mSeenValid = true;
        mBuilt = false;
        mFailed = false;
        return false;
    }
    if (mFailed) return false;
    if (!mBuilt) {
        if (!Build(graphic)) {
            mFailed = true;
            mTexture.reset();
            return false;
        }
        mBuilt = true;
    }
    if (mLayers == 0) return true;  // nothing visible

    auto* effect = dynamic_cast<TBasicEffect*>(renderer->Get2dEffect().get());
    if (effect == nullptr) return false;
    // Texels sit on pixel centres; point sampling keeps them exact.
    FlushBatch(*renderer);
    const int32_t filter = effect->GetFilter();
    effect->SetFilter(0);
    effect->SetTexture(mTexture);
    const float w = static_cast<float>(width + 2 * margin), h = static_cast<float>(clipHeight + 2 * margin);
    const float textureHeight = h * static_cast<float>(mTextureLayers);
    // In the 2D block pixel x spans x to x + 1, as the fills' quads do. Each layer's quad covers
    // only the pixels it holds.
    const float left = std::floor(position.x) - static_cast<float>(margin);
    const float top = std::floor(position.y) - static_cast<float>(margin);
    for (int layer = 0; layer < mLayers; ++layer) {
        const TRect& a = mAreas[static_cast<size_t>(layer)];
        if (a.left >= a.right || a.top >= a.bottom) continue;
        const float l = static_cast<float>(a.left), r = static_cast<float>(a.right);
        const float t = static_cast<float>(a.top), b = static_cast<float>(a.bottom);
        const TVec2 corners[4] = {TVec2(left + l, top + t), TVec2(left + r, top + t), TVec2(left + r, top + b),
                                  TVec2(left + l, top + b)};
        const float row = h * static_cast<float>(layer);
        const TVec2 texRect[2] = {TVec2(l / w, (row + t) / textureHeight), TVec2(r / w, (row + b) / textureHeight)};
        TColorVertex quad[4];
        BuildQuad(quad, corners, texRect, 1.0f, TColor(1, 1, 1, 1));
        DrawVertices(*renderer, kTriangleFan, TVertexSet(quad, 4));
    }
    FlushBatch(*renderer);
    effect->SetFilter(filter);
    // As the glyph drawer leaves it.
    effect->SetTexture(nullptr);
    return true;
}

// Most text needs two layers (edges of neighbouring glyphs meet on a pixel); outlines may need
// more. The texture holds only as many as the first try that fits.
bool TTextImage::Build(TTextGraphic& graphic) {
    for (const int layers : {2, kMaxLayers}) {
        bool overflow = false;
        if (!BuildLayers(graphic, layers, overflow)) return false;
        if (!overflow) return true;
    }
    return false;
}

bool TTextImage::BuildLayers(TTextGraphic& graphic, int layers, bool& overflow) {
    const uint32_t w = static_cast<uint32_t>(mSeen.width + 2 * mSeen.margin);
    const uint32_t h = static_cast<uint32_t>(mSeen.clipHeight + 2 * mSeen.margin);
    const uint32_t height = h * static_cast<uint32_t>(layers);
    // A texture of its own for each device generation: what the last one held is gone.
    if (!mTexture || mTexture->GetWidth() != w || mTexture->GetHeight() != height ||
        mTextureGeneration != mSeen.deviceGeneration) {
        mTexture = TSurfaceTexture::Create(w, height, true, TSurfaceTexture::kPlain, true, true);
        mTextureGeneration = mSeen.deviceGeneration;
    }
    if (!mTexture || mTexture->GetWidth() != w || mTexture->GetHeight() != height) return false;
    void* bits = nullptr;
    int pitch = 0;
    if (!mTexture->Lock(&bits, &pitch, 0)) return false;
    if (bits == nullptr || pitch < static_cast<int>(w)) {
        mTexture->Unlock();
        return false;
    }
    for (uint32_t y = 0; y < height; ++y)
        std::memset(static_cast<uint32_t*>(bits) + static_cast<size_t>(y) * static_cast<size_t>(pitch), 0, w * 4);
    mTexture->Unlock();

    TQzMiniVecDraw* drawer = TQzMiniVecDraw::GetInstance();
    // With a margin nothing is cut to a box on the screen: a segment past the texture's edge
    // means the text does not fit.
    drawer->SetTargetLayers(static_cast<int>(h), layers, mSeen.margin > 0);
    const float margin = static_cast<float>(mSeen.margin);
    graphic.Draw(TVec2(margin + mSeen.fractionX, margin + mSeen.fractionY), mSeen.clipHeight, mSeen.scale,
                 mSeen.alpha, mTexture);
    overflow = drawer->DidLayersOverflow();
    mLayers = std::min(drawer->GetLayersUsed(), kMaxLayers);
    for (int layer = 0; layer < kMaxLayers; ++layer) mAreas[static_cast<size_t>(layer)] = drawer->GetLayerArea(layer);
    mTextureLayers = layers;
    drawer->SetTargetLayers(0, 0, false);
    return true;
}

}  // namespace OC50

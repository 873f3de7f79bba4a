/*
 * Shows one texture in a window. Init turns the description into an asset name, fetches the
 * texture and passes it to SetTexture, which stores it and sizes the window; Draw then paints it
 * with the stored scale, colour, flags and turn. SetTexture and SetRotated both size through
 * FitToTexture, so texture and turn may be set in either order. A changed look also invalidates
 * the window manager.
 */
#include "core/windows/TImage.h"

#include "core/foundation/TAsset.h"
#include "core/render/TDrawSpec.h"
#include "core/render/TRenderer.h"
#include "core/render/TTexture.h"
#include "core/shell/TPlatform.h"
#include "core/shell/TPlatformData.h"
#include "core/windows/TWindowManager.h"
#include "core/windows/TWindowStyle.h"

#include <cmath>
#include <numbers>

namespace OC50 {

namespace {

// Pixels times the scale, half rounded up; a NaN or negative product is no size, a huge one
// saturates.
int ScaledExtent(uint32_t pixels, float scale) {
    // For example, 101 pixels at scale 0.5 make 50.5, which becomes 51.
    const double value = std::floor(static_cast<double>(pixels) * scale + 0.5);
    if (!(value > 0)) return 0;
    // The limit is tested before the cast, since converting a double beyond the int range is
    // undefined.
    return value >= 2147483647.0 ? 2147483647 : static_cast<int>(value);
}

} // namespace

TWindow* TImage::Create() {
    return new TImage(true);
}

TClassId TImage::ClassId() {
    // The address of Create serves as the class id: it is unique to the class and needs no
    // registry.
    return reinterpret_cast<TClassId>(&TImage::Create);
}

TImage::TImage(bool flag4) {
    SetConstructionFlags(kOpaque | (flag4 ? 0x4u : 0u));
}

const char* TImage::GetClassName() const {
    return "TImage";
}

bool TImage::IsKindOf(TClassId id) const {
    return id == ClassId() || TWindow::IsKindOf(id);
}

bool TImage::IsA(TClassId id) const {
    return IsKindOf(id);
}

float TImage::AutoScale(uint32_t width, uint32_t height, uint32_t displayWidth, uint32_t displayHeight) {
    const float sx = width == 0 ? 1.0f : static_cast<float>(displayWidth) / static_cast<float>(width);
    const float sy = height == 0 ? 1.0f : static_cast<float>(displayHeight) / static_cast<float>(height);
    // The height decides only when it enlarges: 800x600 on 1024x768 gives 768 / 600 = 1.28. On
    // 1280x600 the height's ratio is exactly 1, so the width's 1.6 is used.
    return sy > 1.0f ? sy : sx;
}

void TImage::Init(TWindowStyle& style) {
    const TString image = style.GetString("image", "");
    const TString mask = style.GetString("mask", "");
    float scale = static_cast<float>(style.GetFloat("scale", 1.0));
    const bool alpha = style.GetBool("alpha", false);
    const bool mipmap = style.GetBool("mipmap", false);
    const bool hflip = style.GetBool("hflip", false);
    const bool vflip = style.GetBool("vflip", false);
    const bool rotate = style.GetBool("rotate", false);

    uint32_t drawFlags = 0;
    if (hflip) drawFlags |= kFlipHorizontal;
    if (vflip) drawFlags |= kFlipVertical;
    // Both flips together combine to 0x13, the same value as kFlipBoth.
    if (drawFlags) SetDrawFlags(drawFlags);
    // A new image has no texture yet, so this only records the turn; SetTexture below applies it
    // to the size.
    if (rotate) SetRotated(true);

    // The helpers merge with options the name already carries.
    TString name = image;
    if (alpha) {
        name = AddAssetOptions(name, "alpha");
        // Asking for alpha makes the window see-through without looking at the texture.
        ClearFlags(kOpaque);
    }
    if (mipmap) name = AddAssetOptions(name, "mipmap");

    std::shared_ptr<TTexture> texture;
    if (image.IsNotEmpty() && mask.IsNotEmpty()) {
        // The options are already part of the name here, so they apply with and without a mask. A
        // mask without an image loads nothing.
        texture = TTexture::Get(name, mask);
    } else if (image.IsNotEmpty()) {
        texture = TTexture::Get(name);
        if (texture && texture->HasAlpha()) ClearFlags(kOpaque);
    }

    // A scale other than 1 in the description takes precedence over "autoscale".
    if (texture && scale == 1.0f && style.GetBool("autoscale", false)) {
        const TPlatform* platform = TPlatform::GetInstance();
        const TPlatformData* data = platform ? platform->GetData() : nullptr;
        if (data)
            scale = AutoScale(texture->GetWidth(), texture->GetHeight(), data->m_gameWidth, data->m_gameHeight);
    }
    SetTexture(texture, scale);
    // The description's own size wins over the texture's: placement fills in a side only while
    // it is still 0.
    const bool describedWidth = !std::isnan(style.GetFloat("w", std::nan(""))),
               describedHeight = !std::isnan(style.GetFloat("h", std::nan("")));
    // NaN as the default tells a missing size from a given 0. With only "w" described, the width
    // is reset to 0 for placement to fill in and the texture's height stays.
    if (describedWidth || describedHeight)
        SetSize(describedWidth ? 0 : GetWidth(), describedHeight ? 0 : GetHeight());
    // The base class comes last, so its placement sees the sizes settled above.
    TWindow::Init(style);
}

void TImage::Draw() {
    TRenderer* renderer = TRenderer::PeekInstance();
    if (!mTexture || !renderer || !renderer->IsDrawing()) return;
    // Remembers whether this call opened 2D mode, so that End2d closes only what was opened here
    // and a caller's own 2D pass goes on. If Begin2d fails, the next test leaves without drawing.
    const bool entered = !renderer->IsIn2d() && renderer->Begin2d();
    if (!renderer->IsIn2d()) return;
    TDrawSpec drawState(TVec2(0.0f, 0.0f), mAlpha, mScale, 0);
    drawState.color = mColor;
    drawState.flags |= mDrawFlags | TDrawSpec::kDrawPivotOffset;
    if (mRotated) {
        // The image's bottom-left corner goes to the window's top-left, so the turned image
        // fills the turned window.
        drawState.offset = TVec2(0.0f, static_cast<float>(mTexture->GetHeight()));
        drawState.matrix.Rotate(std::numbers::pi_v<float> / 2.0f);
    }
    mTexture->Draw(drawState);
    if (entered) renderer->End2d();
}

void TImage::SetColor(const TColor& color) {
    if (color == mColor) return;
    // A later opaque colour does not bring kOpaque back; once cleared here it stays cleared.
    mColor = color;
    // See-through now: what lies below shows.
    if (color.a < 1.0f) ClearFlags(kOpaque);
    TWindowManager::InvalidateInstance();
}

void TImage::SetDrawFlags(uint32_t flags) {
    mDrawFlags = flags;
    TWindowManager::InvalidateInstance();
}

void TImage::SetTexture(std::shared_ptr<TTexture> texture, float scale) {
    mTexture = std::move(texture);
    mScale = scale;
    FitToTexture();
    TWindowManager::InvalidateInstance();
}

void TImage::SetRotated(bool rotated) {
    if (rotated == mRotated) return;
    mRotated = rotated;
    FitToTexture();
    TWindowManager::InvalidateInstance();
}

void TImage::FitToTexture() {
    // Without a texture the window keeps the size it has.
    if (!mTexture) return;
    const int width = ScaledExtent(mTexture->GetWidth(), mScale);
    const int height = ScaledExtent(mTexture->GetHeight(), mScale);
    // A 200x100 texture at scale 0.5 makes a 100x50 window, or 50x100 when turned.
    if (mRotated)
        SetSize(height, width);
    else
        SetSize(width, height);
}

} // namespace OC50

/*
 * Stands in for a rectangle of a surface texture by forwarding drawing and state queries to that
 * source. Create checks the source, stores the rectangle both in pixels and as fractions of the
 * surface, and registers the result with the asset manager when there is one. Draw then turns the
 * caller's rectangle from image space into stored space, while GetWidth and GetHeight answer in
 * image space, with the sides swapped when the image is stored turned.
 */
#include "core/render/TProxyTexture.h"

#include "core/foundation/TAssetManager.h"
#include "core/render/TSurfaceTexture.h"

#include <string>
#include <utility>

namespace OC50 {

TClassId TProxyTexture::ClassId() { return reinterpret_cast<TClassId>(&TProxyTexture::ClassId); }
const char* TProxyTexture::GetClassName() const { return "TProxyTexture"; }
bool TProxyTexture::IsKindOf(TClassId id) const { return id == ClassId() || TTexture::IsKindOf(id); }
bool TProxyTexture::IsA(TClassId id) const { return IsKindOf(id); }

std::shared_ptr<TProxyTexture> TProxyTexture::Create(const TString& name, const TRect& rect,
                                                     const TTexturePtr& source, bool rotated) {
    std::shared_ptr<TSurfaceTexture> surface = TSurfaceTexture::Cast(source.get());
    if (!surface) return {};
    uint32_t sw = 0, sh = 0;
    surface->GetSurfaceSize(&sw, &sh);
    // A failed source has no storage to stand for.
    if (sw == 0 || sh == 0) return {};

    auto proxy = std::make_shared<TProxyTexture>();
    const std::string text = name.CStr();
    const size_t mark = text.find('?');
    // The option counts only after the first '?', so a norotate in the name before it has no
    // effect.
    proxy->mNoRotate = mark != std::string::npos && text.find("norotate", mark) != std::string::npos;
    proxy->mSource = source;
    proxy->mRect = rect;
    // Dividing by the surface size needs the zero check above. On a surface 256 wide, a left of 64
    // gives a uOffset of 0.25.
    proxy->mNormalised.uOffset = static_cast<float>(rect.left) / static_cast<float>(sw);
    proxy->mNormalised.vOffset = static_cast<float>(rect.top) / static_cast<float>(sh);
    proxy->mNormalised.uExtent = static_cast<float>(rect.GetWidth()) / static_cast<float>(sw);
    proxy->mNormalised.vExtent = static_cast<float>(rect.GetHeight()) / static_cast<float>(sh);
    proxy->mRotated = rotated;
    // Also under the short names, so that the file name finds the proxy instead of the file.
    if (TAssetManager* manager = TAssetManager::GetInstance()) manager->RegisterAsset(name, proxy, true);
    proxy->SetName(name);
    proxy->SetLoadState(kLoaded);
    return proxy;
}

std::shared_ptr<TProxyTexture> TProxyTexture::Cast(TTexture* texture) {
    if (texture == nullptr || !texture->IsKindOf(ClassId())) return {};
    return std::static_pointer_cast<TProxyTexture>(texture->shared_from_this());
}

void TProxyTexture::Draw(const TDrawSpec& drawSpec) {
    if (!mSource) return;
    TDrawSpec copy = drawSpec;
    if (copy.flags & TDrawSpec::kDrawSourceRect) {
        if (mRotated) {
            // Stored turned counter-clockwise: the image's columns run up the stored rows, so
            // its x counts back from the stored rectangle's bottom.
            const TRect r = copy.sourceRect;
            // The stored height is the image's width. With 50 here, an image rectangle of left 0,
            // top 0, right 10, bottom 20 becomes left 0, top 40, right 20, bottom 50, before the
            // shift to the proxy's place in the surface.
            const int32_t w = mRect.GetHeight();
            copy.sourceRect = TRect(r.top, w - r.right, r.bottom, w - r.left);
        }
        copy.sourceRect.left += mRect.left;
        copy.sourceRect.right += mRect.left;
        copy.sourceRect.top += mRect.top;
        copy.sourceRect.bottom += mRect.top;
    } else {
        copy.sourceRect = mRect;
    }
    // Set even when the caller gave no rectangle, because copy.sourceRect now holds one in the
    // source's pixels.
    copy.flags |= TDrawSpec::kDrawSourceRect;
    if (mRotated) copy.flags |= TDrawSpec::kDrawSourceRotated;
    mSource->Draw(copy);
}

uint32_t TProxyTexture::GetWidth() {
    return static_cast<uint32_t>(mRotated ? mRect.GetHeight() : mRect.GetWidth());
}

uint32_t TProxyTexture::GetHeight() {
    return static_cast<uint32_t>(mRotated ? mRect.GetWidth() : mRect.GetHeight());
}

bool TProxyTexture::IsSlow() { return mSource && mSource->IsSlow(); }
bool TProxyTexture::IsRenderTarget() { return mSource && mSource->IsRenderTarget(); }
bool TProxyTexture::HasAlpha() { return mSource && mSource->HasAlpha(); }

void TProxyTexture::GetDrawQuad(const TDrawSpec& drawSpec, TVec2 corners[4], TVec2 texCoords[2]) {
    if (!mRotated) {
        TTexture::GetDrawQuad(drawSpec, corners, texCoords);
        return;
    }
    TDrawSpec copy = drawSpec;
    // The base class learns of the turn through this flag, set on a copy because the caller's spec
    // is const.
    copy.flags |= TDrawSpec::kDrawSourceRotated;
    TTexture::GetDrawQuad(copy, corners, texCoords);
}

bool TProxyTexture::GetSourceRect(TTextureSourceRect* out, bool* rotated) {
    if (out != nullptr) *out = mNormalised;
    if (rotated != nullptr) *rotated = mRotated;
    return true;
}

}  // namespace OC50

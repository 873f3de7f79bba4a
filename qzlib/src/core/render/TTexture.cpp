/*
 * Turns a draw specification into the four corners and two texture coordinates of a quad, and
 * turns names into textures. DrawSprite packs its arguments into a TDrawSpec and passes it to the
 * virtual Draw, while GetDrawQuad does the geometry without drawing. Lookup by a single name asks
 * the asset manager first and falls back to TSurfaceTexture; the mask and blank variants go
 * straight to TSurfaceTexture. The flip mode is one process-wide switch that GetDrawQuad reads on
 * each call.
 */
#include "core/render/TTexture.h"

#include "core/foundation/TAssetManager.h"
#include "core/render/TRenderer.h"
#include "core/render/TSurfaceTexture.h"
#include "core/shell/TSettings.h"

#include <atomic>
#include <utility>

namespace OC50 {

namespace {
std::atomic<bool> gNoFlipCenter{false};

// A failed load leaves a size of 0: its coordinates become 0, not NaN.
float Fraction(float value, uint32_t size) { return size == 0 ? 0.0f : value / static_cast<float>(size); }
}  // namespace

// The address of this very function serves as the id, so it is unique to the class without any
// registry.
TClassId TTexture::ClassId() { return reinterpret_cast<TClassId>(&TTexture::ClassId); }

const char* TTexture::GetClassName() const { return "TTexture"; }

bool TTexture::IsKindOf(TClassId id) const { return id == ClassId() || TAsset::IsKindOf(id); }

bool TTexture::IsA(TClassId id) const { return IsKindOf(id); }

void TTexture::SetNoFlipCenter() { gNoFlipCenter.store(true); }

bool TTexture::IsNoFlipCenter() { return gNoFlipCenter.load(); }

void TTexture::DrawSprite(float x, float y, float alpha, float scale, float angle, uint32_t flags) {
    TRenderer* renderer = TRenderer::PeekInstance();
    if (renderer == nullptr || !renderer->IsIn2d()) return;
    TDrawSpec drawSpec(TVec2(x, y), alpha, scale, flags);
    // With this setting on, blend mode 0 replaces whatever the TDrawSpec constructor chose.
    if (GetSettingBool(TString("fixdrawsprite"))) drawSpec.blendMode = 0;
    drawSpec.matrix.Rotate(angle);
    Draw(drawSpec);
}

// The corners are laid out around the origin, which is the anchor the matrix then moves and turns.
// Without a pivot offset the anchor is the centre: a 40x20 image spans (-20,-10) to (20,10).
void TTexture::GetDrawQuad(const TDrawSpec& drawSpec, TVec2 corners[4], TVec2 texCoords[2]) {
    float l = 0, t = 0, r, b, w, h;
    bool turned = false;
    if (drawSpec.flags & TDrawSpec::kDrawSourceRect) {
        l = static_cast<float>(drawSpec.sourceRect.left);
        t = static_cast<float>(drawSpec.sourceRect.top);
        r = static_cast<float>(drawSpec.sourceRect.right);
        b = static_cast<float>(drawSpec.sourceRect.bottom);
        turned = (drawSpec.flags & TDrawSpec::kDrawSourceRotated) != 0;
        // A turned region has its sides swapped in storage: 20 wide and 40 high there is drawn 40
        // wide and 20 high.
        w = turned ? b - t : r - l;
        h = turned ? r - l : b - t;
    } else {
        r = w = static_cast<float>(GetWidth());
        b = h = static_cast<float>(GetHeight());
    }
    const TVec2 o = (drawSpec.flags & TDrawSpec::kDrawPivotOffset) ? TVec2(-drawSpec.offset.x, -drawSpec.offset.y)
                                                              : TVec2(-0.5f * w, -0.5f * h);
    // Corner 0 takes the region's left top texture coordinate, and in a turned region that spot
    // holds the image's top right pixel. The corner order therefore starts at the top right.
    if (turned) {
        corners[0] = TVec2(o.x + w, o.y);
        corners[1] = TVec2(o.x + w, o.y + h);
        corners[2] = TVec2(o.x, o.y + h);
        corners[3] = o;
    } else {
        corners[0] = o;
        corners[1] = TVec2(o.x + w, o.y);
        corners[2] = TVec2(o.x + w, o.y + h);
        corners[3] = TVec2(o.x, o.y + h);
    }
    // Swapping opposite corners keeps the box where it is; negating mirrors it about the anchor.
    // The two differ when the box is off centre: one spanning y 0 to 20 stays there in place, but
    // moves to 0 to -20 when mirrored.
    const bool inPlace = (drawSpec.flags & TDrawSpec::kDrawFlipInBox) != 0 || IsNoFlipCenter();
    if (drawSpec.flags & TDrawSpec::kDrawFlipVertical) {
        if (inPlace) {
            std::swap(corners[0].y, corners[2].y);
            std::swap(corners[1].y, corners[3].y);
        } else {
            for (int i = 0; i < 4; ++i) corners[i].y = -corners[i].y;
        }
    }
    if (drawSpec.flags & TDrawSpec::kDrawFlipHorizontal) {
        if (inPlace) {
            std::swap(corners[0].x, corners[2].x);
            std::swap(corners[1].x, corners[3].x);
        } else {
            for (int i = 0; i < 4; ++i) corners[i].x = -corners[i].x;
        }
    }
    // The matrix comes last, so flips act along the image's own axes and not the turned ones.
    for (int i = 0; i < 4; ++i) corners[i] = corners[i] * drawSpec.matrix;
    if (texCoords != nullptr) {
        // The divisor is the size of the whole texture even when a source rectangle is drawn.
        // Flips leave these coordinates alone, as the corners already carry them.
        const uint32_t texW = GetWidth();
        const uint32_t texH = GetHeight();
        texCoords[0] = TVec2(Fraction(l, texW), Fraction(t, texH));
        texCoords[1] = TVec2(Fraction(r, texW), Fraction(b, texH));
    }
}

TTexturePtr TTexture::Cast(const std::shared_ptr<TAsset>& asset) {
    // The kind check is what makes the unchecked static cast below valid.
    if (!asset || !asset->IsKindOf(ClassId())) return {};
    return std::static_pointer_cast<TTexture>(asset);
}

TTexturePtr TTexture::Find(const TString& name) {
    TAssetManager* manager = TAssetManager::GetInstance();
    return manager != nullptr ? Cast(manager->FindAsset(name)) : TTexturePtr();
}

TTexturePtr TTexture::Get(const TString& name) {
    // A name held by an asset that is no texture counts as not found here, so loading is still
    // tried.
    if (TTexturePtr found = Find(name)) return found;
    return TSurfaceTexture::Load(name, false);
}

TTexturePtr TTexture::Get(const TString& name, const TString& mask) { return TSurfaceTexture::Load(name, mask, false); }

TTexturePtr TTexture::Create(uint32_t width, uint32_t height, bool alpha, int kind) {
    return TSurfaceTexture::Create(width, height, alpha, kind, false, true);
}

void RegisterTextureFactory(TAssetManager& manager) {
    manager.SetFactory(TAssetKind::Texture, [](const TString& name) -> std::shared_ptr<TAsset> {
        return TTexture::Get(name);
    });
}

}  // namespace OC50

#include "core/windows/TImage.h"

#include "core/render/TTexture.h"
#include "core/windows/TWindowManager.h"

#include <cmath>

namespace OC50 {

TWindow* TImage::Create() {
    return new TImage(true);
}

TClassId TImage::ClassId() {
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

void TImage::SetFlipFlags(int flags) {
    mFlipFlags = flags;
    if (TWindowManager* manager = TWindowManager::Instance()) manager->Invalidate();
}

void TImage::SetTexture(std::shared_ptr<TTexture> texture, float scale) {
    mTexture = std::move(texture);
    mScale = scale;
    FitToTexture();
    if (TWindowManager* manager = TWindowManager::Instance()) manager->Invalidate();
}

void TImage::SetRotate(bool rotate) {
    mRotate = rotate;
    FitToTexture();
    if (TWindowManager* manager = TWindowManager::Instance()) manager->Invalidate();
}

namespace {
int ScaledExtent(uint32_t pixels, float scale) {
    const double value = std::round(static_cast<double>(pixels) * scale);
    if (!(value > 0)) return 0;
    return value >= 2147483647.0 ? 2147483647 : static_cast<int>(value);
}
} // namespace

void TImage::FitToTexture() {
    if (!mTexture) return;
    const int width = ScaledExtent(mTexture->GetWidth(), mScale);
    const int height = ScaledExtent(mTexture->GetHeight(), mScale);
    if (mRotate)
        SetSize(height, width);
    else
        SetSize(width, height);
}

} // namespace OC50

#include "core/windows/TImage.h"

#include "core/windows/TWindowManager.h"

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

} // namespace OC50

#include "core/windows/TText.h"

#include "core/windows/TWindowManager.h"

namespace OC50 {

TWindow* TText::Create() {
    return new TText(false);
}

TClassId TText::ClassId() {
    return reinterpret_cast<TClassId>(&TText::Create);
}

TText::TText(bool flag4) {
    if (flag4) SetConstructionFlags(0x4);
}

const char* TText::GetClassName() const {
    return "TText";
}

bool TText::IsKindOf(TClassId id) const {
    return id == ClassId() || TWindow::IsKindOf(id);
}

bool TText::IsA(TClassId id) const {
    return IsKindOf(id);
}

void TText::SetText(TString text) {
    mText = std::move(text);
    if (TWindowManager* manager = TWindowManager::Instance()) manager->Invalidate();
}

TString TText::GetText() {
    return mText;
}

} // namespace OC50

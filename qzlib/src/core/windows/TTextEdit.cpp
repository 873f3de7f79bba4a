#include "core/windows/TTextEdit.h"

namespace OC50 {

TWindow* TTextEdit::Create() {
    return new TTextEdit();
}

TClassId TTextEdit::ClassId() {
    return reinterpret_cast<TClassId>(&TTextEdit::Create);
}

TTextEdit::TTextEdit() : TText(false) {
    SetConstructionFlags(kFocusable);
}

const char* TTextEdit::GetClassName() const {
    return "TTextEdit";
}

bool TTextEdit::IsKindOf(TClassId id) const {
    return id == ClassId() || TText::IsKindOf(id);
}

bool TTextEdit::IsA(TClassId id) const {
    return IsKindOf(id);
}

} // namespace OC50

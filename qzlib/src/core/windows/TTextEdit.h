#pragma once

#include "core/windows/TText.h"

namespace OC50 {

// An editable text field; it can take the focus.
class TTextEdit : public TText {
public:
    static TWindow* Create();
    static TClassId ClassId();

    TTextEdit();

    const char* GetClassName() const override;
    bool IsKindOf(TClassId id) const override;
    bool IsA(TClassId id) const override;
};

} // namespace OC50

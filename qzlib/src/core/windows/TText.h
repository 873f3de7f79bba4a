#pragma once

#include "core/windows/TWindow.h"

namespace OC50 {

// A window that shows a text.
class TText : public TWindow {
public:
    static TWindow* Create();
    static TClassId ClassId();

    // The flag 0x4 when asked for.
    explicit TText(bool flag4 = false);

    const char* GetClassName() const override;
    bool IsKindOf(TClassId id) const override;
    bool IsA(TClassId id) const override;

    virtual void SetText(TString text);
    virtual TString GetText();

private:
    TString mText;
};

} // namespace OC50

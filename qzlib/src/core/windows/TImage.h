#pragma once

#include "core/windows/TWindow.h"

namespace OC50 {

// A window that shows an image.
class TImage : public TWindow {
public:
    static constexpr int kFlipHorizontal = 0x11;
    static constexpr int kFlipVertical = 0x12;
    static constexpr int kFlipBoth = 0x13;

    static TWindow* Create();
    static TClassId ClassId();

    // Always opaque; the flag 0x4 when asked for.
    explicit TImage(bool flag4);

    const char* GetClassName() const override;
    bool IsKindOf(TClassId id) const override;
    bool IsA(TClassId id) const override;

    void SetFlipFlags(int flags);
    int GetFlipFlags() const { return mFlipFlags; }

private:
    int mFlipFlags = 0;
};

} // namespace OC50

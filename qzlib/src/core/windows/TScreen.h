#pragma once

#include "core/foundation/TColor.h"
#include "core/windows/TModalWindow.h"

namespace OC50 {

// The root modal window, "_screen_": the bottom of the modal stack, as large as the display.
class TScreen : public TModalWindow {
public:
    static TClassId ClassId();

    TScreen();

    const char* GetClassName() const override;
    bool IsKindOf(TClassId id) const override;
    bool IsA(TClassId id) const override;
    // Clears the current viewport before anything else of the frame is drawn.
    void Draw() override;

    TColor GetClearColor() const { return mClearColor; }

private:
    TColor mClearColor{0.0f, 0.0f, 0.0f, 0.0f};
};

} // namespace OC50

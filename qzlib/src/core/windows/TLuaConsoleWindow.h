#pragma once

#include "core/foundation/TString.h"
#include "core/windows/TModalWindow.h"

namespace OC50 {

// The developer console's panel: a half-transparent black rectangle over the screen with the
// console text on it; its input line is a child window drawn by the tree after it.
class TLuaConsoleWindow : public TModalWindow {
public:
    // The text is kept to this many bytes, the oldest lines dropped first.
    static constexpr int kMaxTextBytes = 64 * 1024;

    TLuaConsoleWindow(int width, int height);

    void Draw() override;

    // What the console's text graphic shows.
    void SetText(const TString& text);
    const TString& GetText() const { return mText; }

private:
    TString mText;
    int mWidth;
    int mHeight;
};

} // namespace OC50

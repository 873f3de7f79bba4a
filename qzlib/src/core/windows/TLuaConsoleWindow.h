#pragma once

#include "core/foundation/TString.h"
#include "core/windows/TModalWindow.h"

#include <memory>

namespace OC50 {

class TTextGraphic;

// The developer console's panel: a half-transparent black rectangle over the screen with the
// console text on it, the last lines in view; its input line is a child window drawn by the tree
// after it.
class TLuaConsoleWindow : public TModalWindow {
public:
    // The text is kept to this many bytes, the oldest lines dropped first.
    static constexpr int kMaxTextBytes = 64 * 1024;
    // The input line's band along the bottom edge, which the text stays above.
    static constexpr int kInputLineHeight = 20;
    static constexpr int kFontSize = 18;

    TLuaConsoleWindow(int width, int height);
    ~TLuaConsoleWindow() override;

    void Draw() override;

    // What the console's text graphic shows: the text as it is, never read as mark-up.
    void SetText(const TString& text);
    const TString& GetText() const { return mText; }
    // The graphic as the last draw laid it out (tests read it).
    const TTextGraphic* GetTextGraphic() const { return mGraphic.get(); }

private:
    TString mText;
    // Laid out again when drawn after a change: scripts may print many lines within one frame.
    bool mTextChanged = true;
    std::unique_ptr<TTextGraphic> mGraphic;
    int mWidth;
    int mHeight;
};

} // namespace OC50

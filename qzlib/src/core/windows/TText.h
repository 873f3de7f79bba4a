#pragma once

#include "core/foundation/TColor.h"
#include "core/render/TTextImage.h"
#include "core/windows/TWindow.h"

#include <cstdint>
#include <memory>

namespace OC50 {

class TTextGraphic;

// A window that shows a text: a label, a paragraph with mark-up, or a button's caption. Links
// of the mark-up press the button of the same dialog that the link's id names.
class TText : public TWindow {
public:
    static TWindow* Create();
    static TClassId ClassId();

    // The flag 0x4 when asked for.
    explicit TText(bool flag4 = false);
    ~TText() override;

    const char* GetClassName() const override;
    bool IsKindOf(TClassId id) const override;
    bool IsA(TClassId id) const override;
    // "label", "font", "flags"/"defflags", "padding", "rotation" and its origin keys.
    void Init(TWindowStyle& style) override;
    void Draw() override;
    // 0 shows the text from its first line, 1 its end; the second argument is not used.
    void SetScroll(float position, float second) override;
    bool OnMouseDown(const TPoint& point) override;
    bool OnMouseUp(const TPoint& point) override;
    bool OnMouseMove(const TPoint& point) override;
    bool OnMouseLeave() override;

    virtual void SetText(TString text);
    virtual TString GetText();

    void SetColor(const TColor& color);
    // The opacity the text draws with, 0 to 1.
    void SetAlpha(float alpha);
    float GetAlpha() const { return mAlpha; }
    // False for a zero side; otherwise the window takes the size and shows the label.
    bool CreateText(const TString& label, int width, int height, uint32_t flags, const TString& font, int size,
                    const TColor& color);
    void SetRotation(float degrees, int x, int y);

    // Null until Init or CreateText made it, and for good for a window without a size.
    TTextGraphic* GetTextGraphic() const { return mGraphic.get(); }
    const TString& GetPressedLink() const { return mLinkCommand; }

    // The text shown for a label: translated through the string table while the window
    // script's label flag is on, except labels beginning "#" and labels of digits and points.
    static TString TranslateLabel(const TString& label);

protected:
    // The text graphic's SetText with a redraw, only when the text changed.
    void ShowText(const TString& text);

private:
    std::unique_ptr<TTextGraphic> mGraphic;
    // The text's pixels while it stays the same.
    TTextImage mImage;
    float mScale = 1.0f;
    float mAlpha = 1.0f;
    float mScrollOffset = 0.5f;
    TString mLinkCommand;
};

} // namespace OC50

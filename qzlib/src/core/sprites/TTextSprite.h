#pragma once
// A sprite that shows a laid-out text in a box of fixed size, at the sprite's place, turned and
// scaled as the combined draw state says. It draws and orders its children like any sprite; its
// bounds and hit test know only its texture and children, never the text.
#include "core/foundation/TColor.h"
#include "core/foundation/TString.h"
#include "core/render/TTextImage.h"
#include "core/foundation/TVec2.h"
#include "core/sprites/TSprite.h"

#include <cstdint>
#include <memory>

namespace OC50 {

class TTextGraphic;
class TTextSprite;
using TTextSpritePtr = std::shared_ptr<TTextSprite>;

class TTextSprite : public TSprite {
public:
    // Alignment bits; the text graphic gets the same ones.
    enum : uint32_t {
        kAlignCenter = 0x1,
        kAlignRight = 0x2,
        kAlignVCenter = 0x4,
        kAlignBottom = 0x8,
    };

    // An empty text in black at size 10 in a width x height box.
    TTextSprite(uint32_t width, uint32_t height, int32_t layer);
    ~TTextSprite() override;

    // Colour and size always set; alignment only when not 0, the font only when named.
    static TTextSpritePtr Create(uint32_t width, uint32_t height, uint32_t alignment, const TString& font,
                                 int32_t size, const TColor& color, int32_t layer);
    static TClassId ClassId();

    const char* GetClassName() const override;
    bool IsKindOf(TClassId id) const override;
    bool IsA(TClassId id) const override;

    void Draw(const TDrawSpec& parent, int32_t depth) override;
    TRect GetBounds(const TDrawSpec& parent, int32_t depth) override;
    // Inside the bounds, hidden or not, whatever the threshold.
    bool HitTest(const TPoint& point, const TDrawSpec& parent, int32_t alphaThreshold, int32_t depth) override;

    // Handed on to the text graphic, which lays the text out again when it needs to.
    void SetText(const TString& text);
    void SetColor(const TColor& color);
    void SetFont(const TString& name);
    void SetFontSize(int32_t size);
    void SetRotationAlign(int32_t value);
    // Pixels between the text's lines.
    void SetPadding(int32_t padding);
    // The point of the box that sits at the sprite's place follows from the flags: centred,
    // right or left; centred, bottom or top.
    void SetAlignment(uint32_t flags);
    uint32_t GetAlignment() const { return mAlignment; }
    void AddFlags(uint32_t flags) { SetAlignment(GetAlignment() | flags); }

    uint32_t GetWidth() const { return mWidth; }
    uint32_t GetHeight() const { return mHeight; }
    const TVec2& GetAlignmentOffset() const { return mAlignOffset; }
    // Null only when it could not be made; such a sprite shows no text.
    TTextGraphic* GetTextGraphic() const { return mText.get(); }

private:
    uint32_t mWidth;
    uint32_t mHeight;
    uint32_t mAlignment = 0;
    TVec2 mAlignOffset;
    std::unique_ptr<TTextGraphic> mText;
    // The text's pixels while it stays the same.
    TTextImage mImage;
};

}  // namespace OC50

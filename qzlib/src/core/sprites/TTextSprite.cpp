/*
 * Shows a text as a sprite by taking position, scale and turn for the text graphic out of the
 * combined matrix, while the texture and the children are drawn as in any sprite. The setters
 * forward to the text graphic, and the alignment also fixes an anchor in the box that drawing
 * subtracts from the position. The graphic is absent when its allocation failed, so each use is
 * guarded and the rest of the sprite goes on working. Bounds and hits come from the texture and
 * the children, not from the text.
 */
#include "core/sprites/TTextSprite.h"

#include "core/foundation/log.h"
#include "core/render/TTextGraphic.h"
#include "core/render/TTexture.h"

#include <cmath>
#include <limits>
#include <new>
#include <numbers>

namespace OC50 {

namespace {

// Box sides reach the text graphic as int.
int ClampToInt(uint32_t value) {
    // A side of 3000000000 becomes 2147483647 instead of a negative int.
    return value > static_cast<uint32_t>(std::numeric_limits<int>::max()) ? std::numeric_limits<int>::max()
                                                                           : static_cast<int>(value);
}

}  // namespace

TTextSprite::TTextSprite(uint32_t width, uint32_t height, int32_t layer)
    : TSprite(layer), mWidth(width), mHeight(height) {
    const TColor black(0, 0, 0, 1);
    try {
        // mText takes ownership of the graphic that Create returns.
        mText.reset(TTextGraphic::Create(TString(), ClampToInt(width), ClampToInt(height), 0, TString(), 10, &black));
    } catch (const std::bad_alloc&) {
        WriteLog(TString::Format(TString("ERROR: No text graphic for a %u x %u text sprite"), width, height));
    }
}

TTextSprite::~TTextSprite() = default;

TTextSpritePtr TTextSprite::Create(uint32_t width, uint32_t height, uint32_t alignment, const TString& font,
                                   int32_t size, const TColor& color, int32_t layer) {
    TTextSpritePtr sprite = std::make_shared<TTextSprite>(width, height, layer);
    sprite->SetColor(color);
    // Alignment 0 and an empty font name keep what the constructor set up.
    if (alignment != 0) sprite->SetAlignment(alignment);
    if (!font.IsEmpty()) sprite->SetFont(font);
    sprite->SetFontSize(size);
    return sprite;
}

TClassId TTextSprite::ClassId() { return reinterpret_cast<TClassId>(&TTextSprite::ClassId); }

const char* TTextSprite::GetClassName() const { return "TTextSprite"; }

bool TTextSprite::IsKindOf(TClassId id) const { return id == ClassId() || TSprite::IsKindOf(id); }

bool TTextSprite::IsA(TClassId id) const { return IsKindOf(id); }

void TTextSprite::SetText(const TString& text) {
    if (mText) mText->SetText(text);
}

void TTextSprite::SetColor(const TColor& color) {
    if (mText) mText->SetColor(color);
}

void TTextSprite::SetFont(const TString& name) {
    if (mText) mText->SetFont(name);
}

void TTextSprite::SetFontSize(int32_t size) {
    if (mText) mText->SetFontSize(size);
}

void TTextSprite::SetRotationAlign(int32_t value) {
    if (mText) mText->SetRotationAlign(value);
}

void TTextSprite::SetPadding(int32_t padding) {
    if (mText) mText->SetPadding(padding);
}

void TTextSprite::SetAlignment(uint32_t flags) {
    mAlignment = flags;
    if (mText) mText->SetAlignment(flags);
    const float w = static_cast<float>(mWidth);
    const float h = static_cast<float>(mHeight);
    // Reset first, so that flags without a horizontal or vertical part return to the left or top
    // edge. A box of 200 x 50 with centre and bottom set gives (100, 50).
    mAlignOffset = TVec2(0, 0);
    // Centre wins over right when both flags are set, and likewise vertical centre over bottom.
    if (flags & kAlignCenter)
        mAlignOffset.x = w * 0.5f;
    else if (flags & kAlignRight)
        mAlignOffset.x = w;
    if (flags & kAlignVCenter)
        mAlignOffset.y = h * 0.5f;
    else if (flags & kAlignBottom)
        mAlignOffset.y = h;
}

void TTextSprite::Draw(const TDrawSpec& parent, int32_t depth) {
    if (!IsVisible()) return;
    // Held for the same reason as in TSprite::Draw: a child may drop this sprite from the tree
    // while it draws.
    const TSpritePtr self = weak_from_this().lock();
    const TDrawSpec local = GetDrawSpec().Combine(parent);
    TChildWalk walk = DrawBehind(local, depth);
    if (const std::shared_ptr<TTexture> texture = GetTexture()) texture->Draw(local);
    if (mText) {
        // Only the place, the uniform scale, the turn and the alpha reach the text: it keeps its
        // own colour and is never mirrored.
        const TMat3& m = local.matrix;
        // The matrix places the anchor, and the text wants the corner of its box: a centred box
        // 200 wide at x 300 starts at 200.
        const TVec2 position(m[2].x - mAlignOffset.x, m[2].y - mAlignOffset.y);
        // The length of the first matrix row is the scale along the sprite's own x axis; a
        // different y scale does not reach the text. A first row of (0, 2, 0) gives scale 2 here
        // and 90 degrees below.
        const float scale = std::sqrt(m[0].x * m[0].x + m[0].y * m[0].y + m[0].z * m[0].z);
        const float degrees = static_cast<float>(std::atan2(m[0].y, m[0].x) / (2 * std::numbers::pi) * 360.0);
        mText->SetRotation(degrees, SaturateToInt32(mAlignOffset.x), SaturateToInt32(mAlignOffset.y));
        // Nothing cuts the text to its box: the image keeps room around it for glyphs reaching
        // past it (a text reaching further is drawn the plain way).
        const double room = std::ceil(double(mText->GetFontSize()) * double(scale)) + 8.0;
        // Font size 20 at scale 2 needs 40 + 8 = 48. Results of 256 or more, zero, negative or NaN
        // all take 256, which also keeps the cast in range.
        const int margin = room > 0.0 && room < 256.0 ? static_cast<int>(room) : 256;
        if (!mImage.Draw(*mText, position, ClampToInt(mWidth), ClampToInt(mHeight), scale, local.alpha, margin))
            mText->Draw(position, ClampToInt(mHeight), scale, local.alpha, nullptr);
    }
    // The walk goes on from where DrawBehind stopped, so these children cover both the texture and
    // the text.
    DrawInFront(walk, local, depth);
}

TRect TTextSprite::GetBounds(const TDrawSpec& parent, int32_t depth) {
    const TSpritePtr self = weak_from_this().lock();
    const TDrawSpec local = GetDrawSpec().Combine(parent);
    TRect r = kEmptySpriteBounds;
    if (const std::shared_ptr<TTexture> texture = GetTexture()) {
        // The image box alone: flips and a stored turn are not applied here.
        float w, h;
        if (local.flags & TDrawSpec::kDrawSourceRect) {
            // Widened to 64 bits because the difference of two int32 edges can overflow.
            w = static_cast<float>(static_cast<int64_t>(local.sourceRect.right) - local.sourceRect.left);
            h = static_cast<float>(static_cast<int64_t>(local.sourceRect.bottom) - local.sourceRect.top);
        } else {
            w = static_cast<float>(texture->GetWidth());
            h = static_cast<float>(texture->GetHeight());
        }
        const TDrawSpec& own = GetDrawSpec();
        // p is the image's top left corner before the matrix applies. Without a pivot of its own a
        // 64 x 32 image is centred and runs from (-32, -16) to (32, 16).
        const TVec2 p = (own.flags & TDrawSpec::kDrawPivotOffset) ? TVec2(-own.offset.x, -own.offset.y)
                                                                   : TVec2(-w * 0.5f, -h * 0.5f);
        const TVec2 corners[4] = {p * local.matrix, TVec2(p.x + w, p.y) * local.matrix,
                                  TVec2(p.x + w, p.y + h) * local.matrix, TVec2(p.x, p.y + h) * local.matrix};
        r = BoundsOfCorners(corners);
    }
    UniteChildBounds(r, local, depth);
    return r;
}

bool TTextSprite::HitTest(const TPoint& point, const TDrawSpec& parent, int32_t alphaThreshold, int32_t depth) {
    (void)alphaThreshold;
    // The rectangles alone decide, so no pixel is drawn and no renderer is needed, unlike the base
    // class with a threshold of 0 or more.
    return GetBounds(parent, depth).Contains(point);
}

}  // namespace OC50

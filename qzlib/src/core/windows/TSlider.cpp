/*
 * Draws a rail from up to three textures and turns presses and drags on a child image into a value
 * from 0 to 1 and messages to the parent. Init reads the description and passes the textures to
 * the two image setters, which end in Layout, while SetValue clamps the value and has
 * PositionThumb turn it into pixels. A drag lives in mDragState and mDragAnchor: OnMouseDown sets
 * them, OnMouseMove computes the value from them and OnMouseUp clears them. The thumb can be
 * deleted from outside, so the methods fetch it through GetThumb and accept null.
 */
#include "core/windows/TSlider.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstdint>
#include <limits>

#include "core/render/TBasicEffect.h"
#include "core/render/TRenderer.h"
#include "core/render/TTexture.h"
#include "core/render/TVertexSet.h"
#include "core/windows/TImage.h"
#include "core/windows/TMessage.h"
#include "core/windows/TWindowStyle.h"

namespace OC50 {

namespace {

// Pixel sums are made in 64 bits and narrowed here, so 3000000000 becomes 2147483647 instead of
// wrapping to a negative place.
int SaturateInt(int64_t value) {
    return static_cast<int>(std::clamp<int64_t>(value, std::numeric_limits<int>::min(), std::numeric_limits<int>::max()));
}

// Truncated toward zero and saturated; NaN is 0.
int64_t TruncToInt64(double value) {
    if (std::isnan(value)) return 0;
    // The cast is undefined outside the int64 range, which ends near 9.22e18, so infinities and
    // huge values stop just inside it.
    return static_cast<int64_t>(std::clamp(value, -9.0e18, 9.0e18));
}

// An empty name gives null, which the drawing and layout code takes as "no such piece".
std::shared_ptr<TTexture> TextureNamed(const TString& name) {
    return name.IsEmpty() ? nullptr : TTexture::Get(name);
}

// A description's number as a float without leaving the float range.
float SaturateFloat(double value) {
    // NaN is passed on because the callers settle it differently: Init makes a NaN scale 1,
    // SetValue makes a NaN value 0.
    if (std::isnan(value)) return static_cast<float>(value);
    return static_cast<float>(std::clamp(value, static_cast<double>(-FLT_MAX), static_cast<double>(FLT_MAX)));
}

} // namespace

TWindow* TSlider::Create() {
    return new TSlider();
}

TClassId TSlider::ClassId() {
    // The address of a static function is unique to the class, so it serves as the id without a
    // central list.
    return reinterpret_cast<TClassId>(&TSlider::Create);
}

// The token is taken while the thumb surely exists. Once it expires GetThumb answers null, so the
// raw pointer is not followed after the tree has deleted the image.
TSlider::TSlider() : mThumb(new TImage(true)) {
    mThumbLife = mThumb->GetLifeToken();
}

TSlider::~TSlider() {
    // Until Init attaches it, the thumb is no child, so the tree would not delete it.
    if (!mThumbAttached) delete mThumb;
}

void TSlider::AttachThumb() {
    // A second call does nothing. The flag goes up before AddChild, so from there on the
    // destructor leaves the thumb alone, whether the child was accepted or refused.
    if (mThumbAttached || !GetThumb()) return;
    // A refused child is queued for deletion by AddChild.
    mThumbAttached = true;
    if (!AddChild(mThumb, true)) mThumb = nullptr;
}

const char* TSlider::GetClassName() const {
    return "TSlider";
}

bool TSlider::IsKindOf(TClassId id) const {
    return id == ClassId() || TWindow::IsKindOf(id);
}

bool TSlider::IsA(TClassId id) const {
    return IsKindOf(id);
}

void TSlider::Init(TWindowStyle& style) {
    TWindow::Init(style);
    if (mInitDone) return;
    mInitDone = true;

    // These sizes only choose the direction when hslider is missing or negative: 200 by 20 is
    // horizontal, while 20 by 200 and a square are vertical.
    const int w = style.GetInt("w", 0);
    const int h = style.GetInt("h", 0);
    // A boolean reads as the number 0, so it decides in the second reading.
    if (style.GetFloat("hslider", -1.0) < 0)
        mHorizontal = w > h;
    else
        mHorizontal = style.GetBool("hslider", false);

    const TString railTop = style.GetString("railtop", "");
    const TString railMid = style.GetString("railmid", "");
    const TString railBottom = style.GetString("railbot", "");
    const TString thumb = style.GetString("sliderimage", "");
    const TString thumbRoll = style.GetString("sliderrollimage", "");
    const TString name = style.GetString("name", "");
    float scale = SaturateFloat(style.GetFloat("scale", 1.0));
    if (std::isnan(scale)) scale = 1.0f;
    mYOffset = style.GetInt("yoffset", 0);
    // Silent, so the parent gets no change message while the slider is still being built.
    SetValue(SaturateFloat(style.GetFloat("value", 0.0)), true);

    mThumbImage = TextureNamed(thumb);
    mThumbRollImage = TextureNamed(thumbRoll);
    SetName(name);
    // The scale must be stored before the images are set, since both Layout and the thumb's
    // SetTexture use it.
    mScale = scale;
    SetRailImages(TextureNamed(railTop), TextureNamed(railMid), TextureNamed(railBottom));
    SetThumbImages(mThumbImage, mThumbRollImage);
    // SetValue placed the thumb before its image was set. The place depends on the thumb's size,
    // so it is worked out again.
    PositionThumb();
    if (GetThumb() && !mThumbAttached) {
        AttachThumb();
        Layout();
    }
}

void TSlider::SetValue(float value, bool silent) {
    // NaN would leave the thumb's place undefined.
    if (std::isnan(value) || value < 0.0f) value = 0.0f;
    if (value > 1.0f) value = 1.0f;
    mValue = value;
    // The value is stored and the thumb moved before the parent is told, so a handler that asks
    // for the value gets the new one. Notify comes last because the slider may be gone after it.
    if (GetThumb()) PositionThumb();
    if (!silent) Notify(TMessage::kSliderValChanged);
}

void TSlider::SetRailImages(std::shared_ptr<TTexture> top, std::shared_ptr<TTexture> middle,
                            std::shared_ptr<TTexture> bottom) {
    mRailTop = std::move(top);
    mRailMid = std::move(middle);
    mRailBottom = std::move(bottom);
    Layout();
}

void TSlider::SetThumbImages(std::shared_ptr<TTexture> normal, std::shared_ptr<TTexture> rollover) {
    mThumbImage = std::move(normal);
    mThumbRollImage = std::move(rollover);
    if (TImage* thumb = GetThumb()) {
        // The normal image is shown first; the rollover image waits for a mouse move.
        thumb->SetTexture(mThumbImage, mScale);
        AttachThumb();
    }
    Layout();
}

// The thumb travels over the rail's length less its own: a 200 wide rail and a 20 wide thumb leave
// 180, so value 0.25 puts it at 45. A thumb longer than the rail makes the span negative and moves
// it to negative places. mYOffset shifts it across the rail in either direction.
void TSlider::PositionThumb() {
    TImage* thumb = GetThumb();
    if (!thumb) return;
    if (mHorizontal) {
        const int64_t span = static_cast<int64_t>(GetWidth()) - thumb->GetWidth();
        thumb->SetPosition(SaturateInt(TruncToInt64(static_cast<double>(span) * mValue)), mYOffset);
    } else {
        const int64_t span = static_cast<int64_t>(GetHeight()) - thumb->GetHeight();
        thumb->SetPosition(mYOffset, SaturateInt(TruncToInt64(static_cast<double>(span) * mValue)));
    }
}

// The thickness is the largest need of any part. Rail images 16 wide at scale 1.5 need 24; a thumb
// 20 across with an offset of -6 needs 26, so the result is 26. Only the size across the rail is
// changed, the length stays as it is.
void TSlider::Layout() {
    int64_t thickness = 0;
    for (const std::shared_ptr<TTexture>* piece : {&mRailTop, &mRailMid, &mRailBottom}) {
        if (!*piece) continue;
        // The width in both orientations: a horizontal rail draws its images turned.
        const double across = static_cast<double>((*piece)->GetWidth()) * mScale;
        if (across > static_cast<double>(thickness)) thickness = TruncToInt64(across);
    }
    if (const TImage* thumb = GetThumb()) {
        const int64_t across = mHorizontal ? thumb->GetHeight() : thumb->GetWidth();
        thickness = std::max(thickness, std::abs(static_cast<int64_t>(mYOffset)) + across);
    }
    mThickness = SaturateInt(thickness);
    if (mHorizontal)
        SetSize(GetWidth(), mThickness);
    else
        SetSize(mThickness, GetHeight());
}

// ---- drawing

void TSlider::Draw() {
    TRenderer* renderer = TRenderer::PeekInstance();
    if (!renderer || !renderer->IsDrawing()) return;
    // A 2D pass is opened only when none is running, and only a pass opened here is closed at the
    // end, so a caller's pass goes on.
    const bool entered = !renderer->IsIn2d() && renderer->Begin2d();
    if (!renderer->IsIn2d()) return;
    TColorVertex vertices[6] = {};
    TVertexSet set(vertices, 6);
    const std::shared_ptr<TEffect> effect = renderer->Get2dEffect();
    const auto basic = std::dynamic_pointer_cast<TBasicEffect>(effect);
    bool first = true;
    int offset = 0;
    const std::shared_ptr<TTexture>* pieces[] = {&mRailTop, &mRailMid, &mRailBottom};
    for (int i = 0; i < 3; ++i) {
        const std::shared_ptr<TTexture>& piece = *pieces[i];
        // The middle piece fills what the ends leave. On a rail 200 high with ends 10 and 15 high,
        // the pieces start at 0, 10 and 185, the middle being 175 long.
        const int length = DrawRailPiece(piece, offset, vertices, i == 1);
        if (piece && basic) {
            // The modes are set once, with the first piece that is really drawn; the later pieces
            // share them.
            if (first) {
                effect->SetBlendMode(0);
                effect->SetCullMode(1);
                first = false;
            }
            basic->SetTexture(piece);
            renderer->DrawVertices(kTriangleList, set);
        }
        // The offset advances even when the piece was not drawn for want of a basic effect; a
        // missing texture adds 0.
        offset = SaturateInt(static_cast<int64_t>(offset) + length);
    }
    if (entered) renderer->End2d();
}

int TSlider::DrawRailPiece(const std::shared_ptr<TTexture>& texture, int offset, TColorVertex* vertices,
                           bool stretched) {
    if (!texture) return 0;
    const int64_t tw = texture->GetWidth();
    const int64_t th = texture->GetHeight();
    const int64_t w = GetWidth();
    const int64_t h = GetHeight();
    // Along the rail a piece starts at the offset, across it the piece is centred: an image 16
    // wide on a rail 30 thick starts at 7. The image's width counts across in both directions.
    const double px = mHorizontal ? offset : static_cast<double>((w - tw) / 2);
    const double py = mHorizontal ? static_cast<double>((h - tw) / 2) : offset;
    double sx = static_cast<double>(tw);
    double sy = static_cast<double>(th);
    if (stretched) {
        const int64_t length = mHorizontal ? w : h;
        const int64_t ends = (mRailTop ? static_cast<int64_t>(mRailTop->GetHeight()) : 0) +
                             (mRailBottom ? static_cast<int64_t>(mRailBottom->GetHeight()) : 0);
        // A rail shorter than its two ends has no middle, rather than one drawn backwards.
        sy = static_cast<double>(std::max<int64_t>(length - ends, 0));
    }
    // Opacity 0.5 gives 127.5, cut to 127. Clamping comes before the cast, as a byte would wrap.
    const uint8_t alpha = static_cast<uint8_t>(std::clamp(TruncToInt64(mOpacity * 255.0), int64_t{0}, int64_t{255}));
    // Two triangles share the diagonal from (1,0) to (0,1). The same numbers are the texture
    // coordinates.
    static constexpr float kCorners[6][2] = {{0, 0}, {1, 0}, {0, 1}, {1, 0}, {1, 1}, {0, 1}};
    for (int i = 0; i < 6; ++i) {
        const float cx = kCorners[i][0];
        const float cy = kCorners[i][1];
        TColorVertex& v = vertices[i];
        if (mHorizontal) {
            // The axes are swapped: the image's height runs along the rail, its top edge at the
            // left, and its width runs down.
            v.x = static_cast<float>(px + cy * sy);
            v.y = static_cast<float>(py + cx * sx);
        } else {
            v.x = static_cast<float>(px + cx * sx);
            v.y = static_cast<float>(py + cy * sy);
        }
        v.z = 0.1f;
        v.color = TColor32(255, 255, 255, alpha);
        v.u = cx;
        v.v = cy;
    }
    return SaturateInt(TruncToInt64(sy));
}

// ---- input

bool TSlider::InThumb(const TPoint& point) const {
    const TImage* thumb = GetThumb();
    return thumb && thumb->GetRect().Contains(point);
}

void TSlider::ShowThumbImage(const std::shared_ptr<TTexture>& image) {
    if (TImage* thumb = GetThumb()) thumb->SetTexture(image, mScale);
}

bool TSlider::Notify(int type) {
    TWindow* parent = GetParent();
    // Without a parent no foreign code runs, so the slider surely still exists.
    if (!parent) return true;
    // The message may run the dialog's script, which may delete this slider.
    const std::weak_ptr<void> life = GetLifeToken();
    parent->SendMessage(new TMessage(type, GetName(), 0));
    return !life.expired();
}

bool TSlider::OnMouseDown(const TPoint& point) {
    if (!GetThumb()) return false;
    const TRect thumb = GetThumb()->GetRect();
    if (InThumb(point)) {
        // The anchor is the grip inside the thumb: a press at 57 on a thumb starting at 45 keeps
        // 12. Subtracting it during the drag stops the thumb from jumping to the pointer.
        mDragAnchor = TPoint(point.x - thumb.left, point.y - thumb.top);
        mDragState = 1;
        TrackMouse(true);
        return true;
    }
    // A press beside the thumb, across the rail, also counts as past it. The value is not changed
    // here; the parent decides what a page step does.
    const bool pastThumb = mHorizontal ? point.x >= thumb.left : point.y >= thumb.top;
    Notify(pastThumb ? TMessage::kSliderPageDown : TMessage::kSliderPageUp);
    return true;
}

bool TSlider::OnMouseMove(const TPoint& point) {
    const bool dragging = mDragState != 0;
    ShowThumbImage(InThumb(point) || dragging ? mThumbRollImage : mThumbImage);
    // During a drag the tracking stays on outside the slider, so the drag survives the pointer
    // straying off the rail.
    if (!GetClientRect().Contains(point) && !dragging) {
        TrackMouse(false);
        ShowThumbImage(mThumbImage);
    } else {
        TrackMouse(true);
    }
    const TImage* thumb = GetThumb();
    if (!dragging || !thumb) return false;

    // The span is unsigned: a thumb longer than the rail gives values near 0.
    const int64_t moved = mHorizontal ? static_cast<int64_t>(point.x) - mDragAnchor.x
                                      : static_cast<int64_t>(point.y) - mDragAnchor.y;
    const int64_t span = mHorizontal ? static_cast<int64_t>(GetWidth()) - thumb->GetWidth()
                                     : static_cast<int64_t>(GetHeight()) - thumb->GetHeight();
    // With anchor 12 and a span of 180, a pointer at 102 gives 90 / 180 = 0.5, the reverse of
    // PositionThumb.
    float value = static_cast<float>(moved) / static_cast<float>(static_cast<uint32_t>(span));
    // When thumb and rail are equally long the division is by 0: a place of 0 gives NaN and ends
    // at 1, as does a positive one, while a negative one ends at 0.
    if (std::isnan(value) || value >= 1.0f) value = 1.0f;
    if (value <= 0.0f) value = 0.0f;
    SetValue(value, false);
    return true;
}

bool TSlider::OnMouseUp(const TPoint& point) {
    if (mDragState == 0) return false;
    // The state is cleared before the message goes out, so a handler no longer sees a drag. The
    // value stays as the last move left it.
    mDragState = 0;
    ShowThumbImage(InThumb(point) ? mThumbRollImage : mThumbImage);
    if (!GetClientRect().Contains(point)) {
        TrackMouse(false);
        ShowThumbImage(mThumbImage);
    }
    mDragAnchor = TPoint(0, 0);
    Notify(TMessage::kSliderMouseUp);
    return true;
}

bool TSlider::OnMouseLeave() {
    // A drag keeps its rollover image and tracking until the button is released.
    if (mDragState != 0) return true;
    ShowThumbImage(mThumbImage);
    TrackMouse(false);
    return true;
}

} // namespace OC50

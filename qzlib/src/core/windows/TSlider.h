#pragma once

#include <memory>

#include "core/windows/TWindow.h"

namespace OC50 {

class TImage;
class TTexture;
struct TColorVertex;

// A rail drawn from three images and a thumb (a child image) dragged along it; the value runs
// from 0 to 1 with the thumb. Value changes, the end of a drag and clicks on the rail beside the
// thumb go to the parent as messages named after the slider.
class TSlider : public TWindow {
public:
    static TWindow* Create();
    static TClassId ClassId();

    TSlider();
    ~TSlider() override;

    const char* GetClassName() const override;
    bool IsKindOf(TClassId id) const override;
    bool IsA(TClassId id) const override;
    // Only the first call reads the slider's own keys.
    void Init(TWindowStyle& style) override;
    void Draw() override;
    bool OnMouseDown(const TPoint& point) override;
    bool OnMouseUp(const TPoint& point) override;
    bool OnMouseMove(const TPoint& point) override;
    bool OnMouseLeave() override;

    float GetValue() const { return mValue; }
    // Clamped to 0..1 (NaN is 0); places the thumb and, unless silent, tells the parent even
    // when the value did not change.
    void SetValue(float value, bool silent);
    // Images of a vertical rail, top to bottom; a horizontal slider draws them turned.
    void SetRailImages(std::shared_ptr<TTexture> top, std::shared_ptr<TTexture> middle,
                       std::shared_ptr<TTexture> bottom);
    void SetThumbImages(std::shared_ptr<TTexture> normal, std::shared_ptr<TTexture> rollover);
    void PositionThumb();
    // The thickness across the rail from the rail images and the thumb.
    void Layout();

    bool IsHorizontal() const { return mHorizontal; }
    // Null once the thumb is gone, whoever deleted it.
    TImage* GetThumb() const { return mThumbLife.expired() ? nullptr : mThumb; }
    int GetThickness() const { return mThickness; }
    bool IsDragging() const { return mDragState != 0; }

private:
    // Fills six vertices for one rail piece and answers its length along the rail; a piece
    // without a texture draws nothing and is 0 long.
    int DrawRailPiece(const std::shared_ptr<TTexture>& texture, int offset, TColorVertex* vertices, bool stretched);
    void ShowThumbImage(const std::shared_ptr<TTexture>& image);
    bool InThumb(const TPoint& point) const;
    // Sends a message of the type to the parent; false when the slider is gone afterwards.
    bool Notify(int type);
    // Makes the thumb a child; from then on the tree owns it.
    void AttachThumb();

    int mDragState = 0;
    bool mInitDone = false;
    TImage* mThumb = nullptr;
    std::weak_ptr<void> mThumbLife;
    bool mThumbAttached = false;
    std::shared_ptr<TTexture> mThumbImage;
    std::shared_ptr<TTexture> mThumbRollImage;
    std::shared_ptr<TTexture> mRailTop;
    std::shared_ptr<TTexture> mRailMid;
    std::shared_ptr<TTexture> mRailBottom;
    float mValue = 0.0f;
    float mScale = 1.0f;
    float mOpacity = 1.0f;
    int mYOffset = 0;
    int mThickness = 0;
    TPoint mDragAnchor;
    bool mHorizontal = false;
};

} // namespace OC50

#pragma once

#include "core/windows/TWindow.h"

#include <memory>

namespace OC50 {

class TTexture;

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

    // Shows the texture and sizes the window to it times the scale (a quarter turn swaps the
    // sides); an empty texture leaves the size alone.
    void SetTexture(std::shared_ptr<TTexture> texture, float scale = 1.0f);
    std::shared_ptr<TTexture> GetTexture() const { return mTexture; }
    // A quarter turn: the window becomes the texture's height by its width.
    void SetRotate(bool rotate);
    bool GetRotate() const { return mRotate; }

private:
    void FitToTexture();

    int mFlipFlags = 0;
    std::shared_ptr<TTexture> mTexture;
    float mScale = 1.0f;
    bool mRotate = false;
};

} // namespace OC50

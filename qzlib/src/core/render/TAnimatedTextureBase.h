#pragma once
// What rendering needs of an animated texture. The sprite library's TAnimatedTexture derives from
// it and installs its Get at start-up, so render stays below sprites.
#include "core/render/TTexture.h"

#include <functional>

namespace OC50 {

class TAnimatedTextureBase : public TTexture {
public:
    static TClassId ClassId();
    const char* GetClassName() const override;
    bool IsKindOf(TClassId id) const override;
    bool IsA(TClassId id) const override;

    // The animated texture of a name with options (registered, else made from its description
    // file); empty when the name is none, or before the sprite library installed its getter.
    static std::shared_ptr<TAnimatedTextureBase> Get(const TString& name, int flags);
    using Getter = std::function<std::shared_ptr<TAnimatedTextureBase>(const TString& name, int flags)>;
    static void SetGetter(Getter getter);
    static std::shared_ptr<TAnimatedTextureBase> Cast(TTexture* texture);

    // Loads first.
    virtual int GetFrameCount() = 0;
    // After this GetWidth and GetHeight answer that frame's size.
    virtual void SetFrame(int index) = 0;
    // The frame's rectangle in the sheet; all zero out of range.
    virtual TRect GetFrameRect(int index) = 0;
    // Loads the animated texture and its textures when not yet loaded.
    virtual void EnsureLoaded() = 0;
    // Fills the frame list with the registered textures "<name without options>[i]".
    virtual void LoadFramesFromAtlas() = 0;

    // The surface texture holding every frame; ClearSheet drops the reference.
    virtual TTexturePtr GetSheet() = 0;
    virtual void ClearSheet() = 0;
    // The animated texture carries a texture of its own besides its sheet.
    virtual bool HasOwnTexture() = 0;
    // "keepsurface": the atlas build leaves the sheet with it.
    virtual bool IsKeepSurface() = 0;
    // The current frame's texture (a proxy for frames taken from an atlas or a sheet); empty
    // when there is none. Drawing and the texture tracker go through it.
    virtual TTexturePtr GetCurrentFrameTexture() = 0;
};

// The animated side of a texture; null for every other kind.
inline TAnimatedTextureBase* AsAnimated(TTexture* texture) {
    return texture && texture->IsKindOf(TAnimatedTextureBase::ClassId()) ? static_cast<TAnimatedTextureBase*>(texture)
                                                                          : nullptr;
}

}  // namespace OC50

#pragma once
// What the renderer needs of an animated texture, which lives in the sprite library above it.
// The sprite library's animated texture derives from TTexture and from this interface; code
// here reaches it through AsAnimated without naming the sprite classes.
#include "core/render/TTexture.h"

namespace OC50 {

class TAnimatedTextureInterface {
public:
    virtual ~TAnimatedTextureInterface() = default;

    // The current frame's texture (a proxy for frames taken from an atlas or a sheet); empty
    // when there is none.
    virtual TTexturePtr GetCurrentFrameTexture() = 0;
};

// The animated side of a texture; null for every other kind.
inline TAnimatedTextureInterface* AsAnimated(TTexture* texture) {
    return dynamic_cast<TAnimatedTextureInterface*>(texture);
}

}  // namespace OC50

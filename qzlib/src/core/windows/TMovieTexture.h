#pragma once

#include "core/foundation/TRect.h"
#include "core/render/TSurfaceTexture.h"
#include "platform/movie/movie_player.h"

#include <memory>

namespace OC50 {

// The frame a movie shows, in a texture drawn over the game area, letterboxed to the movie's
// aspect on black. The frame is uploaded when it changed, and again when a device reset gave the
// texture new storage.
class TMovieTexture {
public:
    // Where the player swaps each new frame in; MarkChanged after it did.
    qzmovie::Frame& GetFrame() { return mFrame; }
    void MarkChanged() { mChanged = true; }
    // False while there is no frame or no device storage for it.
    bool Upload();
    void Draw(const TRect& area);
    const std::shared_ptr<TSurfaceTexture>& GetTexture() const { return mTexture; }

private:
    qzmovie::Frame mFrame;
    std::shared_ptr<TSurfaceTexture> mTexture;
    std::weak_ptr<qzgpu::Texture> mUploadedTo;
    bool mChanged = false;
};

} // namespace OC50

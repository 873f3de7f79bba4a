#pragma once
// The build behind a texture atlas: records of the queued images and frames, pages packed and
// filled one at a time on the loader thread, a proxy per image, and a pixel backup per page for
// device resets.
#include "core/foundation/TColor32.h"
#include "core/foundation/TMutex.h"
#include "core/render/TAnimatedTextureBase.h"
#include "core/render/TImageInfo.h"
#include "core/render/TProxyTexture.h"
#include "core/render/TSurfaceTexture.h"

#include <atomic>
#include <deque>
#include <memory>
#include <mutex>
#include <utility>
#include <vector>

namespace OC50 {

// True once the background loader has been asked to stop; builds end at their next check.
bool IsLoaderStopRequested();

class TTextureImageInfo : public TImageInfo {
public:
    // Logs and clamps a source rectangle that leaves its source; a zero rectangle passes.
    void CheckSourceRect();

    TTexturePtr source;
    // In the source's pixels; all zero for the whole texture.
    TRect sourceRect;
    TString name;
};

class TTextureAtlasData {
public:
    TTextureAtlasData() = default;
    ~TTextureAtlasData();

    TTextureAtlasData(const TTextureAtlasData&) = delete;
    TTextureAtlasData& operator=(const TTextureAtlasData&) = delete;

    // The whole build; false when it was stopped or a page could not be made. Runs again after
    // an interrupted run, going on where that one ended.
    bool Process();
    void BuildTextures();
    // False when no page could be made.
    bool BuildPage();
    // Copies the source rectangle into the page at destination's corner turned a quarter turn
    // counter-clockwise; cut to both textures.
    static void CopyPixelsRotated(const TRect& destination, const TTexturePtr& page, const TRect& sourceRect,
                                  const TTexturePtr& source);

    // Device lost and reset (main thread).
    void ReleasePages();
    void RestorePages();

    std::deque<TTexturePtr> plainTextures;
    std::deque<std::shared_ptr<TAnimatedTextureBase>> animatedTextures;
    std::vector<std::shared_ptr<TAnimatedTextureBase>> heldAnimatedTextures;
    std::vector<std::shared_ptr<TProxyTexture>> proxies;
    std::vector<TTextureImageInfo*> imageQueue;
    // (duplicate frame, the first frame with its source rectangle)
    std::vector<std::pair<TTextureImageInfo*, TTextureImageInfo*>> duplicates;

    TMutex dataLock;
    // Written on the loader thread, read by GetProgress on the main thread.
    std::atomic<int32_t> totalWork{0};
    std::atomic<int32_t> workDone{0};
    std::atomic<bool> finished{false};

    // A snapshot of the pages and their backups (any thread).
    std::vector<TTexturePtr> GetPages();

private:
    using Backup = std::shared_ptr<std::vector<TColor32>>;

    void AddDone(int32_t amount, int32_t margin);
    // Records that no page can take (no pixels, or a side past the largest page) leave the
    // queue, logged, with their duplicates.
    void DropUnplaceable();
    void DeleteRecord(TTextureImageInfo* record);
    std::shared_ptr<TSurfaceTexture> MakePage(uint32_t width, uint32_t height, bool* stopped);
    void BackUpPage(const TTexturePtr& page);

    // Animated textures already turned into records, so that a second run does not repeat them.
    size_t mAnimatedRecorded = 0;

    // Guards the page and backup lists, which Release and Restore read on the main thread
    // while a build may append. Never taken under the renderer lock.
    std::mutex mPageLock;
    std::vector<TTexturePtr> mPages;
    std::vector<Backup> mBackups;
};

}  // namespace OC50

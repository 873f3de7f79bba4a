/*
 * Packs queued images onto page textures and registers a proxy for each placed image. Process
 * holds dataLock for the whole build: BuildTextures turns assets into records, BuildPage is
 * repeated until the image queue is empty, and the animated textures then pick up their frames.
 * Frames that show the same part of a sheet are stored once and share a place. A stop request can
 * interrupt most stages, and the queues are left so that a later Process carries on from there.
 * Pages and their pixel backups have a lock of their own, so releasing and restoring need not wait
 * for a build.
 */
#include "core/render/TTextureAtlasData.h"

#include "core/foundation/TAssetManager.h"
#include "core/foundation/TLoader.h"
#include "core/foundation/log.h"
#include "core/render/TPackNode.h"
#include "core/render/TRenderer.h"
#include "core/shell/TPlatform.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstring>
#include <map>

namespace OC50 {

namespace {

// Twelfth root of two: the page grows by a semitone per step of the size search.
constexpr double kGrowth = 1.0594630943592953;
// How long a page that cannot be made (no device, device lost) is tried again.
constexpr auto kPageRetryLimit = std::chrono::milliseconds(1000);


int32_t Width(const TTexturePtr& texture) { return static_cast<int32_t>(texture->GetWidth()); }
int32_t Height(const TTexturePtr& texture) { return static_cast<int32_t>(texture->GetHeight()); }

// Takes off the loading options that AddFile put on, so the proxy is found under the name without
// them.
TString ProxyName(const TTextureImageInfo& record) {
    return RemoveAssetOptions(record.name, TString("slow,proxyload"));
}

}  // namespace

// Without a loader there is nobody to ask for a stop, so the build runs on.
bool IsLoaderStopRequested() {
    TLoader* loader = TLoader::GetInstance();
    return loader != nullptr && loader->IsStopRequested();
}

// Cuts a rectangle that reaches outside its source back to the source's edges: on a 64x64 source,
// a right edge of 70 becomes 64. An all-zero rectangle passes unchanged, and BuildPage reads its
// right edge of 0 as the whole image.
void TTextureImageInfo::CheckSourceRect() {
    if (!source) return;
    const int32_t w = Width(source), h = Height(source);
    TRect& r = sourceRect;
    if (r.left >= 0 && r.top >= 0 && r.right <= w && r.bottom <= h) return;
    WriteLog(TString::Format(TString("Bad TTextureInfo [%s] sourceRect[%d,%d][%d,%d] sourceTexture %d,%d"), name,
                             r.left, r.top, r.right, r.bottom, w, h));
    r.left = std::max(r.left, 0);
    r.top = std::max(r.top, 0);
    r.right = std::min(r.right, w);
    r.bottom = std::min(r.bottom, h);
}

// A record is owned either by imageQueue or by the first half of a duplicates pair. The second
// half merely points at a queued record, so it is not deleted here.
TTextureAtlasData::~TTextureAtlasData() {
    TMutexLock lock(&dataLock);
    for (TTextureImageInfo* record : imageQueue) delete record;
    for (auto& [duplicate, first] : duplicates) delete duplicate;
}

// Returns a copy, so callers can work on the pages without holding the lock.
std::vector<TTexturePtr> TTextureAtlasData::GetPages() {
    std::lock_guard<std::mutex> lock(mPageLock);
    return mPages;
}

// The margin holds progress back until Process is through. With a total of 10, an amount of 2 and
// a margin of 3, a count of 6 rises to 8, while a count of 7 stays.
void TTextureAtlasData::AddDone(int32_t amount, int32_t margin) {
    if (workDone.load() < totalWork.load() - margin) workDone += amount;
}

bool TTextureAtlasData::Process() {
    TMutexLock lock(&dataLock);
    BuildTextures();
    if (IsLoaderStopRequested()) {
        WriteLogLiteral("TTextureAtlasData::Process: Error! Aborting the build!");
        return false;
    }
    // Each round takes the placed records off the queue. BuildPage also answers true when it was
    // stopped, which is why the stop request is asked for again after it.
    while (!imageQueue.empty()) {
        if (!BuildPage()) return false;
        AddDone(2, 3);
        if (IsLoaderStopRequested()) {
            WriteLogLiteral("TTextureAtlasData::Process: Error! Aborting the build!");
            return false;
        }
    }
    // Runs after the last page, when the proxies for the frames exist.
    while (!animatedTextures.empty()) {
        std::shared_ptr<TAnimatedTextureBase> animated = std::move(animatedTextures.front());
        animatedTextures.pop_front();
        // The counter covers entries at the front of the queue, so it shrinks with each one
        // removed. Otherwise a resumed build would skip textures that have no records yet.
        if (mAnimatedRecorded > 0) --mAnimatedRecorded;
        animated->LoadFramesFromAtlas();
        if (!animated->HasOwnTexture()) {
            heldAnimatedTextures.push_back(std::move(animated));
        } else if (TAssetManager* manager = TAssetManager::GetInstance()) {
            // Its own texture must die on the main thread.
            manager->DeferRelease(std::move(animated));
        }
        if (IsLoaderStopRequested()) return false;
    }
    // AddDone stops short of the total, so the last step to 1 is made here.
    workDone.store(totalWork.load());
    return true;
}

// Makes one record per plain image and one per animation frame, loading on the calling thread
// whatever is not loaded yet. Plain images leave their queue at once; animated textures stay in
// theirs, because Process needs them again after the pages are built.
void TTextureAtlasData::BuildTextures() {
    while (!plainTextures.empty()) {
        TTexturePtr texture = std::move(plainTextures.front());
        plainTextures.pop_front();
        if (texture->GetLoadState() == TAsset::kNotLoaded && texture->DoLoad()) texture->SetLoadState(TAsset::kLoaded);
        auto* record = new TTextureImageInfo();
        record->rect = TRect(0, 0, Width(texture), Height(texture));
        record->name = texture->GetName();
        record->noRotate = texture->IsNoRotate();
        record->source = std::move(texture);
        imageQueue.push_back(record);
        if (IsLoaderStopRequested()) {
            WriteLogLiteral("TTextureAtlasData::BuildTextures: Aborting the build!");
            return;
        }
    }

    // The index is a member, so a build that was stopped goes on with the first texture not yet
    // recorded.
    for (; mAnimatedRecorded < animatedTextures.size(); ++mAnimatedRecorded) {
        const std::shared_ptr<TAnimatedTextureBase>& animated = animatedTextures[mAnimatedRecorded];
        if (animated->GetLoadState() == TAsset::kNotLoaded && animated->DoLoad())
            animated->SetLoadState(TAsset::kLoaded);
        if (animated->GetLoadState() == TAsset::kLoaded) {
            const int frames = animated->GetFrameCount();
            // The texture was counted as one item when it was added; now its frames count, so 8
            // frames add 7.
            totalWork += frames - 1;
            std::map<TRect, TTextureImageInfo*> firstOfRect;
            const TString baseName = StripAssetOptions(animated->GetName());
            for (int j = 0; j < frames; ++j) {
                // The frame is selected before the size is read, so the record gets the size
                // reported for that frame.
                animated->SetFrame(j);
                auto* record = new TTextureImageInfo();
                record->rect = TRect(0, 0, Width(animated), Height(animated));
                record->sourceRect = animated->GetFrameRect(j);
                record->source = animated->GetSheet();
                record->noRotate = animated->IsNoRotate();
                // Frame 3 of "walk" is recorded as "walk[3]".
                record->name = baseName + TString::Format(TString("[%d]"), j);
                record->CheckSourceRect();
                // The first frame with a given source rectangle is queued, later ones are tied to
                // it: rectangles A, B, A, B give two queued records and two duplicates. The
                // comparison comes after the clipping, so rectangles that become equal by it match
                // too.
                const auto [entry, fresh] = firstOfRect.emplace(record->sourceRect, record);
                if (fresh) {
                    imageQueue.push_back(record);
                } else {
                    duplicates.emplace_back(record, entry->second);
                }
            }
            // The records hold their own references to the sheet, so it outlives this until they
            // have been copied.
            if (!animated->IsKeepSurface()) {
                if (TAssetManager* manager = TAssetManager::GetInstance()) manager->DeferRelease(animated->GetSheet());
                animated->ClearSheet();
            }
        }
        AddDone(1, 2);
        if (IsLoaderStopRequested()) {
            // The return skips the loop's own increment. Without this one the texture's frames
            // would be recorded a second time on the next run.
            ++mAnimatedRecorded;
            WriteLogLiteral("TTextureAtlasData::BuildTextures: Aborting the build (second loop)!");
            return;
        }
    }
}

// Duplicates of the record go first, since they would be left pointing at freed memory.
void TTextureAtlasData::DeleteRecord(TTextureImageInfo* record) {
    for (auto it = duplicates.begin(); it != duplicates.end();) {
        if (it->second == record) {
            delete it->first;
            it = duplicates.erase(it);
        } else {
            ++it;
        }
    }
    delete record;
}

// Filters the queue before packing and keeps the order of what remains. The limit itself is
// allowed: with a limit of 2048, an image 2048 wide stays and one 2049 wide is dropped.
void TTextureAtlasData::DropUnplaceable() {
    const int32_t limit = static_cast<int32_t>(TTexture::GetMaxTextureSize());
    std::vector<TTextureImageInfo*> kept;
    for (TTextureImageInfo* record : imageQueue) {
        const int32_t w = record->rect.GetWidth(), h = record->rect.GetHeight();
        const bool empty = w <= 0 || h <= 0 || !record->source;
        const bool tooLarge = record->noRotate ? (w > limit || h > limit) : std::max(w, h) > limit;
        if (!empty && !tooLarge) {
            kept.push_back(record);
            continue;
        }
        // Packed, it would get a page of its own for ever or divide the page size by zero.
        WriteLog(TString::Format(TString(empty ? "Warning: TTextureAtlasData::BuildPage: [%s] %dx%d has no pixels, left out"
                                               : "Warning: TTextureAtlasData::BuildPage: [%s] %dx%d fits no page, left out"),
                                 record->name, w, h));
        DeleteRecord(record);
    }
    imageQueue = std::move(kept);
}

// Tries about once a millisecond until a page with storage exists, the time is up or the loader
// stops. Only a stop writes to the flag, so the caller must set it to false beforehand.
std::shared_ptr<TSurfaceTexture> TTextureAtlasData::MakePage(uint32_t width, uint32_t height, bool* stopped) {
    const auto giveUp = std::chrono::steady_clock::now() + kPageRetryLimit;
    for (;;) {
        // Without device storage (device lost) the page would hold nothing: that is no page.
        std::shared_ptr<TSurfaceTexture> page = TSurfaceTexture::Create(width, height, true, 0, true, true);
        if (page && page->GetDeviceTexture()) return page;
        TPlatform::Sleep(1);
        if (IsLoaderStopRequested()) {
            *stopped = true;
            return {};
        }
        if (std::chrono::steady_clock::now() >= giveUp) {
            WriteLog(TString::Format(TString("ERROR: TTextureAtlasData::BuildPage: Error! No page of %dx%d could be made"),
                                     static_cast<int>(width), static_cast<int>(height)));
            return {};
        }
    }
}

// Builds one page from as many queued records as fit. False means that no page could be made; true
// covers a finished page, a queue with nothing left to place and a stop request.
bool TTextureAtlasData::BuildPage() {
    DropUnplaceable();
    if (imageQueue.empty()) return true;
    const uint32_t limit = TTexture::GetMaxTextureSize();

    uint64_t area = 0;
    uint32_t largest = 0;
    for (const TTextureImageInfo* record : imageQueue) {
        const uint32_t w = static_cast<uint32_t>(record->rect.GetWidth()), h = static_cast<uint32_t>(record->rect.GetHeight());
        area += static_cast<uint64_t>(w) * h;
        largest = std::max({largest, w, h});
    }
    // The first guess is a page of just the images' total area, at least as wide as the largest
    // side. Ten images of 100x50 have an area of 50000, so the side is 224, the width is rounded
    // up to 256 and the height starts at 50000 / 256 = 195.
    const uint32_t side = static_cast<uint32_t>(std::sqrt(static_cast<double>(area)) + 0.5);
    const uint32_t s = largest < side ? side : largest;
    uint32_t width = s;
    // A power of two shares no bit with the number below it and is kept as it is.
    if ((s & (s - 1)) != 0) {
        width = 2;
        while (width < s) width *= 2;
    }
    uint32_t height = static_cast<uint32_t>(std::min<uint64_t>(area / width, limit));
    // A width past the limit means that one page may not hold everything, so the largest page is
    // tried at once and the rest waits.
    if (width > limit) width = height = limit;
    width = std::max(width, 32u);
    height = std::max(height, 32u);
    if (IsLoaderStopRequested()) return true;

    std::vector<TImageInfo*> list(imageQueue.begin(), imageQueue.end());
    int placed = 0;
    // The shorter side grows until everything fits or the height reaches the limit. A page of
    // 256x195 is tried next as 256x207. The 32 pixel minimum set above makes sure that a step adds
    // at least a pixel.
    for (;;) {
        placed = PackImages(TRect(0, 0, static_cast<int32_t>(width), static_cast<int32_t>(height)), list);
        if (placed == static_cast<int>(list.size()) || height >= limit) break;
        if (width > height)
            height = std::min<uint32_t>(limit, static_cast<uint32_t>(height * kGrowth + 0.5));
        else
            width = std::min<uint32_t>(limit, static_cast<uint32_t>(width * kGrowth + 0.5));
        // A record the packer turned has its sides swapped. They are swapped back before the next
        // try, so that each try starts from the image's real size: 10,20,30,70 is 20x50 and
        // becomes 20,10,70,30, which is 50x20.
        for (TImageInfo* record : list) {
            if (!record->rotated) continue;
            const TRect r = record->rect;
            record->rect = TRect(r.top, r.left, r.bottom, r.right);
            record->rotated = false;
        }
        // Nothing has been made yet and the turns are undone, so the queue can be packed afresh
        // later.
        if (IsLoaderStopRequested()) return true;
    }
    if (placed == 0) {
        // The search stopped with a side too short for what is left; every record fits an
        // empty page of the largest size.
        width = height = limit;
        placed = PackImages(TRect(0, 0, static_cast<int32_t>(width), static_cast<int32_t>(height)), list);
    }
    // Takes over the packer's order. The copying below relies on the placed records standing
    // first.
    for (size_t i = 0; i < list.size(); ++i) imageQueue[i] = static_cast<TTextureImageInfo*>(list[i]);
    AddDone(1, 2);

    bool stopped = false;
    std::shared_ptr<TSurfaceTexture> page = MakePage(width, height, &stopped);
    // Without a page the records stay queued. The result tells a stop, which is no failure, from a
    // page that could not be made.
    if (!page) return stopped;
    {
        std::lock_guard<std::mutex> lock(mPageLock);
        mPages.push_back(page);
    }
    // The copies cover only the placed rectangles, so the gaps between them have to be blanked
    // first.
    page->Clear();
    const TTexturePtr pageTexture = page;

    size_t done = 0;
    for (; done < static_cast<size_t>(placed); ++done) {
        TTextureImageInfo* record = imageQueue[done];
        record->CheckSourceRect();
        TRect copy = record->sourceRect;
        // No source rectangle was set, so the whole image is copied. A turned record's sides are
        // swapped back for this: an image of 30x80 lying in an 80x30 place is read as 30x80.
        if (copy.right == 0) {
            const int32_t w = record->rotated ? record->rect.GetHeight() : record->rect.GetWidth();
            const int32_t h = record->rotated ? record->rect.GetWidth() : record->rect.GetHeight();
            copy = TRect(0, 0, w, h);
        }
        // A turned image is copied pixel by pixel through locked memory, under the renderer lock;
        // an upright one goes through the source's own CopyPixels.
        if (record->rotated) {
            TMutexLock rendererLock(TRenderer::GetRendererLock());
            CopyPixelsRotated(record->rect, pageTexture, copy, record->source);
        } else {
            record->source->CopyPixels(record->rect.left, record->rect.top, &copy, pageTexture);
        }
        if (auto proxy = TProxyTexture::Create(ProxyName(*record), record->rect, pageTexture, record->rotated))
            proxies.push_back(std::move(proxy));
        // Duplicates get proxies over the same place on the page, so their pixels are not copied
        // again.
        for (auto it = duplicates.begin(); it != duplicates.end();) {
            if (it->second != record) {
                ++it;
                continue;
            }
            if (auto proxy = TProxyTexture::Create(ProxyName(*it->first), record->rect, pageTexture, record->rotated))
                proxies.push_back(std::move(proxy));
            delete it->first;
            it = duplicates.erase(it);
        }
        delete record;
        imageQueue[done] = nullptr;
        AddDone(1, 1);
        if (IsLoaderStopRequested()) {
            // This record is already copied and deleted, and the break skips the loop's increment.
            // Counting it here gets its entry erased below.
            ++done;
            break;
        }
    }
    // Copied records leave the queue; those that did not fit wait for the next page.
    imageQueue.erase(imageQueue.begin(), imageQueue.begin() + static_cast<std::ptrdiff_t>(done));
    if (done < static_cast<size_t>(placed)) {
        // Stopped half-way: the placed ones not yet copied are packed again next time.
        for (TTextureImageInfo* record : imageQueue) {
            if (!record->rotated) continue;
            const TRect r = record->rect;
            record->rect = TRect(r.top, r.left, r.bottom, r.right);
            record->rotated = false;
        }
        return true;
    }
    BackUpPage(pageTexture);
    return true;
}

// Keeps the finished page's pixels in main memory, from which RestorePages refills it. Rows are
// copied one at a time because the page's pitch may exceed its width, while the backup is packed
// without gaps.
void TTextureAtlasData::BackUpPage(const TTexturePtr& page) {
    const uint32_t w = page->GetWidth(), h = page->GetHeight();
    auto backup = std::make_shared<std::vector<TColor32>>(static_cast<size_t>(w) * h);
    void* bits = nullptr;
    int pitch = 0;
    if (page->Lock(&bits, &pitch, 1)) {
        for (uint32_t y = 0; y < h; ++y)
            std::memcpy(static_cast<void*>(backup->data() + static_cast<size_t>(y) * w),
                        static_cast<const uint32_t*>(bits) + static_cast<size_t>(y) * static_cast<size_t>(pitch),
                        static_cast<size_t>(w) * 4);
        page->Unlock();
    }
    // Taken only after the copying, so that other threads reading the page list do not wait for
    // it.
    std::lock_guard<std::mutex> lock(mPageLock);
    // Keeps the backups in step with the pages by index. A page whose copying was stopped gets an
    // empty entry, which RestorePages skips.
    mBackups.resize(mPages.size());
    mBackups.back() = std::move(backup);
}

// Copies an image turned a quarter turn anticlockwise. One 3 wide and 2 high fills a place 2 wide
// and 3 high: its top left pixel lands at the bottom left, its top right pixel at the top left.
void TTextureAtlasData::CopyPixelsRotated(const TRect& destination, const TTexturePtr& page, const TRect& sourceRect,
                                          const TTexturePtr& source) {
    if (!page || !source) return;
    void* sourceBits = nullptr;
    int sourcePitch = 0;
    if (!source->Lock(&sourceBits, &sourcePitch, 1)) return;
    int32_t sw = sourceRect.GetWidth(), sh = sourceRect.GetHeight();
    const int32_t pw = Width(page), ph = Height(page);
    const TString& name = source->GetName();
    if (sourceRect.right > Width(source)) {
        WriteLog(TString::Format(TString("TTextureAtlasData::CopyPixelsRotated given bad source rect. [%s]"), name));
        sw = Width(source) - sourceRect.left;
    }
    if (sourceRect.bottom > Height(source)) {
        WriteLog(TString::Format(TString("TTextureAtlasData::CopyPixelsRotated given bad source rect. [%s]"), name));
        sh = Height(source) - sourceRect.top;
    }
    if (destination.top + sw > ph)
        WriteLog(TString::Format(TString("TTextureAtlasData::CopyPixelsRotated given bad dest rect. [%s]"), name));
    if (destination.left + sh > pw)
        WriteLog(TString::Format(TString("TTextureAtlasData::CopyPixelsRotated given bad dest rect. [%s]"), name));
    // Source column i goes to the row counted up from the bottom of the destination rectangle,
    // where a proxy over it looks for the image's column i; a cut (source or page) drops the
    // columns and rows that have no place, never moves the others. A cut that leaves nothing,
    // or a corner outside either texture, copies nothing.
    const int32_t rows = destination.GetHeight() > 0 ? destination.GetHeight() : sw;
    // An empty destination rectangle gives only a position; the size then follows from the source.
    const int32_t columns = destination.GetWidth() > 0 ? destination.GetWidth() : sh;
    const int32_t iEnd = std::min(sw, rows);
    // Skips the columns that would land below the page. With top 90, 20 rows and a page 100 high,
    // copying starts at column 10, which goes to row 99.
    const int32_t iBegin = std::max(0, destination.top + rows - ph);
    const int32_t jEnd = std::min({sh, columns, pw - destination.left});
    if (iBegin >= iEnd || jEnd <= 0 || sourceRect.left < 0 || sourceRect.top < 0 || destination.left < 0 ||
        destination.top < 0) {
        // The source has been locked since the start, so each way out from here has to unlock it.
        source->Unlock();
        return;
    }
    void* pageBits = nullptr;
    int pagePitch = 0;
    // Opened for reading and writing, since only part of the page is written and the images
    // already on it must survive.
    if (!page->Lock(&pageBits, &pagePitch, 0)) {
        source->Unlock();
        return;
    }
    const auto* from = static_cast<const uint32_t*>(sourceBits);
    auto* to = static_cast<uint32_t*>(pageBits);
    for (int32_t j = 0; j < jEnd; ++j)
        for (int32_t i = iBegin; i < iEnd; ++i)
            to[static_cast<size_t>(destination.top + rows - 1 - i) * static_cast<size_t>(pagePitch) +
               static_cast<size_t>(destination.left + j)] =
                from[static_cast<size_t>(sourceRect.top + j) * static_cast<size_t>(sourcePitch) +
                     static_cast<size_t>(sourceRect.left + i)];
    page->Unlock();
    source->Unlock();
}

void TTextureAtlasData::ReleasePages() {
    for (const TTexturePtr& page : GetPages()) page->Release();
}

// Works on copies of both lists, so the lock is not held during the slow part. The pixel buffers
// are shared, not copied.
void TTextureAtlasData::RestorePages() {
    std::vector<TTexturePtr> pages;
    std::vector<Backup> backups;
    {
        std::lock_guard<std::mutex> lock(mPageLock);
        pages = mPages;
        backups = mBackups;
    }
    for (size_t i = 0; i < pages.size(); ++i) {
        const TTexturePtr& page = pages[i];
        // The page is restored first, so that it has storage to lock and fill.
        page->Restore();
        if (i >= backups.size() || !backups[i]) continue;
        void* bits = nullptr;
        int pitch = 0;
        // Write only is enough here, as the whole image is overwritten. A page that cannot be
        // locked is passed over and the others are still refilled.
        if (!page->Lock(&bits, &pitch, 2)) continue;
        const uint32_t w = page->GetWidth(), h = page->GetHeight();
        for (uint32_t y = 0; y < h; ++y)
            std::memcpy(static_cast<uint32_t*>(bits) + static_cast<size_t>(y) * static_cast<size_t>(pitch),
                        backups[i]->data() + static_cast<size_t>(y) * w, static_cast<size_t>(w) * 4);
        page->Unlock();
    }
}

}  // namespace OC50

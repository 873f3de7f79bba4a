/*
 * Measures how many bytes of textures enter a least recently used set during a frame. UseTexture
 * resolves a drawn texture to the one holding the storage, moves or adds it at the back of the
 * list, and drops entries from the front while the total exceeds the limit. The map points into
 * the list, so both have to change together.
 */
#include "core/render/TTextureTracker.h"

#include "core/render/TAnimatedTextureBase.h"
#include "core/render/TProxyTexture.h"
#include "core/render/TSurfaceTexture.h"
#include "core/shell/TSettings.h"

#include <cstdlib>

using OC50::TTexturePtr;

namespace {

TTextureTracker* gTracker = nullptr;

void DeleteTracker() {
    delete gTracker;
    gTracker = nullptr;
}

}  // namespace

TTextureTracker* TTextureTracker::GetInstance() {
    if (gTracker == nullptr) {
        // The constructor is protected, so a local derived type makes the object; the virtual
        // destructor lets it be deleted through the base.
        struct Made : TTextureTracker {};
        gTracker = new Made();
        std::atexit(&DeleteTracker);
    }
    return gTracker;
}

void TTextureTracker::BeginFrame() {
    const int64_t limit = OC50::TSettings::GetSetting(OC50::TString("virtualvram"), OC50::TString()).ToInt(0);
    if (limit != mLimit) {
        mLimit = limit;
        Clear();
    }
    mFrameThrash = 0;
}

TTexturePtr TTextureTracker::ResolveTexture(const TTexturePtr& texture) {
    if (!texture) return {};
    if (OC50::TSurfaceTexture::Cast(texture.get())) return texture;
    TTexturePtr candidate = texture;
    if (OC50::TAnimatedTextureBase* animated = OC50::AsAnimated(texture.get()))
        candidate = animated->GetCurrentFrameTexture();
    if (candidate && OC50::TProxyTexture::Cast(candidate.get())) return candidate->GetSourceTexture();
    return {};
}

int64_t TTextureTracker::GetTextureBytes(const TTexturePtr& texture) {
    const auto surface = OC50::TSurfaceTexture::Cast(texture.get());
    if (!surface || surface->GetData() == nullptr) return 0;
    uint32_t width = 0, height = 0;
    surface->GetData()->GetSurfaceSize(&width, &height);
    return int64_t{width} * int64_t{height} * 4;
}

void TTextureTracker::UseTexture(TTexturePtr texture) {
    if (!texture) return;
    const TTexturePtr resolved = ResolveTexture(texture);
    // Ordered by owner, a weak key keeps its place after its texture dies and can still be erased.
    const Key key = resolved;
    const auto found = mIndex.find(key);
    if (found != mIndex.end()) {
        // The common case: the most recent texture drawn again.
        if (mEntries.back().texture.lock().get() == resolved.get()) return;
        mEntries.erase(found->second);
        mEntries.push_back(Entry{key, GetTextureBytes(resolved)});
        found->second = std::prev(mEntries.end());
        return;
    }
    const int64_t bytes = GetTextureBytes(resolved);
    mEntries.push_back(Entry{key, bytes});
    mIndex.emplace(key, std::prev(mEntries.end()));
    mTotal += bytes;
    mFrameThrash += bytes;
    // A negative budget can never be met: the loop ends with the set.
    while (mTotal > mLimit && !mEntries.empty()) {
        const Entry& oldest = mEntries.front();
        // The key is read from the list entry, so the map is cleared before the entry is popped.
        mIndex.erase(oldest.texture);
        mTotal -= oldest.bytes;
        mEntries.pop_front();
    }
}

int64_t TTextureTracker::GetFrameThrash() { return mFrameThrash; }

void TTextureTracker::Clear() {
    mTotal = 0;
    mEntries.clear();
    mIndex.clear();
}

/*
 * Supplies the atlas tests with source images, animated textures and a way to read back the packed
 * result. MakeAtlasImage fills an image with AtlasPixel values and registers it with the asset
 * manager, so an atlas can find it by name; ProxyOf and ProxyPixel then fetch the same pixel from
 * the finished page for comparison. FakeAnimatedTextures stands in for the animated texture lookup
 * and must stay alive while lookups are made. The tripwire is state shared by the whole process: a
 * test arms it to run an action in the middle of the atlas's work.
 */
#pragma once
// Shared by the atlas tests: images made in memory under the names the atlas asks for, a fake
// animated texture behind the render side's interface, and readers of a proxy's pixels.
#include "core/foundation/TAssetManager.h"
#include "core/render/TAnimatedTextureBase.h"
#include "core/render/TProxyTexture.h"
#include "core/render/TSurfaceTexture.h"
#include "core/render/TTextureAtlas.h"

#include <atomic>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace qztest {

// A pixel that tells images and positions apart.
inline uint32_t AtlasPixel(int image, int x, int y) {
    // Alpha is always FF; the rest is a sum cut to 24 bits, so pixel (1, 0) of image 0 is FF00010D
    // and pixel (0, 0) of image 1 is FF9E3779. The arithmetic is unsigned, so large values wrap
    // instead of overflowing.
    return 0xFF000000u | ((static_cast<uint32_t>(image) * 0x9E3779u + static_cast<uint32_t>(x) * 0x10Du +
                           static_cast<uint32_t>(y) * 0x7F4Bu) & 0xFFFFFFu);
}

// Counts down on every size query and calls the trigger when it reaches zero (0: never).
inline std::atomic<int>& Tripwire() {
    // A static inside an inline function is one object for all the sources that include this
    // header.
    static std::atomic<int> countdown{0};
    return countdown;
}
inline std::function<void()>& TripwireAction() {
    static std::function<void()> action;
    return action;
}
inline void TouchTripwire() {
    // With the countdown at 3, the third touch runs the action. The counter is already 0 by then,
    // so size queries made by the action itself don't fire it again, and it stays idle until a
    // test arms it anew.
    if (Tripwire().load() > 0 && --Tripwire() == 0 && TripwireAction()) TripwireAction()();
}

class TripwireSurface : public OC50::TSurfaceTexture {
public:
    // Only the width counts, so asking for width and height is one touch. The action runs before
    // the width is read and can still change the answer.
    uint32_t GetWidth() override {
        TouchTripwire();
        return TSurfaceTexture::GetWidth();
    }
};

// A slow in-memory image registered under the name TTextureAtlas::AddFile looks up for file.
inline std::shared_ptr<OC50::TSurfaceTexture> MakeAtlasImage(const std::string& file, uint32_t w, uint32_t h, int id,
                                                              bool noRotate = false) {
    using namespace OC50;
    auto texture = std::make_shared<TripwireSurface>();
    texture->GetData()->flags |= TTextureData::kSlow | TTextureData::kAlpha;
    // A failure here or in the upload returns an empty pointer and registers nothing.
    if (!texture->GetData()->Create(w, h, true)) return {};
    std::vector<TColor32> pixels;
    // Rows are filled top to bottom without padding, matching the w x h upload below.
    for (uint32_t y = 0; y < h; ++y)
        for (uint32_t x = 0; x < w; ++x)
            pixels.emplace_back(AtlasPixel(id, static_cast<int>(x), static_cast<int>(y)));
    if (!texture->GetData()->UploadPixels(w, h, pixels.data())) return {};
    if (noRotate) texture->GetData()->stateFlags |= TTextureData::kNoRotate;
    texture->UpdateSourceRect();
    texture->SetLoadState(TAsset::kLoaded);
    // The options are part of the registered name, so they must match those the atlas asks with or
    // the image won't be found.
    const TString name = AddAssetOptions(TString(file.c_str()), TString("slow,proxyload"));
    texture->SetName(name);
    TAssetManager::GetInstance()->RegisterAsset(name, texture, false);
    return texture;
}

// Frames are plain data set by the test. The sheet rectangle and the frame's size are separate
// fields, so a test can make them differ. An index out of range is stored as it is and then yields
// a size of 0, an empty rectangle and no texture.
class FakeAnimatedTexture : public OC50::TAnimatedTextureBase {
public:
    struct Frame {
        OC50::TRect rect;  // in the sheet
        uint32_t w, h;     // the frame's size
    };

    int GetFrameCount() override { return static_cast<int>(frames.size()); }
    void SetFrame(int index) override { current = index; }
    OC50::TRect GetFrameRect(int index) override {
        return index >= 0 && index < GetFrameCount() ? frames[static_cast<size_t>(index)].rect : OC50::TRect();
    }
    void EnsureLoaded() override { ++ensureLoadedCalls; }
    void LoadFramesFromAtlas() override {
        TouchTripwire();
        // Looks up "name[0]", "name[1]" and so on, without the name's options. Results are
        // appended, so a second call adds the whole set again behind the first.
        for (int i = 0; i < GetFrameCount(); ++i)
            frameList.push_back(OC50::TTexture::Find(OC50::StripAssetOptions(GetName()) +
                                                     OC50::TString::Format(OC50::TString("[%d]"), i)));
    }
    OC50::TTexturePtr GetSheet() override { return sheet; }
    void ClearSheet() override { sheet.reset(); }
    bool HasOwnTexture() override { return ownTexture; }
    bool IsKeepSurface() override { return keepSurface; }
    OC50::TTexturePtr GetCurrentFrameTexture() override {
        // Stays empty until LoadFramesFromAtlas has filled the list, even when the frames
        // themselves are set.
        return current >= 0 && current < static_cast<int>(frameList.size()) ? frameList[static_cast<size_t>(current)]
                                                                             : OC50::TTexturePtr();
    }
    bool IsNoRotate() override { return noRotate; }
    bool DoLoad() override { return true; }

    uint32_t GetWidth() override {
        TouchTripwire();
        return current >= 0 && current < GetFrameCount() ? frames[static_cast<size_t>(current)].w : 0;
    }
    uint32_t GetHeight() override {
        return current >= 0 && current < GetFrameCount() ? frames[static_cast<size_t>(current)].h : 0;
    }
    bool IsSlow() override { return true; }
    bool IsRenderTarget() override { return false; }
    bool GetSourceRect(OC50::TTextureSourceRect*, bool*) override { return false; }

    OC50::TTexturePtr sheet;
    std::vector<Frame> frames;
    int current = 0;
    bool keepSurface = false;
    bool ownTexture = false;
    bool noRotate = false;
    int ensureLoadedCalls = 0;
    std::vector<OC50::TTexturePtr> frameList;
};

// Installs a getter that hands out the fakes by name without options; removed at its end.
class FakeAnimatedTextures {
public:
    FakeAnimatedTextures() {
        // The getter captures this object's address, which is why copying is disabled and the
        // destructor removes it.
        OC50::TAnimatedTextureBase::SetGetter(
            [this](const OC50::TString& name, int) -> std::shared_ptr<OC50::TAnimatedTextureBase> {
                const auto found = mByName.find(OC50::StripAssetOptions(name).CStr());
                if (found == mByName.end()) return {};
                // A fake takes the name of its first lookup, options included; before that its
                // name is empty.
                if (found->second->GetName().IsEmpty()) found->second->SetName(name);
                return found->second;
            });
    }
    ~FakeAnimatedTextures() { OC50::TAnimatedTextureBase::SetGetter(nullptr); }
    FakeAnimatedTextures(const FakeAnimatedTextures&) = delete;
    FakeAnimatedTextures& operator=(const FakeAnimatedTextures&) = delete;

    std::shared_ptr<FakeAnimatedTexture> Add(const std::string& name) {
        auto fake = std::make_shared<FakeAnimatedTexture>();
        fake->SetLoadState(OC50::TAsset::kLoaded);
        // A second Add under the same name replaces the fake for later lookups.
        mByName[name] = fake;
        return fake;
    }
    void Clear() { mByName.clear(); }

private:
    std::map<std::string, std::shared_ptr<FakeAnimatedTexture>> mByName;
};

inline std::shared_ptr<OC50::TProxyTexture> ProxyOf(const std::string& name) {
    return OC50::TProxyTexture::Cast(OC50::TTexture::Find(OC50::TString(name.c_str())).get());
}

// The image's pixel (x, y) as its proxy stores it on the page (turned ones counter-clockwise).
inline uint32_t ProxyPixel(OC50::TProxyTexture& proxy, const uint32_t* page, int pitch, int x, int y) {
    const OC50::TRect& r = proxy.GetRect();
    if (!proxy.IsRotated()) return page[(r.top + y) * pitch + r.left + x];
    // A turned image's width is the height of its rectangle. Pixel (x, y) then lies in column y,
    // row w - 1 - x: with w = 4, (0, 0) is in the bottom row and (3, 0) in the top one. The pitch
    // counts pixels, not bytes.
    const int w = r.GetHeight();
    return page[(r.top + w - 1 - x) * pitch + r.left + y];
}

}  // namespace qztest

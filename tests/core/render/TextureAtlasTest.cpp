// Texture atlases built on the loader thread over the null device: page sizes and placements,
// pixels copied upright and turned, frames of animated textures and their duplicates, work
// units, bad input, stop requests at every check, a page that cannot be made, and a device reset
// restoring the pages.
#include "core/foundation/TAssetManager.h"
#include "core/foundation/TLoader.h"
#include "core/foundation/file_map.h"
#include "core/render/AtlasTestSupport.h"
#include "core/render/RendererTestSupport.h"
#include "core/render/TDrawCache.h"
#include "core/render/TRendererData.h"
#include "core/render/TTextureAtlasData.h"
#include "platform/gpu/null/gpu_device_null.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cinttypes>
#include <cstdio>
#include <thread>

using namespace OC50;
using namespace qztest;

namespace {

// Right and bottom lie one past the last pixel, so an image of 10 by 10 at the origin shows as
// (0,0,10,10). Comparing the strings puts all four edges into a failure message.
std::string Show(const TRect& r) {
    return "(" + std::to_string(r.left) + "," + std::to_string(r.top) + "," + std::to_string(r.right) + "," +
           std::to_string(r.bottom) + ")";
}

// The whole line has to match, so expected messages must be given in full, options in the file
// name included.
bool Contains(const std::vector<std::string>& lines, const std::string& text) {
    return std::find(lines.begin(), lines.end(), text) != lines.end();
}

// Tests make images through Image, build an atlas from their names on the loader thread, then
// compare the page with the pixels AtlasPixel gives for each image's number. Sources and pages are
// thus checked without any stored picture.
class AtlasTest : public RendererFixture {
protected:
    void SetUp() override {
        // A fatal failure in SetUp keeps the test body from running, so the tests can use the
        // device without checking it again.
        ASSERT_TRUE(Start("null"));
        null = static_cast<qzgpu::NullDevice*>(device.get());
        assets.Update();  // the loader
    }
    void TearDown() override {
        // The tripwire and its action are global and outlive a test, so both are cleared before
        // the base takes the renderer down.
        Tripwire() = 0;
        TripwireAction() = nullptr;
        RendererFixture::TearDown();
    }

    // Numbers start at 1 and follow the order of creation: the size before the push plus one,
    // which is the size after it, as stored in imageIds. A file name must therefore be used once
    // per test, or its number would be overwritten.
    std::shared_ptr<TSurfaceTexture> Image(const std::string& file, uint32_t w, uint32_t h, bool noRotate = false) {
        auto image = MakeAtlasImage(file, w, h, static_cast<int>(images.size()) + 1, noRotate);
        EXPECT_TRUE(image) << file;
        images.push_back(image);
        imageIds[file] = static_cast<int>(images.size());
        return image;
    }

    // Waits for the loader to finish the atlas, dropping finished jobs as the main loop does.
    void WaitFor(const std::shared_ptr<TAsset>& asset) {
        // The state is polled because the build ends on another thread. Updating inside the loop
        // lets the manager do its share while the test waits.
        while (asset->GetLoadState() == TAsset::kNotLoaded) {
            assets.Update();
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        // The state can change during the sleep, after the last update in the loop; this one takes
        // care of a job that finished in that gap.
        assets.Update();
    }

    // Files have to be named before Finish, since a finished atlas takes no more. The result may
    // be loaded or failed, so callers check the state themselves.
    std::shared_ptr<TTextureAtlas> Build(const std::vector<std::string>& files) {
        auto atlas = TTextureAtlas::Create(TString());
        for (const std::string& file : files) atlas->AddFile(TString(file.c_str()));
        atlas->Finish(false);
        WaitFor(atlas);
        return atlas;
    }

    // Every pixel of the image equals what its proxy shows on the page.
    void ExpectImageOnPage(const std::string& file) {
        SCOPED_TRACE(file);
        auto proxy = ProxyOf(file);
        ASSERT_TRUE(proxy);
        auto page = proxy->GetSourceTexture();
        void* bits = nullptr;
        int pitch = 0;
        // The pitch counts 32-bit pixels, not bytes. No assertion stands between here and Unlock,
        // so the page cannot be left locked by an early return.
        ASSERT_TRUE(page->Lock(&bits, &pitch, 1));
        const int id = imageIds[file];
        // Differences are counted and checked once, so a bad copy gives one failure and not
        // thousands.
        int wrong = 0;
        for (uint32_t y = 0; y < proxy->GetHeight(); ++y)
            for (uint32_t x = 0; x < proxy->GetWidth(); ++x)
                if (ProxyPixel(*proxy, static_cast<uint32_t*>(bits), pitch, static_cast<int>(x), static_cast<int>(y)) !=
                    AtlasPixel(id, static_cast<int>(x), static_cast<int>(y)))
                    ++wrong;
        page->Unlock();
        EXPECT_EQ(wrong, 0);
    }

    // Copies the page without the padding a pitch may add, so pixel (x, y) is at y x width + x. A
    // page that cannot be locked gives an empty result, which a caller has to tell apart from a
    // match.
    static std::vector<uint32_t> ReadPage(const TTexturePtr& page) {
        std::vector<uint32_t> out;
        void* bits = nullptr;
        int pitch = 0;
        if (!page->Lock(&bits, &pitch, 1)) return out;
        for (uint32_t y = 0; y < page->GetHeight(); ++y)
            for (uint32_t x = 0; x < page->GetWidth(); ++x) out.push_back(static_cast<uint32_t*>(bits)[y * pitch + x]);
        page->Unlock();
        return out;
    }

    // Members are destroyed in reverse order, so the images go before the manager, and both go
    // before anything the base fixture holds.
    TAssetManager assets;
    qzgpu::NullDevice* null = nullptr;
    std::vector<std::shared_ptr<TSurfaceTexture>> images;
    std::map<std::string, int> imageIds;
};

TEST_F(AtlasTest, PageSizesAndPlacements) {
    struct Placed {
        const char* file;
        // The place as it lies on the page: an image of 20 by 300 that was turned has a rectangle
        // 300 wide and 20 high.
        TRect rect;
        bool rotated;
    };
    struct Case {
        const char* what;
        std::vector<std::pair<uint32_t, uint32_t>> sizes;
        uint32_t pageW, pageH;
        std::vector<Placed> placed;
    };
    // One pixel is kept free between neighbours. Two squares of 64 need 64 + 1 + 64 = 129 in a
    // row, just too much for 128, so the page is 136 wide and the second square starts at 65. In
    // the last case the turned image starts at row 21, below 20 rows and the gutter.
    const Case cases[] = {
        {"the lower bound on both sides", {{10, 10}}, 32, 32, {{"0.png", {0, 0, 10, 10}, false}}},
        {"a power of two", {{256, 256}}, 256, 256, {{"0.png", {0, 0, 256, 256}, false}}},
        {"the height grows by semitones", {{100, 100}}, 128, 105, {{"0.png", {0, 0, 100, 100}, false}}},
        {"the gutter keeps two squares from one row", {{64, 64}, {64, 64}}, 136, 128,
         {{"0.png", {0, 0, 64, 64}, false}, {"1.png", {65, 0, 129, 64}, false}}},
        {"one above the other, the tall one turned", {{300, 20}, {20, 300}}, 512, 42,
         {{"0.png", {0, 0, 300, 20}, false}, {"1.png", {0, 21, 300, 41}, true}}},
    };
    int round = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The images of earlier rounds stay alive in the fixture, so each round needs names of its
        // own.
        const std::string prefix = "sizes" + std::to_string(round++) + "/";
        std::vector<std::string> files;
        for (size_t i = 0; i < c.sizes.size(); ++i) {
            files.push_back(prefix + std::to_string(i) + ".png");
            Image(files.back(), c.sizes[i].first, c.sizes[i].second);
        }
        auto atlas = Build(files);
        ASSERT_EQ(atlas->GetLoadState(), TAsset::kLoaded);
        const std::vector<TTexturePtr> pages = atlas->GetData()->GetPages();
        // A fatal check, because pages[0] is read right after it.
        ASSERT_EQ(pages.size(), 1u);
        EXPECT_EQ(pages[0]->GetWidth(), c.pageW);
        EXPECT_EQ(pages[0]->GetHeight(), c.pageH);
        for (const Placed& p : c.placed) {
            auto proxy = ProxyOf(prefix + p.file);
            ASSERT_TRUE(proxy) << p.file;
            EXPECT_EQ(Show(proxy->GetRect()), Show(p.rect)) << p.file;
            EXPECT_EQ(proxy->IsRotated(), p.rotated) << p.file;
            EXPECT_EQ(proxy->GetSourceTexture(), pages[0]);
            ExpectImageOnPage(prefix + p.file);
        }
        EXPECT_FLOAT_EQ(atlas->GetProgress(), 1.0f);
    }
}

TEST_F(AtlasTest, ProxiesAnswerToTheFileNames) {
    Image("pics/shell.png", 40, 12);
    Image("pics/tall.png", 9, 70);
    Image("pics/keep.png?norotate", 9, 70, true);
    auto atlas = Build({"pics/shell.png", "pics/tall.png", "pics/keep.png?norotate"});
    ASSERT_EQ(atlas->GetLoadState(), TAsset::kLoaded);
    // Under the file name, without the extension, and with the other options it carried.
    EXPECT_EQ(TTexture::Find(TString("pics/shell")), ProxyOf("pics/shell.png"));
    // Get with the extension and Find without it must lead to the same proxy, so code that asks
    // for the file gets the piece on the page.
    EXPECT_EQ(TTexture::Get(TString("pics/shell.png")), ProxyOf("pics/shell.png"));
    auto kept = ProxyOf("pics/keep.png?norotate");
    ASSERT_TRUE(kept);
    EXPECT_TRUE(kept->IsNoRotate());
    // An image of this shape may be turned to lie flat, as the sizes test shows for a tall one, so
    // the option has to reach the packing.
    EXPECT_FALSE(kept->IsRotated());
    EXPECT_EQ(TTexture::Find(TString("pics/keep.png")), kept);
    for (const char* file : {"pics/shell.png", "pics/tall.png", "pics/keep.png?norotate"}) ExpectImageOnPage(file);
    // Width and height are those of the image even if it lies turned on the page; callers need not
    // know about the turn.
    EXPECT_EQ(ProxyOf("pics/tall.png")->GetWidth(), 9u);
    EXPECT_EQ(ProxyOf("pics/tall.png")->GetHeight(), 70u);
    // The atlas keeps its proxies alive; the registry does not.
    atlas.reset();
    assets.Update();
    // The proxy of shell.png is the one looked up because no variable in this test holds it.
    EXPECT_FALSE(ProxyOf("pics/shell.png"));
}

TEST_F(AtlasTest, RegistrationProgressAndWork) {
    auto unnamed = TTextureAtlas::Create(TString());
    char key[40];
    // An atlas without a name is registered under its own address in hexadecimal. The key is built
    // while the object lives and is used again below, after it is gone.
    std::snprintf(key, sizeof(key), "atlas:%" PRIxPTR, reinterpret_cast<uintptr_t>(unnamed.get()));
    EXPECT_EQ(assets.FindAsset(TString(key)), unnamed);
    // With no work added there is nothing to divide by, and progress has to be 0.
    EXPECT_FLOAT_EQ(unnamed->GetProgress(), 0.0f);
    unnamed->AddFile(TString("nothing/at/all.png"));  // names nothing: ignored quietly
    RegisterMemoryFile(TString("work/readme.txt"), "text", 4);
    unnamed->AddFile(TString("work/readme.txt"));  // no image file
    EXPECT_EQ(unnamed->GetData()->totalWork.load(), 0);
    EXPECT_TRUE(unnamed->GetData()->plainTextures.empty());
    // Finishing an atlas without files is allowed: it loads with no work done, so progress stays
    // at 0.
    unnamed->Finish(false);
    WaitFor(unnamed);
    EXPECT_EQ(unnamed->GetLoadState(), TAsset::kLoaded);
    EXPECT_FLOAT_EQ(unnamed->GetProgress(), 0.0f);  // nothing was added
    unnamed.reset();
    assets.Update();
    // Registration must not keep the atlas alive, or the entry would still be found here.
    EXPECT_FALSE(assets.FindAsset(TString(key)));

    auto named = TTextureAtlas::Create(TString("sea"));
    EXPECT_EQ(assets.FindAsset(TString("sea")), named);

    // One image loaded, one still queued: 1 + 2 units.
    Image("work/loaded.png", 8, 8);
    RegisterMemoryFile(TString("work/queued.png"), "not an image", 12);
    // With the loader paused, the queued image cannot finish loading before its work is counted;
    // otherwise the total could be 2 or 3, depending on timing.
    assets.GetLoader()->Pause();
    named->AddFile(TString("work/loaded.png"));
    named->AddFile(TString("work/queued.png"));
    EXPECT_EQ(named->GetData()->totalWork.load(), 3);
    assets.GetLoader()->Resume();
    EXPECT_FLOAT_EQ(named->GetProgress(), 0.0f);  // not finished yet
    named->Finish(false);
    named->Finish(false);  // a second finish does nothing
    // This comes after Finish, so it must be refused with a warning and leave the list alone,
    // which the loader may already be reading.
    named->AddFile(TString("work/loaded.png"));
    WaitFor(named);
    const std::vector<std::string> lines = log.Take();
    EXPECT_TRUE(Contains(lines, "Warning: TTextureAtlas::AddFile: the atlas is finished, work/loaded.png is not added"));
    EXPECT_EQ(named->GetLoadState(), TAsset::kLoaded);
    // The image that could not be decoded still counts as work done, or progress would stop short
    // of 1.
    EXPECT_FLOAT_EQ(named->GetProgress(), 1.0f);
    EXPECT_TRUE(ProxyOf("work/loaded.png"));
    // The damaged file decodes to nothing and is left out.
    EXPECT_FALSE(ProxyOf("work/queued.png"));
    EXPECT_TRUE(Contains(lines, "Warning: TTextureAtlasData::BuildPage: [work/queued.png?proxyload,slow] 0x0 has no pixels, left out"));
    ShutdownFileSystem();
}

TEST_F(AtlasTest, FramesOfAnimatedTextures) {
    FakeAnimatedTextures fakes;
    // The sheet is number 7 and is made without Image, so it has no entry in imageIds; the
    // comparison below passes the 7 itself.
    auto sheet = MakeAtlasImage("anim/sheet.png", 64, 32, 7);
    ASSERT_TRUE(sheet);
    auto crab = fakes.Add("anim/crab.xml");
    crab->sheet = sheet;
    // Each frame is a rectangle on the sheet followed by its width and height.
    crab->frames = {{{0, 0, 16, 16}, 16, 16},
                    {{16, 0, 40, 10}, 24, 10},
                    {{0, 0, 16, 16}, 16, 16},       // the same as frame 0
                    {{56, 20, 72, 40}, 16, 20}};    // reaches past the sheet
    auto gull = fakes.Add("anim/gull.xml");
    gull->sheet = sheet;
    gull->frames = {{{0, 16, 8, 32}, 8, 16}};
    // With the surface kept and a texture of its own, gull is the counterpart of crab in the last
    // checks: its sheet stays and the atlas does not hold it.
    gull->keepSurface = true;
    gull->ownTexture = true;

    auto atlas = TTextureAtlas::Create(TString("frames"));
    atlas->AddFile(TString("anim/crab.xml"));
    atlas->AddFile(TString("anim/gull.xml"));
    // One unit for each animated texture, as the frames are not counted until the build reaches
    // them.
    EXPECT_EQ(atlas->GetData()->totalWork.load(), 2);
    log.Take();
    atlas->Finish(false);
    WaitFor(atlas);
    ASSERT_EQ(atlas->GetLoadState(), TAsset::kLoaded);
    // This comes to 5: the four frames of crab, the repeated one included, and the one of gull.
    EXPECT_EQ(atlas->GetData()->totalWork.load(), 2 + 3);  // a unit per frame
    EXPECT_TRUE(Contains(log.Take(), "Bad TTextureInfo [anim/crab.xml[3]] sourceRect[56,20][72,40] sourceTexture 64,32"));

    auto first = ProxyOf("anim/crab.xml[0]");
    auto again = ProxyOf("anim/crab.xml[2]");
    ASSERT_TRUE(first && again);
    // A repeated frame gets a proxy of its own but shares the place on the page, so the pixels are
    // stored once.
    EXPECT_NE(first, again);
    EXPECT_EQ(Show(first->GetRect()), Show(again->GetRect()));
    EXPECT_EQ(first->IsRotated(), again->IsRotated());
    EXPECT_FALSE(TTexture::Find(TString("anim/crab")));  // frame names keep their index only

    // Each frame's pixels are the sheet's rectangle; the clamped one only its part on the sheet.
    struct FrameCase {
        const char* name;
        // The part that must be on the page. The frame from (56,20) to (72,40) is cut by the 64 by
        // 32 sheet to 8 by 12 pixels.
        TRect sheetRect;
    } frames[] = {{"anim/crab.xml[0]", {0, 0, 16, 16}},
                  {"anim/crab.xml[1]", {16, 0, 40, 10}},
                  {"anim/crab.xml[3]", {56, 20, 64, 32}},
                  {"anim/gull.xml[0]", {0, 16, 8, 32}}};
    for (const FrameCase& f : frames) {
        SCOPED_TRACE(f.name);
        auto proxy = ProxyOf(f.name);
        ASSERT_TRUE(proxy);
        auto page = proxy->GetSourceTexture();
        void* bits = nullptr;
        int pitch = 0;
        ASSERT_TRUE(page->Lock(&bits, &pitch, 1));
        int wrong = 0;
        for (int y = 0; y < f.sheetRect.GetHeight(); ++y)
            for (int x = 0; x < f.sheetRect.GetWidth(); ++x)
                if (ProxyPixel(*proxy, static_cast<uint32_t*>(bits), pitch, x, y) !=
                    AtlasPixel(7, f.sheetRect.left + x, f.sheetRect.top + y))
                    ++wrong;
        page->Unlock();
        EXPECT_EQ(wrong, 0);
    }

    // The animated textures took their frames; the one without a texture of its own is held,
    // the sheet of the one without "keepsurface" was let go.
    ASSERT_EQ(crab->frameList.size(), 4u);
    // The repeated frame still stands at its own index, so animation code can count frames without
    // knowing about duplicates.
    EXPECT_EQ(crab->frameList[2], again);
    ASSERT_EQ(gull->frameList.size(), 1u);
    EXPECT_FALSE(crab->GetSheet());
    EXPECT_EQ(gull->GetSheet(), sheet);
    ASSERT_EQ(atlas->GetData()->heldAnimatedTextures.size(), 1u);
    EXPECT_EQ(atlas->GetData()->heldAnimatedTextures[0], crab);
    // The list of repeated frames serves the build and has to be empty once their proxies exist.
    EXPECT_TRUE(atlas->GetData()->duplicates.empty());
}

TEST_F(AtlasTest, ImagesThatFitNoPage) {
    // Too long for any page turned or not, too tall for a no-rotate image, no pixels at all,
    // and a file named twice: logged and left out, everything else placed, no empty page.
    Image("bad/long.png", 3000, 10);
    Image("bad/tall.png?norotate", 10, 3000, true);
    Image("bad/fine.png", 20, 20);
    Image("bad/turnable.png", 10, 2048);
    FakeAnimatedTextures fakes;
    auto empty = fakes.Add("bad/empty.xml");
    empty->sheet = MakeAtlasImage("bad/sheet.png", 8, 8, 3);
    // The second frame has a full rectangle but a width of 0. The size given with the frame
    // decides, so it has no pixels either.
    empty->frames = {{{0, 0, 0, 0}, 0, 0}, {{0, 0, 8, 8}, 0, 8}};
    log.Take();
    // fine.png is named twice on purpose; the second mention must neither fail the build nor
    // disturb the first.
    auto atlas = Build({"bad/long.png", "bad/tall.png?norotate", "bad/fine.png", "bad/fine.png", "bad/turnable.png",
                        "bad/empty.xml"});
    ASSERT_EQ(atlas->GetLoadState(), TAsset::kLoaded);
    const std::vector<std::string> lines = log.Take();
    // The name is logged with the options the atlas added to it, so the bare file name would not
    // match.
    EXPECT_TRUE(Contains(lines, "Warning: TTextureAtlasData::BuildPage: [bad/long.png?proxyload,slow] 3000x10 fits no page, left out"));
    EXPECT_TRUE(Contains(lines, "Warning: TTextureAtlasData::BuildPage: [bad/tall.png?norotate,proxyload,slow] 10x3000 fits no page, left out"));
    EXPECT_TRUE(Contains(lines, "Warning: TTextureAtlasData::BuildPage: [bad/empty.xml[0]] 0x0 has no pixels, left out"));
    EXPECT_TRUE(Contains(lines, "Warning: TTextureAtlasData::BuildPage: [bad/empty.xml[1]] 0x8 has no pixels, left out"));
    EXPECT_FALSE(ProxyOf("bad/long.png"));
    EXPECT_FALSE(ProxyOf("bad/tall.png"));
    ExpectImageOnPage("bad/fine.png");
    ExpectImageOnPage("bad/turnable.png");
    const std::vector<TTexturePtr> pages = atlas->GetData()->GetPages();
    ASSERT_EQ(pages.size(), 1u);
    // The page side ends at 2048, so the longest image that fits takes the whole width once
    // turned.
    EXPECT_EQ(pages[0]->GetWidth(), 2048u);  // the 10 by 2048 image lies turned

    // Only images without pixels: no page at all.
    auto nothing = fakes.Add("bad/nothing.xml");
    nothing->frames = {{{0, 0, 0, 0}, 0, 0}};
    nothing->sheet = empty->sheet;
    auto none = Build({"bad/nothing.xml"});
    EXPECT_EQ(none->GetLoadState(), TAsset::kLoaded);
    // Leaving out every image is not a failure: the atlas loads, but no empty page may be made for
    // it.
    EXPECT_TRUE(none->GetData()->GetPages().empty());
}

TEST_F(AtlasTest, MoreImagesThanOnePageHolds) {
    std::vector<std::string> files;
    for (int i = 0; i < 5; ++i) {
        files.push_back("many/" + std::to_string(i) + ".png");
        // Two of these fit a page of 2048 when stacked, 1000 + 1 + 1000 = 2001, but a third does
        // not, turned or not. Five of them therefore need at least three pages.
        Image(files.back(), 1500, 1000);
    }
    files.push_back("many/small.png");
    Image(files.back(), 30, 30);
    auto atlas = Build(files);
    ASSERT_EQ(atlas->GetLoadState(), TAsset::kLoaded);
    const std::vector<TTexturePtr> pages = atlas->GetData()->GetPages();
    // At least three and not exactly three, so the test does not depend on how the small image is
    // placed.
    ASSERT_GE(pages.size(), 3u);
    for (const TTexturePtr& page : pages) {
        EXPECT_LE(page->GetWidth(), 2048u);
        EXPECT_LE(page->GetHeight(), 2048u);
    }
    // The last page is sized for what was left over, not the largest page.
    EXPECT_LT(pages.back()->GetWidth() * pages.back()->GetHeight(), 2048u * 2048u);
    for (const std::string& file : files) ExpectImageOnPage(file);
}

// The build runs on the loader thread while the main thread draws frames from an atlas built
// before and reads the progress of the one being built.
TEST_F(AtlasTest, BuildWhileFramesAreDrawn) {
    Image("frames/old.png", 40, 40);
    auto built = Build({"frames/old.png"});
    ASSERT_EQ(built->GetLoadState(), TAsset::kLoaded);
    // The buffers have to exist before the first frame is drawn below.
    renderer->GetData()->drawCache->InitBuffers();
    std::vector<std::string> files;
    for (int i = 0; i < 40; ++i) {
        files.push_back("frames/" + std::to_string(i) + ".png");
        // Widths run from 20 to 215 and heights from 90 down to 51, so the packing gets many
        // different shapes.
        Image(files.back(), 20 + static_cast<uint32_t>(i) * 5, 90 - static_cast<uint32_t>(i));
    }
    auto atlas = TTextureAtlas::Create(TString());
    for (const std::string& file : files) atlas->AddFile(TString(file.c_str()));
    atlas->Finish(false);
    float progress = 0;
    // Each turn reads the progress, draws a whole frame and updates the manager, so the main
    // thread keeps using the renderer for as long as the build runs.
    while (atlas->GetLoadState() == TAsset::kNotLoaded) {
        const float now = atlas->GetProgress();
        // The loader may reach the end before the main thread's update marks the atlas loaded.
        EXPECT_GE(now, progress);
        EXPECT_LE(now, 1.0f);
        progress = now;
        ASSERT_TRUE(renderer->BeginDraw());
        renderer->Begin2d();
        // Drawn from the page finished earlier, so the frame does not depend on the build still
        // going on.
        ProxyOf("frames/old.png")->Draw(TDrawSpec(TVec2(20, 20), 1, 1, 0));
        renderer->End2d();
        renderer->EndDraw(1);
        assets.Update();
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    ASSERT_EQ(atlas->GetLoadState(), TAsset::kLoaded);
    EXPECT_FLOAT_EQ(atlas->GetProgress(), 1.0f);
    for (const std::string& file : files) ExpectImageOnPage(file);
}

// Turned copies cut to their source and page: logged, cut, and nothing at all once a cut leaves
// nothing; whatever is copied lies where a proxy over the destination looks for it.
TEST_F(AtlasTest, TurnedCopiesAreCutToBothTextures) {
    auto source = Image("cut/source.png", 12, 8);
    struct Case {
        const char* what;
        // A turned copy swaps the sides: the source of 12 by 8 goes to a destination 8 wide and 12
        // high.
        TRect destination, sourceRect;
        // Cutting the source rectangle {4,2,16,10} at 12 by 8 leaves 8 x 6 = 48 pixels. Rows 10 to
        // 22 cut at the page's 16 leave 6 rows of 8, also 48.
        int copied;  // pixels written
        const char* logged;
    } cases[] = {
        {"whole", {2, 3, 10, 15}, {0, 0, 12, 8}, 96, nullptr},
        {"source rectangle past the source", {2, 3, 10, 15}, {4, 2, 16, 10}, 48,
         "TTextureAtlasData::CopyPixelsRotated given bad source rect. [cut/source.png?proxyload,slow]"},
        {"past the page's bottom", {0, 10, 8, 22}, {0, 0, 12, 8}, 48,
         "TTextureAtlasData::CopyPixelsRotated given bad dest rect. [cut/source.png?proxyload,slow]"},
        {"below the page", {0, 40, 8, 52}, {0, 0, 12, 8}, 0,
         "TTextureAtlasData::CopyPixelsRotated given bad dest rect. [cut/source.png?proxyload,slow]"},
        {"source corner past the source", {0, 0, 8, 12}, {20, 0, 32, 8}, 0,
         "TTextureAtlasData::CopyPixelsRotated given bad source rect. [cut/source.png?proxyload,slow]"},
    };
    const int id = imageIds["cut/source.png"];
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A new page for each case, since the written pixels are found by being different from the
        // zeros it starts with.
        auto page = TSurfaceTexture::Create(16, 16, true, 0, true, true);
        ASSERT_TRUE(page);
        // Emptied here so that a case which should log nothing can be checked for an empty log.
        log.Take();
        TTextureAtlasData::CopyPixelsRotated(c.destination, page, c.sourceRect, source);
        const std::vector<std::string> lines = log.Take();
        if (c.logged != nullptr) EXPECT_TRUE(Contains(lines, c.logged)) << testing::PrintToString(lines);
        else EXPECT_TRUE(lines.empty()) << testing::PrintToString(lines);
        const std::vector<uint32_t> pixels = ReadPage(page);
        EXPECT_EQ(static_cast<int>(std::count_if(pixels.begin(), pixels.end(), [](uint32_t p) { return p != 0; })),
                  c.copied);
        // Image pixel (x, y) of the source rectangle at stored column left + y, row bottom - 1 - x.
        const int w = c.destination.GetHeight();
        // The limits skip the part of the rectangle that lies outside the 12 by 8 source, where
        // there is no pixel to expect.
        for (int y = 0; y < c.sourceRect.GetHeight() && y < 8 - c.sourceRect.top; ++y)
            for (int x = 0; x < c.sourceRect.GetWidth() && x < 12 - c.sourceRect.left; ++x) {
                // For the whole copy to {2,3,10,15}, image pixel (0, 0) is expected at column 2,
                // row 3 + 12 - 1 = 14, the lower left corner; moving right in the image moves up
                // on the page.
                const int column = c.destination.left + y, row = c.destination.top + w - 1 - x;
                // Pixels past the 16 by 16 page were cut away, and a case that copies nothing has
                // none to compare; its count of 0 is checked above.
                if (column >= 16 || row >= 16 || c.copied == 0) continue;
                EXPECT_EQ(pixels[static_cast<size_t>(row) * 16 + column],
                          AtlasPixel(id, c.sourceRect.left + x, c.sourceRect.top + y))
                    << x << "," << y;
            }
    }
}

// A device loss while the built atlas is drawn: the pages come back from their backups.
TEST_F(AtlasTest, DeviceResetRestoresThePages) {
    Image("reset/a.png", 50, 30);
    Image("reset/b.png", 20, 60);
    auto atlas = Build({"reset/a.png", "reset/b.png"});
    ASSERT_EQ(atlas->GetLoadState(), TAsset::kLoaded);
    const std::vector<TTexturePtr> pages = atlas->GetData()->GetPages();
    ASSERT_EQ(pages.size(), 1u);
    const std::vector<uint32_t> before = ReadPage(pages[0]);
    // An empty result would mean the page could not be locked, and two empty results would compare
    // equal at the end.
    ASSERT_FALSE(before.empty());

    // Used before the loss and after the restore, so the same drawing has to work with both the
    // first and the restored device texture.
    auto draw = [&] {
        ASSERT_TRUE(renderer->BeginDraw());
        renderer->Begin2d();
        ProxyOf("reset/a.png")->Draw(TDrawSpec(TVec2(10, 10), 1, 1, 0));
        ProxyOf("reset/b.png")->Draw(TDrawSpec(TVec2(30, 20), 1, 1, 0));
        renderer->End2d();
        renderer->EndDraw(1);
    };
    draw();
    null->InjectDeviceLoss(1);
    EXPECT_EQ(device->TestCooperativeLevel(), qzgpu::kErrDeviceLost);
    // The steps from here have a fixed order: mark the device lost, release, reset, mark it reset,
    // restore the assets, and then mark it restored.
    impl->SetDeviceState(TRendererImpl::kStateLost);
    assets.ReleaseAll();
    // The device first answers that it is lost and then that it can be reset; Reset is called
    // after the second answer.
    EXPECT_EQ(device->TestCooperativeLevel(), qzgpu::kErrDeviceNotReset);
    // Releasing gives up the device texture but not the page object, so the proxies stay valid and
    // find their page again later.
    EXPECT_FALSE(TSurfaceTexture::Cast(pages[0].get())->GetDeviceTexture());
    ASSERT_EQ(device->Reset(Params()), qzgpu::kOk);
    impl->SetDeviceState(TRendererImpl::kStateReset);
    assets.RestoreAll();
    impl->SetDeviceState(TRendererImpl::kStateRestored);
    // Nothing was built again in between, so equal pixels must come from what the pages keep
    // outside the device.
    EXPECT_EQ(ReadPage(pages[0]), before);
    draw();
    ExpectImageOnPage("reset/b.png");
}

TEST_F(AtlasTest, APageThatCannotBeMadeFailsTheBuild) {
    Image("lost/a.png", 10, 10);
    auto atlas = TTextureAtlas::Create(TString());
    atlas->AddFile(TString("lost/a.png"));
    // The device refuses every page; the build gives up instead of trying for ever (the runner's
    // limit on the test would end that).
    null->RefuseTextureFormat(qzgpu::Format::A8R8G8B8);
    // Drops the lines from setting up, so the error found below comes from this build.
    log.Take();
    atlas->Finish(false);
    WaitFor(atlas);
    // An image that fits nowhere is left out and the atlas still loads; a page that cannot be made
    // fails the whole atlas.
    EXPECT_EQ(atlas->GetLoadState(), TAsset::kFailed);
    EXPECT_TRUE(Contains(log.Take(), "ERROR: TTextureAtlasData::BuildPage: Error! No page of 32x32 could be made"));
    EXPECT_TRUE(atlas->GetData()->GetPages().empty());
}

// Proxies of one page draw as one batch with the page bound once.
TEST_F(AtlasTest, APageDrawsAsOneBatch) {
    std::vector<std::string> files;
    for (int i = 0; i < 12; ++i) {
        files.push_back("batch/" + std::to_string(i) + ".png");
        Image(files.back(), 8 + static_cast<uint32_t>(i) * 3, 40 - static_cast<uint32_t>(i) * 2);
    }
    auto atlas = Build(files);
    // The single batch depends on all twelve images sharing a page, so the test stops here if they
    // do not.
    ASSERT_EQ(atlas->GetData()->GetPages().size(), 1u);
    const qzgpu::TexturePtr page =
        TSurfaceTexture::Cast(atlas->GetData()->GetPages()[0].get())->GetDeviceTexture();
    renderer->GetData()->drawCache->InitBuffers();
    // The counters run on from earlier calls, so the test compares differences with these starting
    // values.
    const uint32_t bindsBefore = null->CallCount(qzgpu::CallKind::SetTexture);
    const uint32_t drawsBefore = null->DrawCount();
    ASSERT_TRUE(renderer->BeginDraw());
    renderer->Begin2d();
    for (size_t i = 0; i < files.size(); ++i)
        ProxyOf(files[i])->Draw(TDrawSpec(TVec2(static_cast<float>(i * 4), 5), 1, 1, 0));
    renderer->End2d();
    renderer->EndDraw(1);
    // Twelve Draw calls are gathered into one call to the device, since nothing between them
    // changes the texture.
    EXPECT_EQ(null->DrawCount() - drawsBefore, 1u);
    EXPECT_EQ(null->LastDrawTextures()[0], page);
    EXPECT_EQ(null->CallCount(qzgpu::CallKind::SetTexture) - bindsBefore, 1u);
}

// A stop request at each of the build's checks in turn: the build ends there, logs what it
// stopped, the atlas fails, and nothing is lost or freed twice.
class AtlasStop : public RendererFixture {
protected:
    // No manager is set up here, unlike in AtlasTest, because each round of the test makes its
    // own.
    void SetUp() override { ASSERT_TRUE(Start("null")); }
    void TearDown() override {
        Tripwire() = 0;
        TripwireAction() = nullptr;
        RendererFixture::TearDown();
    }
};

TEST_F(AtlasStop, AtEveryCheck) {
    // Each flag records that a certain way out was seen in some round. Without them the test would
    // still pass if every stop came at the same place.
    bool sawPlainAbort = false, sawSecondLoopAbort = false, sawProcessAbort = false, sawSuccess = false;
    // The stop moves one size query later each round until a build gets through to the end. The 60
    // is an upper bound; if it were too low, the check on sawSuccess would fail.
    for (int at = 1; at <= 60 && !sawSuccess; ++at) {
        SCOPED_TRACE(testing::Message() << "stop at size query " << at);
        {
            // The stop request is made to this manager's loader, so each round gets a new one. It
            // is declared first and so destroyed last, after the atlas and the images.
            TAssetManager assets;
            // Needed before GetLoader is called below, as the loader comes with the first update.
            assets.Update();
            FakeAnimatedTextures fakes;
            std::vector<std::shared_ptr<TSurfaceTexture>> held;
            for (int i = 0; i < 3; ++i)
                held.push_back(MakeAtlasImage("stop/" + std::to_string(i) + ".png", 40 + static_cast<uint32_t>(i) * 30,
                                              30, i));
            // Two squares of 1100 need 2201 pixels in a row or a column, more than a page of 2048,
            // so the build has to make a second page and its checks there are reached too.
            held.push_back(MakeAtlasImage("stop/big.png", 1100, 1100, 9));
            held.push_back(MakeAtlasImage("stop/big2.png", 1100, 1100, 10));
            auto fish = fakes.Add("stop/fish.xml");
            fish->sheet = MakeAtlasImage("stop/sheet.png", 32, 16, 4);
            // The third frame repeats the first, so some rounds stop a build that has a duplicate
            // to deal with.
            fish->frames = {{{0, 0, 16, 16}, 16, 16}, {{16, 0, 32, 16}, 16, 16}, {{0, 0, 16, 16}, 16, 16}};
            auto atlas = TTextureAtlas::Create(TString());
            for (const char* file : {"stop/0.png", "stop/fish.xml", "stop/1.png", "stop/big.png", "stop/2.png",
                                     "stop/big2.png"})
                atlas->AddFile(TString(file));
            // Runs when the count below is used up and asks the loader to stop in the middle of
            // its own build.
            TripwireAction() = [loader = assets.GetLoader()] { loader->RequestStop(); };
            // Set after the images were made and added, so size queries made while setting up do
            // not use up the count.
            Tripwire() = at;
            log.Take();
            atlas->Finish(false);
            while (atlas->GetLoadState() == TAsset::kNotLoaded)
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
            // The count starts at 1 or more, so 0 means the stop was triggered. This has to be
            // read before the next line clears the tripwire.
            const bool stopped = Tripwire().load() == 0;
            Tripwire() = 0;
            const std::vector<std::string> lines = log.Take();
            if (atlas->GetLoadState() == TAsset::kLoaded) {
                sawSuccess = true;
            } else {
                EXPECT_EQ(atlas->GetLoadState(), TAsset::kFailed);
                // A failed atlas is accepted only if the stop was requested; a build that fails by
                // itself is an error.
                EXPECT_TRUE(stopped);
                sawPlainAbort |= Contains(lines, "TTextureAtlasData::BuildTextures: Aborting the build!");
                sawSecondLoopAbort |= Contains(lines, "TTextureAtlasData::BuildTextures: Aborting the build (second loop)!");
                sawProcessAbort |= Contains(lines, "TTextureAtlasData::Process: Error! Aborting the build!");
            }
            // The action holds a pointer to this round's loader, so it is dropped before the
            // manager is destroyed at the end of the block.
            TripwireAction() = nullptr;
        }
    }
    // All three messages must have turned up over the rounds, which shows that the stops reached
    // each of the places where the build gives up.
    EXPECT_TRUE(sawPlainAbort);
    EXPECT_TRUE(sawSecondLoopAbort);
    EXPECT_TRUE(sawProcessAbort);
    EXPECT_TRUE(sawSuccess);
}

}  // namespace

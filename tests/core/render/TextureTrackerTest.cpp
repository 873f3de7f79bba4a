// The texture-thrash meter: what each use of a texture counts, against the "virtualvram" budget,
// alone and through the renderer's frames on the null device.
#include "core/foundation/TAssetManager.h"
#include "core/render/RendererTestSupport.h"
#include "core/render/TNullTexture.h"
#include "core/render/TProxyTexture.h"
#include "core/render/TSurfaceTexture.h"
#include "core/render/TTextureTracker.h"
#include "core/shell/TSettings.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

using namespace OC50;

namespace {

// Animated textures live in the sprite library; this stands in for one, answering its frame.
class FakeAnimated : public TTexture {
public:
    uint32_t GetWidth() override { return 1; }
    uint32_t GetHeight() override { return 1; }
    bool IsSlow() override { return false; }
    bool IsRenderTarget() override { return false; }
    bool GetSourceRect(TTextureSourceRect*, bool*) override { return false; }
    TTexturePtr frame;
};

bool FakeFrameQuery(TTexture* texture, TTexturePtr* frame) {
    auto* animated = dynamic_cast<FakeAnimated*>(texture);
    if (animated == nullptr) return false;
    *frame = animated->frame;
    return true;
}

class TextureTracker : public qztest::RendererFixture {
protected:
    void SetUp() override {
        ASSERT_TRUE(Start("null"));
        renderer->SetOption(TString("initcache"), TString("0"));  // as the platform asks
        TTextureTracker::SetFrameQuery(&FakeFrameQuery);
        Budget("54525952");
    }
    void TearDown() override {
        TTextureTracker::SetFrameQuery(nullptr);
        RendererFixture::TearDown();
    }

    // A new budget takes effect at the next frame, with an empty set.
    void Budget(const char* bytes) {
        TSettings::SetSetting(TString("virtualvram"), TString(bytes));
        tracker->BeginFrame();
        tracker->Clear();
    }

    // Slow storage is never rounded, so the bytes are exactly width x height x 4.
    static std::shared_ptr<TSurfaceTexture> Surface(uint32_t w, uint32_t h) {
        return TSurfaceTexture::Create(w, h, true, TSurfaceTexture::kSlowKind, true, true);
    }

    TAssetManager assets;
    TTextureTracker* tracker = TTextureTracker::GetInstance();
};

TEST_F(TextureTracker, UsesCountWhatEntersTheSet) {
    auto a = Surface(16, 16), b = Surface(32, 8), page = Surface(64, 64), big = Surface(64, 32);
    ASSERT_TRUE(a && b && page && big);
    auto p1 = TProxyTexture::Create(TString("p1.png"), TRect(0, 0, 8, 8), page, false);
    auto p2 = TProxyTexture::Create(TString("p2.png"), TRect(8, 0, 16, 8), page, false);
    auto animated = std::make_shared<FakeAnimated>();
    auto animatedSurface = std::make_shared<FakeAnimated>();
    animatedSurface->frame = a;
    auto animatedEmpty = std::make_shared<FakeAnimated>();
    ASSERT_TRUE(p1 && p2);
    animated->frame = p1;
    std::map<std::string, TTexturePtr> named = {{"a", a},           {"b", b},       {"page", page}, {"p1", p1},
                                                {"p2", p2},         {"big", big},   {"anim", animated},
                                                {"animsurf", animatedSurface}, {"animnone", animatedEmpty},
                                                {"null", TNullTexture::Get()}, {"empty", nullptr}};
    const int64_t A = 16 * 16 * 4, B = 32 * 8 * 4, P = 64 * 64 * 4, G = 64 * 32 * 4;

    struct Case {
        const char* name;
        const char* budget;
        std::vector<const char*> uses;
        int64_t thrash;
        int64_t total;
        size_t count;
    } cases[] = {
        {"one texture in many batches counts once", "100000", {"a", "a", "a", "a"}, A, A, 1},
        {"A, B, A counts each once", "100000", {"a", "b", "a"}, A + B, A + B, 2},
        {"two proxies of one page count as the page", "100000", {"p1", "p2", "p1", "page"}, P, P, 1},
        {"an animated texture counts its frame's page", "100000", {"anim", "page"}, P, P, 1},
        // Frames that are no proxies, the null texture: one entry of nothing, 0 bytes.
        {"non-proxy frames and other kinds resolve to nothing", "100000", {"animsurf", "animnone", "null", "a"}, A,
         A, 2},
        {"an empty reference changes nothing", "100000", {"empty", "empty"}, 0, 0, 0},
        // Larger than the budget: in, then out with every older entry; the next use counts again.
        {"larger than the budget", "5000", {"a", "b", "big", "big", "a"}, A + B + G + G + A, A, 1},
        {"exactly the budget stays", "8192", {"big", "big"}, G, G, 1},
        {"one byte over leaves", "8191", {"big", "big"}, G + G, 0, 0},
        // A missing or non-numeric budget reads as 0: every texture with a size leaves at once.
        {"no budget", "", {"a", "a", "null", "null"}, A + A, 0, 1},
        {"non-numeric budget", "lots", {"b", "b"}, B + B, 0, 0},
        // A negative budget can never be met; the set empties and eviction ends.
        {"negative budget", "-5", {"a", "null", "a", "empty"}, A + A, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Budget(c.budget);
        for (const char* use : c.uses) tracker->UseTexture(named.at(use));
        EXPECT_EQ(tracker->GetFrameThrash(), c.thrash);
        EXPECT_EQ(tracker->GetTotal(), c.total);
        EXPECT_EQ(tracker->GetCount(), c.count);
    }
}

TEST_F(TextureTracker, ThirteenMegabyteSurfacesFillTheDefaultBudget) {
    std::vector<std::shared_ptr<TSurfaceTexture>> surfaces;
    for (int i = 0; i < 14; ++i) {
        surfaces.push_back(Surface(1024, 1024));
        ASSERT_TRUE(surfaces.back());
    }
    for (int i = 0; i < 13; ++i) tracker->UseTexture(surfaces[i]);
    EXPECT_EQ(tracker->GetTotal(), 54525952);
    EXPECT_EQ(tracker->GetCount(), 13u);
    tracker->UseTexture(surfaces[13]);
    EXPECT_EQ(tracker->GetCount(), 13u);
    EXPECT_EQ(tracker->GetFrameThrash(), 14 * 4194304);
    // The first left: using it again counts; using the second (still in) does not.
    tracker->UseTexture(surfaces[1]);
    EXPECT_EQ(tracker->GetFrameThrash(), 14 * 4194304);
    tracker->UseTexture(surfaces[0]);
    EXPECT_EQ(tracker->GetFrameThrash(), 15 * 4194304);
}

TEST_F(TextureTracker, DeadTexturesStayUntilTheyLeave) {
    Budget("3000");
    auto a = Surface(16, 16), b = Surface(16, 16);
    tracker->UseTexture(a);
    a.reset();  // the set holds no texture alive
    EXPECT_EQ(tracker->GetTotal(), 1024);
    tracker->UseTexture(b);
    EXPECT_EQ(tracker->GetTotal(), 2048);
    auto c = Surface(16, 16);
    tracker->UseTexture(c);  // the dead one leaves first
    EXPECT_EQ(tracker->GetTotal(), 2048);
    EXPECT_EQ(tracker->GetCount(), 2u);
}

TEST_F(TextureTracker, FrameThrashCountsPastThirtyTwoBits) {
    Budget("-1");
    auto a = Surface(2048, 2048), b = Surface(2048, 2048);
    ASSERT_TRUE(a && b);
    for (int i = 0; i < 70; ++i) {
        tracker->UseTexture(a);
        tracker->UseTexture(b);
    }
    EXPECT_EQ(tracker->GetFrameThrash(), int64_t{140} * 2048 * 2048 * 4);
}

// The renderer's own frames: BeginDraw starts the tracker's frame, the draw cache reports every
// batch's texture, TRenderer::Destroy empties the set.
TEST_F(TextureTracker, FramesOfTheRenderer) {
    auto a = TSurfaceTexture::Create(32, 32, true, 0, true, true);
    auto b = TSurfaceTexture::Create(16, 16, true, 0, true, true);
    ASSERT_TRUE(a && b);
    uint32_t sw = 0, sh = 0;
    a->GetSurfaceSize(&sw, &sh);
    const int64_t A = int64_t{sw} * sh * 4;
    b->GetSurfaceSize(&sw, &sh);
    const int64_t B = int64_t{sw} * sh * 4;
    auto frame = [&](const std::vector<TTexturePtr>& draws) {
        ASSERT_TRUE(renderer->BeginDraw());
        ASSERT_TRUE(renderer->Begin2d());
        for (const TTexturePtr& t : draws) t->Draw(TDrawSpec(TVec2(20, 20), 1, 1, 0));
        renderer->End2d();
        renderer->EndDraw(0);
    };
    frame({a, a, b, a});
    EXPECT_EQ(tracker->GetFrameThrash(), A + B);
    frame({a, b});
    EXPECT_EQ(tracker->GetFrameThrash(), 0);
    // A new budget empties the set at the next frame.
    TSettings::SetSetting(TString("virtualvram"), TString("1000000"));
    frame({b});
    EXPECT_EQ(tracker->GetFrameThrash(), B);
    EXPECT_EQ(tracker->GetLimit(), 1000000);
    TRenderer::Destroy();
    EXPECT_EQ(tracker->GetCount(), 0u);
    EXPECT_EQ(tracker->GetFrameThrash(), B);
}

}  // namespace

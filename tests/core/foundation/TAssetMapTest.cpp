// Named groups of assets that keep their assets alive and hand them out by kind.
#include "core/foundation/TAssetMap.h"

#include "FakeAsset.h"
#include "core/foundation/file_map.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace OC50;
using qztest::FakeAnimatedTexture;
using qztest::FakeAsset;
using qztest::FakeSound;
using qztest::FakeTexture;

namespace {

// The content of the fixture's memory files. They are registered with a length of 1, so the
// terminating zero is not part of the content, and the factories build their fakes from the name
// alone.
const char kByte[] = "x";

// Gives a test four in-memory files and one factory per asset kind. A name with a matching file
// can be loaded, and a name outside the list, such as images/none, takes the failure path.
class TAssetMapTest : public qztest::AssetFixture {
protected:
    void SetUp() override {
        AssetFixture::SetUp();
        for (const char* name : {"images/logo.png", "anim/fish.xml", "audio/sfx/sfx_typing_01.ogg",
                                 "audio/sfx/sfx_typing_02.ogg"}) {
            RegisterMemoryFile(TString(name), kByte, 1);
        }
        // The factories capture this and raise the shared counter before they build, so a test can
        // tell a fresh load from an answer out of the map.
        manager->SetFactory(TAssetKind::Texture, [this](const TString& name) {
            ++made;
            return std::shared_ptr<TAsset>(Make<FakeTexture>(name.CStr()));
        });
        manager->SetFactory(TAssetKind::AnimatedTexture, [this](const TString& name) {
            ++made;
            return std::shared_ptr<TAsset>(Make<FakeAnimatedTexture>(name.CStr()));
        });
        manager->SetFactory(TAssetKind::Sound, [this](const TString& name) {
            ++made;
            return std::shared_ptr<TAsset>(Make<FakeSound>(name.CStr()));
        });
    }
    void TearDown() override {
        // The map is a member and would otherwise hold its assets until the fixture is destroyed,
        // which happens after the base TearDown has run. Clearing it first releases them while the
        // base fixture is still set up.
        map.Clear();
        ShutdownFileSystem();
        AssetFixture::TearDown();
    }

    TAssetMap map;
    int made = 0;
};

} // namespace

TEST_F(TAssetMapTest, NamesAreStoredWithForwardSlashesAndTheLastAddWins) {
    const auto first = Make<FakeTexture>("first");
    const auto second = Make<FakeTexture>("second");
    map.AddAsset(TString("cursor\\arrow"), first);
    EXPECT_EQ(first, map.GetTexture<FakeTexture>(TString("cursor/arrow")));
    // The other spelling must reach the same entry, so the size stays 1 and the second texture
    // replaces the first. The lookup with a backslash then shows that getters convert names too.
    map.AddAsset(TString("cursor/arrow"), second);
    EXPECT_EQ(1u, map.GetSize());
    EXPECT_EQ(second, map.GetTexture<FakeTexture>(TString("cursor\\arrow")));
    EXPECT_EQ(0, LogLines());
}

TEST_F(TAssetMapTest, GettersAnswerByKindAndLogOnlyMisses) {
    map.AddAsset(TString("logo"), Make<FakeTexture>("logo"));
    map.AddAsset(TString("fish"), Make<FakeAnimatedTexture>("fish"));
    map.AddAsset(TString("click"), Make<FakeSound>("click"));

    EXPECT_NE(nullptr, map.GetTexture<FakeTexture>(TString("logo")));
    EXPECT_NE(nullptr, map.GetTexture<FakeTexture>(TString("fish"))) << "an animated texture is a texture";
    EXPECT_NE(nullptr, map.GetAnimatedTexture<FakeAnimatedTexture>(TString("fish")));
    EXPECT_NE(nullptr, map.GetSound<FakeSound>(TString("click")));
    // From here the entries exist but hold another kind. The getter returns null and writes no
    // line, which separates a wrong kind from a missing name.
    EXPECT_EQ(nullptr, map.GetSound<FakeSound>(TString("logo")));
    EXPECT_EQ(nullptr, map.GetAnimatedTexture<FakeAnimatedTexture>(TString("logo")));
    EXPECT_EQ(nullptr, map.GetTexture<FakeTexture>(TString("click")));
    EXPECT_EQ(0, LogLines()) << "another kind is no miss";

    // The first name goes in with a backslash and is logged with a slash. The sound text is
    // matched up to its newline, which proves that no remark about auto load follows the name.
    struct Case {
        std::function<bool()> get;
        const char* line;
    } misses[] = {
        {[&] { return map.GetTexture<FakeTexture>(TString("gone\\a")) == nullptr; },
         "Texture asset not found: gone/a (auto load set to false)"},
        {[&] { return map.GetAnimatedTexture<FakeAnimatedTexture>(TString("gone/b")) == nullptr; },
         "Animated texture asset not found: gone/b (auto load set to false)"},
        {[&] { return map.GetSound<FakeSound>(TString("gone/c")) == nullptr; }, "Sound asset not found: gone/c\n"},
    };
    for (const Case& c : misses) {
        EXPECT_TRUE(c.get()) << c.line;
        EXPECT_EQ(1, LogCount(c.line)) << LogText();
    }
    EXPECT_EQ(3, LogLines());
    EXPECT_EQ(0, made) << "nothing is loaded without auto-load";
    // Three added assets and three missed names make six.
    EXPECT_EQ(6u, map.GetSize()) << "each miss leaves an empty entry";
}

TEST_F(TAssetMapTest, AutoLoadFetchesMissesThroughTheManager) {
    map.SetAutoLoad(true);
    // The name has no extension and a backslash, yet it finds images/logo.png. The second get is
    // answered from the stored entry, so the counter stays at 1.
    const auto logo = map.GetTexture<FakeTexture>(TString("images\\logo"));
    ASSERT_NE(nullptr, logo);
    EXPECT_EQ(logo, map.GetTexture<FakeTexture>(TString("images/logo")));
    EXPECT_EQ(1, made);
    EXPECT_EQ(0, LogLines());

    // No file carries this name, so a single get leaves three lines: the failed search, the failed
    // add and the getter's own miss.
    EXPECT_EQ(nullptr, map.GetTexture<FakeTexture>(TString("images/none")));
    EXPECT_EQ(1, LogCount("images/none not found"));
    EXPECT_EQ(1, LogCount("TAssetMap::AddAsset: Error loading images/none"));
    EXPECT_EQ(1, LogCount("Texture asset not found: images/none (auto load set to true)"));
    EXPECT_EQ(3, LogLines());
}

TEST_F(TAssetMapTest, AddingByNameLoadsAndReportsFailures) {
    // The null pointer ends the list, since AddAssets takes no count. The third name has no file
    // behind it, so two assets are made and two entries remain.
    const char* const typing[] = {"audio/sfx/sfx_typing_01.ogg?group=0", "audio\\sfx\\sfx_typing_02.ogg?group=0",
                                  "audio/sfx/sfx_typing_03.ogg?group=0", nullptr};
    map.AddAssets(typing);
    EXPECT_EQ(2, made);
    // The option part belongs to the key: the asset is found under its full name, with the
    // backslashes turned into slashes.
    EXPECT_NE(nullptr, map.GetSound<FakeSound>(TString("audio/sfx/sfx_typing_02.ogg?group=0")));
    EXPECT_EQ(1, LogCount("TAssetMap::AddAsset: Error loading audio/sfx/sfx_typing_03.ogg?group=0"));
    EXPECT_EQ(2, LogLines());
    EXPECT_EQ(2u, map.GetSize()) << "a failed add leaves no entry";

    // With true as the third argument the "Error loading" line is left out, but one line naming
    // the asset still appears.
    map.AddAsset(TString("missing/quiet"), nullptr, true);
    EXPECT_EQ(0, LogCount("Error loading missing/quiet"));
    EXPECT_EQ(1, LogCount("missing/quiet"));
}

TEST_F(TAssetMapTest, ClearDropsTheMapsReferences) {
    // A weak pointer watches the asset without keeping it alive, so it can show when the last
    // owner lets go.
    std::weak_ptr<FakeTexture> onlyHere;
    const auto shared = Make<FakeTexture>("shared");
    {
        // The local owner ends with this scope, which leaves the map as the only owner of "own".
        // The asset "shared" keeps a second owner in the test.
        auto own = Make<FakeTexture>("own");
        onlyHere = own;
        map.AddAsset(TString("own"), own);
        map.AddAsset(TString("shared"), shared);
    }
    EXPECT_FALSE(onlyHere.expired());
    map.Clear();
    EXPECT_TRUE(onlyHere.expired());
    // Only "own" was destroyed. The other asset is still alive through the test's pointer, yet the
    // map no longer finds it, so Clear drops entries and not just references.
    EXPECT_EQ(1, journal.destroyed.load());
    EXPECT_EQ(nullptr, map.GetTexture<FakeTexture>(TString("shared")));
}

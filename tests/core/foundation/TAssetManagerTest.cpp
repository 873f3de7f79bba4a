// Loading assets by name: resolution, factories by kind, the weak registry and its keys.
#include "core/foundation/TAssetManager.h"

#include "FakeAsset.h"
#include "core/foundation/TAssetMap.h"
#include "core/foundation/file_map.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace OC50;
using qztest::FakeAsset;
using qztest::FakeTexture;

namespace {

// One byte is enough: the factories below make fakes from the name alone, so only the registered
// names matter.
const char kByte[] = "x";

// Puts a set of one-byte memory files behind the manager and gives it one recording factory per
// listed kind. A test loads by name, then compares the made list with the file name and kind it
// expects.
class TAssetManagerTest : public qztest::AssetFixture {
protected:
    void SetUp() override {
        AssetFixture::SetUp();
        // Some names compete or lack a plain form on purpose: "a" has both .xml and .png, while
        // ghost.png exists only with .xml appended.
        for (const char* name : {"images/logo.png", "a.xml", "a.png", "snd.ogg", "voice.spx", "script.lua",
                                 "scene.o3d", "scene.dae", "b.mesh", "logo.png", "ghost.png.xml", "tile.anm"}) {
            RegisterMemoryFile(TString(name), kByte, 1);
        }
        const struct {
            TAssetKind kind;
            const char* tag;
        } kinds[] = {{TAssetKind::Texture, "texture"},
                     {TAssetKind::AnimatedTexture, "animated"},
                     {TAssetKind::Sound, "sound"},
                     {TAssetKind::ScriptCode, "script"},
                     {TAssetKind::SceneContainer, "container"}};
        for (const auto& k : kinds) {
            // The tag is copied into a string that the lambda captures by value, because the
            // factory is called long after this loop and its local table are gone.
            const std::string tag = k.tag;
            manager->SetFactory(k.kind, [this, tag](const TString& name) -> std::shared_ptr<TAsset> {
                // Recorded before the registry lookup, so the list counts factory calls, including
                // those that end up answering an asset already known.
                made.push_back(tag + ":" + name.CStr());
                // Like the real factories, answer what is already registered under the name.
                if (auto known = manager->FindAsset(name)) return known;
                if (tag == "texture") return Make<FakeTexture>(name.CStr());
                return Make(name.CStr());
            });
        }
    }
    void TearDown() override {
        ShutdownFileSystem();
        AssetFixture::TearDown();
    }

    // By default an asset is only made and registered; its own loading runs just when the load
    // argument is true.
    std::shared_ptr<TAsset> Load(const char* name, bool load = false, bool quiet = false) {
        return manager->LoadAsset(TString(name), load, quiet);
    }
    std::shared_ptr<TAsset> Find(const char* name) { return manager->FindAsset(TString(name)); }

    std::vector<std::string> made;
};

} // namespace

// Each row gives a requested name and the one factory call it must cause. The factory receives the
// resolved file name with the options still attached, as in "images/logo.png?slow,alpha".
TEST_F(TAssetManagerTest, NamesResolveByProbeOrderToTheirKindsFactory) {
    struct Case {
        const char* name;
        const char* made;  // "" when no factory runs
    } cases[] = {
        {"images/logo", "texture:images/logo.png"},
        {"images/logo.png?slow,alpha", "texture:images/logo.png?slow,alpha"},
        {"a", "animated:a.xml"},  // .xml is probed before .png
        {"a.png?", "texture:a.png?"},
        {"tile", "animated:tile.anm"},
        {"snd", "sound:snd.ogg"},
        {"voice", "sound:voice.spx"},
        {"script", "script:script.lua"},
        {"scene.o3d", "container:scene.o3d"},
        {"ghost.png", "animated:ghost.png.xml"},  // a missing name is probed even with an extension
        {"b", ""},                                // ".mesh" makes nothing
        {"LOGO.PNG", ""},                         // found, but the extension compares with its case
    };
    for (const Case& c : cases) {
        // Cleared for each row, so a call left over from the row before cannot satisfy this one.
        made.clear();
        const auto asset = Load(c.name);
        const std::string expected = c.made;
        EXPECT_EQ(expected.empty(), asset == nullptr) << c.name;
        EXPECT_EQ(expected.empty() ? std::vector<std::string>{} : std::vector<std::string>{expected}, made)
            << c.name;
        if (asset) {
            // The asset must be found under the name as requested, such as "snd", and not just
            // under the resolved "snd.ogg".
            EXPECT_EQ(asset, Find(c.name)) << c.name;
        }
    }
    // Rows that find a file but make nothing, such as "b", must also stay silent in the log.
    EXPECT_EQ(0, LogLines()) << LogText();
    EXPECT_STREQ("", FindAssetFile(TString()).CStr());
}

// Short names come from cutting the options at "?" and then the extension: "pics/x.png?slow" also
// answers to "pics/x.png" and "pics/x". An index in brackets stops the second cut, so
// "atlas.png[2]" does not answer to "atlas". A dot in a folder name counts too, which makes
// "dir.v2/file" answer to "dir".
TEST_F(TAssetManagerTest, RegistrationKeys) {
    struct Case {
        const char* name;
        bool shortNames;
        std::vector<const char*> present;
        std::vector<const char*> absent;
    } cases[] = {
        {"pics/x.png?slow", true, {"pics/x.png?slow", "pics/x.png", "pics/x"}, {"pics/x.png?"}},
        {"atlas.png[2]?a", true, {"atlas.png[2]?a", "atlas.png[2]"}, {"atlas"}},
        {"sheet[1]", true, {"sheet[1]"}, {"sheet"}},
        {"plain", true, {"plain"}, {}},
        {"dir.v2/file", true, {"dir.v2/file", "dir"}, {}},
        {"only.png?x", false, {"only.png?x"}, {"only.png", "only"}},
    };
    // The registry holds weak references, so these strong ones must outlive the lookups or every
    // key would answer null.
    std::vector<std::shared_ptr<FakeAsset>> keep;
    for (const Case& c : cases) {
        keep.push_back(Make(c.name));
        manager->RegisterAsset(TString(c.name), keep.back(), c.shortNames);
        for (const char* key : c.present) EXPECT_EQ(keep.back(), Find(key)) << c.name << " -> " << key;
        for (const char* key : c.absent) EXPECT_EQ(nullptr, Find(key)) << c.name << " -> " << key;
    }
    manager->RemoveAsset(TString("plain"));
    manager->RemoveAsset(TString("never registered"));
    // The asset itself is still held above, so null here comes from the removed key and not from
    // an expired reference.
    EXPECT_EQ(nullptr, Find("plain"));

    // What LoadAsset registers itself: the requested name and its short forms only.
    const auto logo = Load("images/logo?slow");
    EXPECT_EQ(logo, Find("images/logo?slow"));
    EXPECT_EQ(logo, Find("images/logo"));
    EXPECT_EQ(nullptr, Find("images/logo.png"));
}

TEST_F(TAssetManagerTest, AMissingFileLogsOnceUnlessQuietAndRegistersNothing) {
    EXPECT_EQ(nullptr, Load("nowhere/thing"));
    EXPECT_EQ(1, LogLines());
    EXPECT_EQ(1, LogCount("nowhere/thing"));
    // The quiet load adds no line, which is why the total further down is two after three failed
    // loads.
    EXPECT_EQ(nullptr, Load("nowhere/thing", false, true));
    EXPECT_EQ(nullptr, Load("zz<b>?x"));
    // The log names the whole request, with its sub name and options.
    EXPECT_EQ(1, LogCount("zz<b>?x"));
    EXPECT_EQ(2, LogLines());
    EXPECT_TRUE(made.empty());
}

TEST_F(TAssetManagerTest, AFailingOrMissingFactoryGivesNothing) {
    // Replaces the recording factory with one that answers null: the load fails without a log line
    // and leaves no key behind.
    manager->SetFactory(TAssetKind::Texture, [](const TString&) { return std::shared_ptr<TAsset>(); });
    EXPECT_EQ(nullptr, Load("images/logo"));
    EXPECT_EQ(nullptr, Find("images/logo"));
    EXPECT_EQ(0, LogLines());

    manager->SetFactory(TAssetKind::Sound, nullptr);
    EXPECT_EQ(nullptr, Load("snd"));
    // Unlike a factory that fails, an absent one is logged, and with the resolved file name
    // instead of the requested "snd".
    EXPECT_EQ(1, LogCount("no factory for snd.ogg"));
}

TEST_F(TAssetManagerTest, TheRegistryKeepsNothingAliveAndRemakesDeadAssets) {
    auto logo = Load("images/logo");
    // A raw pointer lets the identity be compared later without adding a reference that would keep
    // the asset alive.
    TAsset* const first = logo.get();
    EXPECT_EQ(logo, Load("images/logo"));
    // The second load was answered from the registry, so the factory ran once.
    EXPECT_EQ(1u, made.size());

    TAssetMap map;
    map.AddAsset(TString("logo"), logo);
    // From here the map holds the only lasting strong reference.
    logo.reset();
    EXPECT_EQ(first, Load("images/logo").get()) << "the map's reference keeps it";
    EXPECT_EQ(0, journal.destroyed.load());
    // Dropping the map's reference destroys the asset at once, and its key then answers null
    // although nobody removed it.
    map.Clear();
    EXPECT_EQ(1, journal.destroyed.load());
    EXPECT_EQ(nullptr, Find("images/logo"));

    const auto again = Load("images/logo");
    ASSERT_NE(nullptr, again);
    // The expired key did not block the name: the factory ran a second time.
    EXPECT_EQ(2u, made.size());
    EXPECT_EQ(again, Find("images/logo"));
}

TEST_F(TAssetManagerTest, TheLoadFlagLoadsOnlyWhatIsNotLoaded) {
    const auto fresh = Load("snd", true);
    ASSERT_NE(nullptr, fresh);
    EXPECT_EQ(TAsset::kLoaded, fresh->GetLoadState());
    // The cast holds because the fixture's factory makes a plain FakeAsset for sounds.
    auto* fake = static_cast<FakeAsset*>(fresh.get());
    EXPECT_EQ(1, fake->loads.load());

    // A failed asset is treated like a loaded one: asking again neither retries it nor changes its
    // state.
    for (int state : {TAsset::kLoaded, TAsset::kFailed}) {
        fresh->SetLoadState(state);
        EXPECT_EQ(fresh, Load("snd", true));
        EXPECT_EQ(state, fresh->GetLoadState());
        EXPECT_EQ(1, fake->loads.load());
    }
    // Only going back to not loaded makes the next request load again, raising the count from 1 to
    // 2.
    fresh->SetLoadState(TAsset::kNotLoaded);
    EXPECT_EQ(fresh, Load("snd", true));
    EXPECT_EQ(TAsset::kLoaded, fresh->GetLoadState());
    EXPECT_EQ(2, fake->loads.load());
}

// In "scene.dae<cam>" the part before "<" names the container and the part after it the object,
// which the finder looks up.
TEST_F(TAssetManagerTest, SubNamesSelectAContainersObject) {
    const auto camera = Make("camera object");
    std::vector<std::string> asked;
    std::vector<std::shared_ptr<TAsset>> containers;  // a real container keeps itself alive through its objects
    manager->SetSubAssetFinder([&](const std::shared_ptr<TAsset>& container, const TString& object) {
        asked.emplace_back(object.CStr());
        containers.push_back(container);
        // The finder is also handed assets that are not containers, such as the logo texture, and
        // has to turn them down itself.
        const bool isContainer = static_cast<FakeAsset*>(container.get())->Name() == "scene.dae";
        return isContainer && object == TString("cam") ? std::shared_ptr<TAsset>(camera) : nullptr;
    });
    EXPECT_EQ(camera, Load("scene.dae<cam>"));
    const auto container = Find("scene.dae");
    ASSERT_NE(nullptr, container);
    EXPECT_EQ(camera, Load("scene.dae<cam>")) << "a repeated request answers the object";
    // The closing bracket may be missing; the object name is still "cam".
    EXPECT_EQ(camera, Load("scene.dae<cam"));
    // The container keeps its own key, so the object's registration has not replaced it.
    EXPECT_EQ(container, Find("scene.dae"));
    EXPECT_EQ(nullptr, Load("scene.dae<nope>"));
    EXPECT_EQ(nullptr, Load("images/logo<cam>")) << "not a container";
    // Five loads reach the finder four times: of the three requests for cam in scene.dae, one is
    // answered without it. The last "cam" is the logo request.
    EXPECT_EQ((std::vector<std::string>{"cam", "cam", "nope", "cam"}), asked);
    EXPECT_EQ(0, LogLines()) << LogText();
}

TEST_F(TAssetManagerTest, ReleaseAndRestoreReachEveryKeyAndMayEditTheRegistry) {
    // Changes the registry from inside the walk that calls it, removing one key and adding
    // another, to show that ReleaseAll tolerates both.
    class Editing : public FakeAsset {
    public:
        using FakeAsset::FakeAsset;
        void Release() override {
            FakeAsset::Release();
            auto* manager = TAssetManager::GetInstance();
            manager->RemoveAsset(TString("z/gone"));
            manager->RegisterAsset(TString("a/added"), shared_from_this(), false);
        }
    };
    // Must be owned by a shared_ptr, since Release calls shared_from_this.
    const auto asset = std::make_shared<Editing>(&journal, "editing");
    // The keys are "m/one.png?x", "m/one.png" and "m/one", so one asset gets a call for each of
    // them.
    manager->RegisterAsset(TString("m/one.png?x"), asset, true);  // three keys
    manager->RegisterAsset(TString("z/gone"), asset, false);
    // The temporary dies at the end of this statement, leaving a key whose asset has expired for
    // both walks to pass over.
    manager->RegisterAsset(TString("dead"), Make("dead"), false);

    manager->ReleaseAll();
    // Three keys; z/gone was removed before its turn; a/added sorts before the walk's position.
    EXPECT_EQ(3, asset->releases.load());
    EXPECT_EQ(asset, Find("a/added"));
    EXPECT_EQ(nullptr, Find("z/gone"));

    manager->RestoreAll();
    // Four calls: the three "m/one" keys and "a/added", which was in the registry before this walk
    // began.
    EXPECT_EQ(4, asset->restores.load());

    // A null asset is accepted, and the Update below still works with it.
    manager->DeferRelease(nullptr);
    manager->DeferRelease(Make("deferred"));
    // Read after queueing, so the count rises by one only if the queue kept the asset alive until
    // Update let it go.
    const int before = journal.destroyed.load();
    manager->Update();
    EXPECT_EQ(before + 1, journal.destroyed.load());
}

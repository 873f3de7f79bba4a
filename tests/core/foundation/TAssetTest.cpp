// The asset base: option helpers, kind tests and load requests.
#include "core/foundation/TAsset.h"

#include "FakeAsset.h"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

using namespace OC50;
using qztest::FakeAnimatedTexture;
using qztest::FakeAsset;
using qztest::FakeSound;
using qztest::FakeTexture;

namespace {

// The options arrive in a set, so the words come out sorted and without duplicates, whatever their
// order in the name. Copying them to plain strings lets a test compare them with a literal list.
std::vector<std::string> Split(const char* name) {
    std::set<TString> options;
    SplitAssetOptions(TString(name), options);
    std::vector<std::string> out;
    for (const TString& option : options) out.emplace_back(option.CStr());
    return out;
}

} // namespace

TEST(TAssetOptions, SplitTakesTheWordsAfterTheFirstQuestionMark) {
    // After the first question mark, a further one separates words just as a comma does, so
    // "b?a,b" gives a and b once. An empty word between two commas is kept and sorts first, while
    // a trailing comma adds none. The "<sub" part stays with the name and yields no word.
    struct Case {
        const char* name;
        std::vector<std::string> words;
    } cases[] = {
        {"a.png", {}},
        {"a.png?", {}},
        {"a.png?slow", {"slow"}},
        {"a.png?x,,y", {"", "x", "y"}},
        {"a.png?b?a,b", {"a", "b"}},
        {"a.png?x,", {"x"}},
        {"pack.xml<sub?x", {"x"}},
    };
    for (const Case& c : cases) EXPECT_EQ(c.words, Split(c.name)) << c.name;
}

TEST(TAssetOptions, EditingKeepsTheNameAndSortsTheWords) {
    // Adding merges into the sorted set: "a.png?b" with "c,a" becomes "a.png?a,b,c". Removing the
    // last word takes the question mark away as well, and removing an absent word changes nothing.
    struct Case {
        const char* operation;
        const char* name;
        const char* options;
        const char* expected;
    } cases[] = {
        {"strip", "pack.xml<sub?x", "", "pack.xml<sub"},
        {"strip", "a.png", "", "a.png"},
        {"strip", "a.png?", "", "a.png"},
        {"add", "a.png?b", "c,a", "a.png?a,b,c"},
        {"add", "a.png", "slow", "a.png?slow"},
        {"add", "a.png?slow", "slow", "a.png?slow"},
        {"add", "a.png", "x?y", "a.png?x,y"},
        {"remove", "a.png?b,c", "b,c", "a.png"},
        {"remove", "a.png?b,c", "z", "a.png?b,c"},
        {"remove", "a.png", "b", "a.png"},
    };
    for (const Case& c : cases) {
        const std::string op = c.operation;
        const TString name(c.name);
        // Whatever is neither "strip" nor "add" runs as a removal, so a new operation needs its
        // own branch here.
        const TString result = op == "strip" ? StripAssetOptions(name)
                               : op == "add" ? AddAssetOptions(name, TString(c.options))
                                             : RemoveAssetOptions(name, TString(c.options));
        EXPECT_STREQ(c.expected, result.CStr()) << op << " " << c.name << " " << c.options;
    }
    // An empty set joins to an empty string, without a lone question mark.
    EXPECT_STREQ("", JoinAssetOptions({}).CStr());
}

TEST(TAssetKinds, KindTestsFollowTheBases) {
    qztest::AssetJournal journal;
    const auto sound = std::make_shared<FakeSound>(&journal, "s");
    const auto animated = std::make_shared<FakeAnimatedTexture>(&journal, "a");
    // The checks go through a reference to the base, so the answers must come from the object's
    // real type and not from the static one.
    const TAsset& base = *sound;
    EXPECT_TRUE(base.IsKindOf(TAsset::ClassId()));
    EXPECT_TRUE(base.IsA(TAsset::ClassId()));
    EXPECT_TRUE(base.IsKindOf(FakeSound::ClassId()));
    EXPECT_FALSE(base.IsKindOf(FakeTexture::ClassId()));
    EXPECT_FALSE(base.IsA(FakeTexture::ClassId()));
    // An animated texture also answers to the texture's id, so kind tests walk up the chain of
    // bases. The sound has no texture among its bases and refuses that id.
    EXPECT_TRUE(animated->IsKindOf(FakeTexture::ClassId()));
    EXPECT_TRUE(animated->IsKindOf(TAsset::ClassId()));
    EXPECT_FALSE(animated->IsKindOf(FakeSound::ClassId()));
    EXPECT_NE(TAsset::ClassId(), FakeAsset::ClassId());
    EXPECT_STREQ("FakeSound", base.GetClassName());

    // The base class can be created by itself. It starts out not loaded, and its own DoLoad
    // reports failure, so a derived class has to supply the loading.
    TAsset plain;
    EXPECT_STREQ("TAsset", plain.GetClassName());
    EXPECT_EQ(TAsset::kNotLoaded, plain.GetLoadState());
    EXPECT_FALSE(plain.DoLoad());
}

using TAssetTest = qztest::AssetFixture;

TEST_F(TAssetTest, RequestLoadOfAFailedAssetStartsItOverAtNotLoaded) {
    const auto asset = Make("broken", 0, false);
    // This load ends in failure and brings the count to 1, the starting point for the retry below.
    asset->LoadNow();
    EXPECT_EQ(TAsset::kFailed, asset->GetLoadState());
    EXPECT_EQ(1, asset->loads.load());

    // Paused, the loader cannot take the job, so the reset state is what the request left.
    loader->Pause();
    asset->RequestLoad(false);
    EXPECT_EQ(TAsset::kNotLoaded, asset->GetLoadState());
    loader->Resume();
    // The count and the state are awaited separately, because a count of 2 does not yet show that
    // the second attempt has finished and failed.
    qztest::WaitUntil(manager.get(), [&] { return asset->loads.load() == 2; });
    qztest::WaitUntil(manager.get(), [&] { return asset->GetLoadState() == TAsset::kFailed; });
}

TEST_F(TAssetTest, RequestLoadWithoutAnOwnerIsRefused) {
    // The asset lives on the stack, so no shared pointer can be obtained from it to keep it alive
    // during a load. The request must end in one log line and no load.
    FakeAsset unowned(&journal, "unowned");
    unowned.RequestLoad(true);
    EXPECT_EQ(0, unowned.loads.load());
    EXPECT_EQ(1, LogCount("no shared pointer owns"));
}

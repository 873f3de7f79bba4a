// Skeletal animations: sampling as a table of bones and times (blends between keys, the last key
// held, clamping, one-key channels, case of bone names), the key rate of odd durations, the
// class tests and the cast through a stand-in, and the SkeletalAnimation message.
#include "SceneTestSupport.h"

#include "core/3d/scene/T3dAnimation.h"
#include "core/3d/scene/TMesh.h"
#include "core/3d/scene/TSkeletalAnimation.h"
#include "core/3d/skeletalanimation.pb.h"
#include "core/foundation/TAssetManager.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>
#include <string>
#include <vector>

using namespace OC50;
using scenetest::ExpectQuatNear;
using scenetest::ExpectVecNear;
using scenetest::TurnZ;

namespace {

using Channel = TSkeletalAnimation::TAnimationChannel;

// NaN compares false with everything, so clamping code treats it according to how its comparisons
// are written. The tables below pin the outcome: with a usable key rate NaN samples at the end,
// without one it reads key 0.
constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
constexpr float kInf = std::numeric_limits<float>::infinity();

// Key k of the "arm" channel: turned 30 degrees more per key, so a blend at key position p is
// the turn by 30 p (the slerp's arc), translation (p, 2p, -p) and scale (1 + p, 1, 2).
TVec4 ArmRotation(float p) { return TurnZ(30.0f * p); }
// Linear in p, so a straight blend between two neighbouring keys gives the same formula at a
// fractional position: p = 1.25 is (1.25, 2.5, -1.25). The three components differ in slope and
// sign, so mixed-up components show.
TVec3 ArmTranslation(float p) { return TVec3(p, 2 * p, -p); }
// Key 0 is (1, 1, 2) and not (1, 1, 1), so a key that was really read can be told from the default
// for a missing scale.
TVec3 ArmScale(float p) { return TVec3(1 + p, 1, 2); }

// The three lists have the same length, one entry per whole key position. With keys = 0 the
// channel has a name and nothing else.
Channel ArmChannel(const char* bone, int keys) {
    Channel c;
    c.boneName = bone;
    for (int k = 0; k < keys; ++k) {
        const float p = static_cast<float>(k);
        c.rotations.push_back(ArmRotation(p));
        c.translations.push_back(ArmTranslation(p));
        c.scales.push_back(ArmScale(p));
    }
    return c;
}

// Fills the rotations only; translations and scales stay empty whatever the count.
Channel KeysOnly(const char* bone, int keys) {
    Channel c;
    c.boneName = bone;
    c.rotations.assign(static_cast<size_t>(keys), TVec4(0, 0, 0, 1));
    return c;
}

// Stands for another animation, as a wrapper that only forwards would.
class StandInAnimation : public TAnimation {
public:
    // Derives from TAnimation directly and not from T3dAnimation, so a cast to T3dAnimation can
    // only succeed by way of GetTarget. A null target is accepted, and the cast test uses one.
    explicit StandInAnimation(std::shared_ptr<TAnimation> target) : TAnimation("stand-in"), mTarget(std::move(target)) {}
    std::shared_ptr<TAnimation> GetTarget() const override { return mTarget; }
    // A fixed value that is not forwarded from the target.
    float GetDuration() const override { return 1.0f; }

private:
    std::shared_ptr<TAnimation> mTarget;
};

}  // namespace

// Each row samples one bone at one time. Position = time * key rate; the whole part picks the key
// and the fraction blends to the next. In "walk" 0.5 s is position 1.25 and 1.5 s is 3.75.
TEST(SkeletalSampling, BonesAndTimes) {
    // "arm" has 5 keys over 2 s: 2.5 keys per second, key k at 0.4 k s, the last held from 1.6 s.
    Channel leg = ArmChannel("Leg", 1);
    // Replaces the (0, 0, 0) of ArmTranslation(0), which would look the same as the default for a
    // missing translation.
    leg.translations[0] = TVec3(7, 8, 9);
    // Five rotations, two translations and no scales. Position 0.5 blends (5, 5, 5) and (6, 6, 6)
    // to 5.5; position 1.25 blends (6, 6, 6) with the missing key 2, taken as 0, to 6 * 0.75 =
    // 4.5.
    Channel shortLists = ArmChannel("short", 5);
    shortLists.translations = {TVec3(5, 5, 5), TVec3(6, 6, 6)};
    shortLists.scales.clear();
    // The name "arm" occurs twice on purpose. The later channel has keys 0 and 1 only, so it could
    // not produce the 37.5 degrees expected at position 1.25; passing shows that the earlier one
    // was taken.
    const auto walk = std::make_shared<TSkeletalAnimation>(
        "walk", std::vector<Channel>{ArmChannel("arm", 5), leg, KeysOnly("empty", 0), shortLists, ArmChannel("arm", 2)},
        2.0f);
    // The first multi-key channel has 3 keys: every channel is indexed at 1.5 keys per second.
    const auto mixed = std::make_shared<TSkeletalAnimation>(
        "mixed", std::vector<Channel>{ArmChannel("first", 3), ArmChannel("arm", 5)}, 2.0f);

    struct Case {
        const char* what;
        // In "mixed" the rate is 3 / 2 = 1.5 although "arm" has 5 keys: 1 s is position 1.5, and
        // the end at 2 s is position 3, so key 4 of "arm" is never reached.
        std::shared_ptr<TSkeletalAnimation> animation;
        const char* bone;
        // In seconds, and allowed to lie outside the animation. 3 s is clamped to 2 s, which is
        // position 5; that is past the last key, 4, so key 4 is held.
        float time;
        // False when no channel with keys has exactly this name. The expected values of such a row
        // are left empty and not compared.
        bool found;
        TVec4 rotation;
        TVec3 translation, scale;
    } cases[] = {
        {"0.5 s: keys 1 and 2 at a quarter", walk, "arm", 0.5f, true, ArmRotation(1.25f), ArmTranslation(1.25f),
         ArmScale(1.25f)},
        {"1.5 s: keys 3 and 4 at three quarters", walk, "arm", 1.5f, true, ArmRotation(3.75f), ArmTranslation(3.75f),
         ArmScale(3.75f)},
        {"1.6 s: the last key", walk, "arm", 1.6f, true, ArmRotation(4), ArmTranslation(4), ArmScale(4)},
        {"2 s: the last key", walk, "arm", 2.0f, true, ArmRotation(4), ArmTranslation(4), ArmScale(4)},
        {"0 s: key 0", walk, "arm", 0.0f, true, ArmRotation(0), ArmTranslation(0), ArmScale(0)},
        {"below 0 samples at 0", walk, "arm", -1.0f, true, ArmRotation(0), ArmTranslation(0), ArmScale(0)},
        {"minus infinity samples at 0", walk, "arm", -kInf, true, ArmRotation(0), ArmTranslation(0), ArmScale(0)},
        {"past the duration samples at its end", walk, "arm", 3.0f, true, ArmRotation(4), ArmTranslation(4),
         ArmScale(4)},
        {"infinity samples at the end", walk, "arm", kInf, true, ArmRotation(4), ArmTranslation(4), ArmScale(4)},
        {"NaN samples at the end", walk, "arm", kNaN, true, ArmRotation(4), ArmTranslation(4), ArmScale(4)},
        {"one key at any time", walk, "Leg", 1.3f, true, ArmRotation(0), TVec3(7, 8, 9), ArmScale(0)},
        {"one key before the start", walk, "Leg", -1.0f, true, ArmRotation(0), TVec3(7, 8, 9), ArmScale(0)},
        {"bone names compare with case", walk, "leg", 1.0f, false, {}, {}, {}},
        {"a bone no channel drives", walk, "nobody", 1.0f, false, {}, {}, {}},
        {"a channel without keys drives nothing", walk, "empty", 1.0f, false, {}, {}, {}},
        {"missing translations are 0, missing scales 1", walk, "short", 0.2f, true, ArmRotation(0.5f),
         TVec3(5.5f, 5.5f, 5.5f), TVec3(1, 1, 1)},
        {"past the given translations", walk, "short", 0.5f, true, ArmRotation(1.25f), TVec3(4.5f, 4.5f, 4.5f),
         TVec3(1, 1, 1)},
        {"the first channel of a name wins", walk, "arm", 0.5f, true, ArmRotation(1.25f), ArmTranslation(1.25f),
         ArmScale(1.25f)},
        {"indexed at the first multi-key channel's rate", mixed, "arm", 1.0f, true, ArmRotation(1.5f),
         ArmTranslation(1.5f), ArmScale(1.5f)},
        {"that rate reaches key 3 of 5 at the end", mixed, "arm", 2.0f, true, ArmRotation(3), ArmTranslation(3),
         ArmScale(3)},
    };
    for (const Case& c : cases) {
        // Values that no row expects, so an output that Sample failed to write, or wrote without
        // finding the bone, stands out.
        const TVec4 untouchedRotation(9, 9, 9, 9);
        const TVec3 untouched(9, 9, 9);
        TVec4 rotation = untouchedRotation;
        TVec3 translation = untouched, scale = untouched;
        // ASSERT and not EXPECT: the checks below choose their expectation by c.found, so they
        // mean nothing once the result disagrees with it.
        ASSERT_EQ(c.animation->Sample(c.bone, c.time, rotation, translation, scale), c.found) << c.what;
        if (!c.found) {
            // A miss must leave the caller's three outputs exactly as they were, hence the
            // tolerance of 0.
            ExpectQuatNear(rotation, untouchedRotation, 0, c.what);
            ExpectVecNear(translation, untouched, 0, c.what);
            ExpectVecNear(scale, untouched, 0, c.what);
            continue;
        }
        // The tolerance covers rounding in the product of time and rate and in the blend; 1.6 s *
        // 2.5, for instance, need not come out as exactly 4 in floats.
        ExpectQuatNear(rotation, c.rotation, 2e-6f, std::string(c.what) + " rotation");
        ExpectVecNear(translation, c.translation, 2e-6f, std::string(c.what) + " translation");
        ExpectVecNear(scale, c.scale, 2e-6f, std::string(c.what) + " scale");
    }
}

// The key count is the number of rotations in the first channel that has more than one, and the
// rate is that count divided by the duration. Where no finite, positive rate results, the rate is
// 0 and sampling falls back to key 0.
TEST(SkeletalSampling, KeyRateOfOddDurations) {
    struct Case {
        const char* what;
        // One channel per entry, with that many keys. In {1, 0, 3, 5} the first two are passed
        // over and 3 decides: 3 keys over 3 s give a rate of 1.
        std::vector<int> keys;
        float duration;
        // Does not depend on the duration: it stays 5 even where the duration is NaN or negative
        // and the rate is 0.
        int32_t keyCount;
        // 5 / 1e-45 lies far above the largest float, about 3.4e38, so the rate becomes 0 and not
        // infinity. 5 / 1e30 = 5e-30 is tiny but usable, so it is kept.
        float rate;
    } cases[] = {
        {"5 keys over 2 s", {5}, 2.0f, 5, 2.5f},
        {"the first channel with more than one key decides", {1, 0, 3, 5}, 3.0f, 3, 1.0f},
        {"no channel with more than one key", {1, 0, 1}, 2.0f, 0, 0.0f},
        {"no channels", {}, 2.0f, 0, 0.0f},
        {"duration 0", {5}, 0.0f, 5, 0.0f},
        {"negative duration", {5}, -1.0f, 5, 0.0f},
        {"NaN duration", {5}, kNaN, 5, 0.0f},
        {"infinite duration", {5}, kInf, 5, 0.0f},
        {"a rate too large for a float", {5}, 1e-45f, 5, 0.0f},
        {"a huge duration", {5}, 1e30f, 5, 5e-30f},
    };
    for (const Case& c : cases) {
        std::vector<Channel> channels;
        for (int k : c.keys) channels.push_back(ArmChannel("arm", k));
        const TSkeletalAnimation animation("a", channels, c.duration);
        EXPECT_EQ(animation.GetKeyCount(), c.keyCount) << c.what;
        // Allows a few units in the last place, since an expected literal such as 5e-30f need not
        // be the same float as the computed quotient.
        EXPECT_FLOAT_EQ(animation.GetKeyRate(), c.rate) << c.what;
        // Only rows with rate 0 whose first channel has at least two keys go on. With a single
        // key, reading key 0 would prove nothing about the missing rate, and without channels
        // there is no bone to find.
        if (c.rate != 0.0f || c.keys.empty() || c.keys[0] < 2) continue;
        // Without a spacing every time reads key 0.
        for (float t : {-1.0f, 0.0f, 0.7f, 5.0f, kNaN, kInf}) {
            TVec4 rotation;
            TVec3 translation, scale;
            // An unusable duration does not make the bone unknown: Sample still reports it as
            // found, even for a time of NaN or infinity.
            ASSERT_TRUE(animation.Sample("arm", t, rotation, translation, scale)) << c.what << " at " << t;
            ExpectQuatNear(rotation, ArmRotation(0), 1e-6f, std::string(c.what) + " rotation at " + std::to_string(t));
            // Tolerance 0 for translation and scale: even a slight blend towards key 1 would show.
            ExpectVecNear(translation, ArmTranslation(0), 0, std::string(c.what) + " translation");
            ExpectVecNear(scale, ArmScale(0), 0, std::string(c.what) + " scale");
        }
    }
}

// Checks the class tests on a real animation first, then on a wrapper around it, where the two
// kinds of test give different answers.
TEST(SkeletalAnimationClass, KindsAndTheCastThroughAStandIn) {
    const auto walk = std::make_shared<TSkeletalAnimation>("walk", std::vector<Channel>{ArmChannel("arm", 2)}, 1.0f);
    EXPECT_STREQ(walk->GetClassName(), "TSkeletalAnimation");
    // An animation built from channels counts as loaded from the start, and DoLoad on it still
    // reports success.
    EXPECT_EQ(walk->GetLoadState(), TAsset::kLoaded);
    EXPECT_TRUE(walk->DoLoad());
    EXPECT_EQ(walk->GetDuration(), 1.0f);
    EXPECT_EQ(walk->GetName(), TString("walk"));
    for (TClassId id : {TSkeletalAnimation::ClassId(), T3dAnimation::ClassId(), TAnimation::ClassId(), TAsset::ClassId()}) {
        EXPECT_TRUE(walk->IsKindOf(id));
        EXPECT_TRUE(walk->IsA(id));
    }
    EXPECT_FALSE(walk->IsKindOf(TMesh::ClassId()));

    const auto standIn = std::make_shared<StandInAnimation>(walk);
    // IsKindOf looks through the wrapper at its target, while IsA on the next line asks about the
    // wrapper's own class, which is not a T3dAnimation.
    EXPECT_TRUE(standIn->IsKindOf(T3dAnimation::ClassId()));
    EXPECT_FALSE(standIn->IsA(T3dAnimation::ClassId()));
    EXPECT_EQ(T3dAnimation::Cast(walk), walk);
    // The cast hands out the target itself, not the wrapper, so the caller can use it as a
    // T3dAnimation.
    EXPECT_EQ(T3dAnimation::Cast(standIn), walk);
    // One step through a target only; a stand-in for itself ends there too.
    EXPECT_FALSE(T3dAnimation::Cast(std::make_shared<StandInAnimation>(standIn)));
    // A wrapper without a target and a null pointer both cast to null.
    EXPECT_FALSE(T3dAnimation::Cast(std::make_shared<StandInAnimation>(nullptr)));
    EXPECT_FALSE(T3dAnimation::Cast(nullptr));
}

TEST(SkeletalAnimationMessage, ShortListsRegistrationAndRoundTrip) {
    // CreateFromMessage is not handed a manager, yet what it builds is found through this one, so
    // the manager has to exist before the first build.
    TAssetManager assets;
    OcProtoBuf::SkeletalAnimation source;
    source.set_name("walk");
    source.set_duration(2.0f);
    OcProtoBuf::SkeletalAnimation_AnimationChannel& none = *source.add_channels();
    none.set_bone_name("none");
    OcProtoBuf::SkeletalAnimation_AnimationChannel& one = *source.add_channels();
    one.set_bone_name("one");
    ToMessage(TurnZ(10), *one.add_rotations()->mutable_value());
    OcProtoBuf::SkeletalAnimation_AnimationChannel& five = *source.add_channels();
    five.set_bone_name("five");
    // Seven rounds give 5 rotations, 2 translations and 7 scales, so one channel covers both a
    // list that is too short and one that is too long.
    for (int k = 0; k < 7; ++k) {
        const float p = static_cast<float>(k);
        if (k < 5) ToMessage(ArmRotation(p), *five.add_rotations()->mutable_value());
        if (k < 2) ToMessage(ArmTranslation(p), *five.add_translations());
        ToMessage(ArmScale(p), *five.add_scales());
    }

    const auto built = TSkeletalAnimation::CreateFromMessage("f", source);
    ASSERT_TRUE(built);
    // The registered name is the file argument with the message's name in angle brackets; the bare
    // name finds nothing.
    EXPECT_EQ(assets.FindAsset("f<walk>"), built);
    EXPECT_FALSE(assets.FindAsset("walk"));
    EXPECT_EQ(built->GetDuration(), 2.0f);
    ASSERT_EQ(built->GetChannels().size(), 3u);
    const Channel& c0 = built->GetChannels()[0];
    EXPECT_EQ(c0.boneName, TString("none"));
    EXPECT_TRUE(c0.rotations.empty() && c0.translations.empty() && c0.scales.empty());
    const Channel& c1 = built->GetChannels()[1];
    ASSERT_EQ(c1.rotations.size(), 1u);
    ExpectQuatNear(c1.rotations[0], TurnZ(10), 0, "one key");
    // Lists shorter than the rotations are filled up to their count, translations with 0 and
    // scales with 1.
    EXPECT_EQ(c1.translations, std::vector<TVec3>{TVec3(0, 0, 0)});
    EXPECT_EQ(c1.scales, std::vector<TVec3>{TVec3(1, 1, 1)});
    const Channel& c2 = built->GetChannels()[2];
    EXPECT_EQ(c2.rotations.size(), 5u);
    // The two given translations keep their places and three zeros follow, which makes five, one
    // per rotation.
    EXPECT_EQ(c2.translations, (std::vector<TVec3>{ArmTranslation(0), ArmTranslation(1), TVec3(0, 0, 0),
                                                   TVec3(0, 0, 0), TVec3(0, 0, 0)}));
    // Extra scales are kept, though never sampled or written.
    EXPECT_EQ(c2.scales.size(), 7u);

    // Two files keep their own; a later animation of the same name in one file replaces the earlier.
    const auto other = TSkeletalAnimation::CreateFromMessage("g", source);
    EXPECT_EQ(assets.FindAsset("f<walk>"), built);
    EXPECT_EQ(assets.FindAsset("g<walk>"), other);
    // Replaces the registered entry only. The first object lives on through the local pointer
    // "built", which the round trip below still uses.
    const auto later = TSkeletalAnimation::CreateFromMessage("f", source);
    EXPECT_EQ(assets.FindAsset("f<walk>"), later);

    OcProtoBuf::SkeletalAnimation written;
    built->WriteMessage(written);
    const OcProtoBuf::SkeletalAnimation read = scenetest::ThroughModelFile(written);
    // The message carries the bare name, without the file part, so the data can be loaded again
    // under another file.
    EXPECT_EQ(read.name(), "walk");
    ASSERT_EQ(read.channels_size(), 3);
    // The writer stops at the rotation count: of the 7 scales held in memory 5 are written.
    EXPECT_EQ(read.channels(2).scales_size(), 5);
    // A new file name, so this build does not replace an asset registered above.
    const auto again = TSkeletalAnimation::CreateFromMessage("h", read);
    ASSERT_TRUE(again);
    EXPECT_EQ(again->GetName(), TString("walk"));
    EXPECT_EQ(again->GetDuration(), 2.0f);
    ASSERT_EQ(again->GetChannels().size(), 3u);
    for (size_t j = 0; j < 3; ++j) {
        const Channel& a = built->GetChannels()[j];
        const Channel& b = again->GetChannels()[j];
        EXPECT_EQ(b.boneName, a.boneName);
        // Must hold before the inner loop, which indexes the second animation by the first one's
        // count.
        ASSERT_EQ(b.rotations.size(), a.rotations.size()) << j;
        // Runs over the rotations and not the scales, because the third channel has 7 scales
        // before the trip and 5 after it.
        for (size_t k = 0; k < a.rotations.size(); ++k) {
            ExpectQuatNear(b.rotations[k], a.rotations[k], 0, "rotation " + std::to_string(k));
            EXPECT_EQ(b.translations[k], a.translations[k]) << j << "," << k;
            EXPECT_EQ(b.scales[k], a.scales[k]) << j << "," << k;
        }
    }
}

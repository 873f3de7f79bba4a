// Collada animations to skeletal animations: which channel targets are read and the bone each
// drives, one animation per library with the duration of its last key, keys spread evenly, the
// unit on translations only, key matrices split into translation, scale and rotation, and
// channels whose sampler, times or values cannot make keys.
#include "core/3d/DaeTestSupport.h"
#include "core/3d/SceneTestSupport.h"
#include "core/3d/scene/TContainerFile.h"
#include "core/3d/scene/TDaeFile.h"
#include "core/3d/scene/TDaeReader.h"
#include "core/3d/scene/TSkeletalAnimation.h"
#include "core/3d/scene/quaternion.h"
#include "core/foundation/TAssetManager.h"
#include "core/foundation/TMat4.h"
#include "core/foundation/file_map.h"
#include "support/EngineText.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

using namespace OC50;

namespace {

// An "animation" with a times source, a matrix source and one sampler "<id>S" that the channel
// of the target reads. timesCount and matrixCount are the accessors' counts.
std::string MatrixAnimation(const std::string& id, const std::string& target, const std::string& times,
                            int timesCount, const std::string& matrices, int matrixCount,
                            const std::string& samplerInputs = std::string()) {
    // An empty samplerInputs picks the three default inputs, which name the sources built below;
    // any other text replaces the whole list. The INTERPOLATION input points at the times source
    // again, so the document needs no third source.
    const std::string inputs =
        samplerInputs.empty() ? "<input semantic=\"INPUT\" source=\"#" + id + "T\"/><input semantic=\"OUTPUT\" source=\"#" +
                                    id + "M\"/><input semantic=\"INTERPOLATION\" source=\"#" + id + "T\"/>"
                              : samplerInputs;
    // Every id grows from the one passed in: "A" gives sources AT and AM, arrays ATA and AMA, and
    // sampler AS. Two animations in one document therefore need different ids. The counts are
    // written as given and not compared with the text, so a caller can describe too few keys; a
    // matrixCount of 2 writes an array count of 32 and an accessor count of 2.
    return "<animation id=\"" + id + "\"><source id=\"" + id + "T\"><float_array id=\"" + id + "TA\" count=\"" +
           std::to_string(timesCount) + "\">" + times + "</float_array><technique_common><accessor source=\"#" + id +
           "TA\" count=\"" + std::to_string(timesCount) +
           "\" stride=\"1\"><param name=\"TIME\" type=\"float\"/></accessor></technique_common></source>"
           "<source id=\"" + id + "M\"><float_array id=\"" + id + "MA\" count=\"" + std::to_string(16 * matrixCount) +
           "\">" + matrices + "</float_array><technique_common><accessor source=\"#" + id + "MA\" count=\"" +
           std::to_string(matrixCount) +
           "\" stride=\"16\"><param name=\"TRANSFORM\" type=\"float4x4\"/></accessor></technique_common></source>"
           "<sampler id=\"" + id + "S\">" + inputs + "</sampler><channel source=\"#" + id + "S\" target=\"" + target +
           "\"/></animation>";
}

// The trailing space lets matrices be joined with a plain +. Without it, the last 1 of one matrix
// and the first 1 of the next would read as 11, and two identities would hold 31 numbers instead
// of 32.
std::string Identity() { return "1 0 0 0 0 1 0 0 0 0 1 0 0 0 0 1 "; }

// The matrix is written row by row, so the translation stands at the end of each of the first
// three rows. As in Identity, the closing space keeps joined keys apart.
std::string TranslationText(float x, float y, float z) {
    return "1 0 0 " + std::to_string(x) + " 0 1 0 " + std::to_string(y) + " 0 0 1 " + std::to_string(z) + " 0 0 0 1 ";
}

// The asset text goes ahead of the libraries, so a unit stands in the document before the keys it
// scales. Without an asset argument the document states no unit at all.
std::string AnimationDocument(const std::string& libraries, const std::string& asset = std::string()) {
    return "<?xml version=\"1.0\"?>\n<COLLADA version=\"1.4.1\">" + asset + libraries + "</COLLADA>";
}

std::string Library(const std::string& animations) { return "<library_animations>" + animations + "</library_animations>"; }

std::vector<std::shared_ptr<TSkeletalAnimation>> Animations(TDaeReader& reader) {
    std::vector<std::shared_ptr<TSkeletalAnimation>> out;
    // The callback answers false to let the walk go on to the next animation; the tests with two
    // libraries rely on getting both. An animation of another type would enter the result as null
    // rather than vanish, so the size still counts every animation visited.
    WalkSceneList(reader.GetAnimations(), [&](const std::shared_ptr<TAnimation>& animation) {
        out.push_back(std::dynamic_pointer_cast<TSkeletalAnimation>(animation));
        return false;
    });
    return out;
}

}  // namespace

// The bone is everything before the last slash, and what follows must be exactly "transform" or
// "matrix". So "a/matrix/transform" drives "a/matrix", and "/transform" still makes a channel,
// with an empty bone name. An element index such as "(0)(3)", or another transform such as
// "translate", makes none.
TEST(DaeAnimation, ChannelTargetsThatMakeChannels) {
    struct Case {
        const char* target;
        bool made;
        const char* bone;
    };
    const Case cases[] = {
        {"Hip/transform", true, "Hip"},
        {"Hip/matrix", true, "Hip"},
        {"Hip/transform(0)(3)", false, ""},
        {"Hip/matrix(1)", false, ""},
        {"Hip/rotateX.ANGLE", false, ""},
        {"Hip/translate", false, ""},
        {"/transform", true, ""},
        {"a/matrix/transform", true, "a/matrix"},
    };
    for (const Case& c : cases) {
        const std::string animation = MatrixAnimation("A", c.target, "0 1", 2, Identity() + Identity(), 2);
        daetest::ParsedDae parsed(AnimationDocument(Library(animation)));
        ASSERT_NE(nullptr, parsed.reader) << c.target;
        // A target that is not read is no error: the document succeeds for the refused rows of the
        // table as well as for the accepted ones.
        EXPECT_TRUE(parsed.reader->IsSuccess()) << c.target;
        const auto animations = Animations(*parsed.reader);
        if (!c.made) {
            EXPECT_TRUE(animations.empty()) << c.target << ": a library without channels makes no animation";
            // The checks after this index the first animation, which does not exist for a refused
            // target.
            continue;
        }
        ASSERT_EQ(1u, animations.size()) << c.target;
        ASSERT_EQ(1u, animations[0]->GetChannels().size()) << c.target;
        EXPECT_EQ(c.bone, qztest::Str(animations[0]->GetChannels()[0].boneName)) << c.target;
    }
}

// The duration is the largest last key time among the channels of one library. Hip ends at 1.5 and
// Knee at 2.0, so their shared animation lasts 2.0, although the channels also differ in their
// number of keys.
TEST(DaeAnimation, OneAnimationPerLibraryLastingToItsLastKey) {
    // Two animations of one library: one skeletal animation of two channels and the longer end.
    const std::string hip = MatrixAnimation("H", "Hip/transform", "0 1.5", 2, Identity() + Identity(), 2);
    const std::string knee = MatrixAnimation("K", "Knee/matrix", "0 0.5 2.0", 3, Identity() + Identity() + Identity(), 3);
    daetest::ParsedDae one(AnimationDocument(Library(hip + knee)));
    auto animations = Animations(*one.reader);
    ASSERT_EQ(1u, animations.size());
    // The Library helper writes neither id nor name on its element, so this name does not come
    // from the document. That is why two libraries end up with equal names further down.
    EXPECT_EQ("animation", qztest::Str(animations[0]->GetName()));
    ASSERT_EQ(2u, animations[0]->GetChannels().size());
    EXPECT_EQ("Hip", qztest::Str(animations[0]->GetChannels()[0].boneName));
    EXPECT_EQ("Knee", qztest::Str(animations[0]->GetChannels()[1].boneName));
    EXPECT_FLOAT_EQ(2.0f, animations[0]->GetDuration());

    // Two libraries: two animations of one name; the container registers the later one.
    const std::string hipLate = MatrixAnimation("H2", "Hip/transform", "0 3", 2, Identity() + Identity(), 2);
    // The text is kept in a variable because it is used twice: parsed directly here, then handed
    // over by pointer and length as a memory file. It has to outlive the load that reads that
    // file.
    const std::string text = AnimationDocument(Library(hip) + Library(hipLate));
    daetest::ParsedDae two(text);
    animations = Animations(*two.reader);
    ASSERT_EQ(2u, animations.size());
    EXPECT_EQ(animations[0]->GetName(), animations[1]->GetName());
    EXPECT_FLOAT_EQ(1.5f, animations[0]->GetDuration());
    EXPECT_FLOAT_EQ(3.0f, animations[1]->GetDuration());

    TAssetManager assets;
    RegisterMemoryFile("models/walk.dae", text.data(), static_cast<unsigned>(text.size()));
    const auto container = std::make_shared<TDaeFile>(TString("models/walk.dae"));
    ASSERT_TRUE(container->DoLoad());
    // Sharing a name costs neither animation its place in the container's list; only the lookup by
    // name is limited to one of them.
    EXPECT_EQ(2u, container->GetAnimations().Size());
    // The registered name is the container's path without its extension, followed by the object's
    // own name in angle brackets: "models/walk.dae" and "animation" give "models/walk<animation>".
    const auto registered = std::dynamic_pointer_cast<TSkeletalAnimation>(assets.FindAsset("models/walk<animation>"));
    ASSERT_NE(nullptr, registered);
    EXPECT_FLOAT_EQ(3.0f, registered->GetDuration()) << "the later animation holds the name";
    ShutdownFileSystem();
}

TEST(DaeAnimation, KeysAreSpreadEvenlyAndTheUnitScalesTranslationsOnly) {
    // Key times 0, 0.1 and 1.0: the keys play at 0, 1/3 and 2/3 of a second.
    const std::string keys = TranslationText(0, 0, 0) + TranslationText(0, 150, 0) + TranslationText(0, 300, 0);
    // Here one unit is 0.01 metres, so the written heights 0, 150 and 300 become 0, 1.5 and 3. The
    // middle time of 0.1 is deliberately far from an even spread, which makes the two ways of
    // timing the keys give different samples below.
    daetest::ParsedDae parsed(AnimationDocument(Library(MatrixAnimation("A", "Hip/transform", "0 0.1 1.0", 3, keys, 3)),
                                                "<asset><unit meter=\"0.01\"/></asset>"));
    const auto animations = Animations(*parsed.reader);
    ASSERT_EQ(1u, animations.size());
    const TSkeletalAnimation& animation = *animations[0];
    // Of the written times, the last one still counts: it sets the duration that the keys are then
    // spread over. Key i plays at i * duration / key count, so the last of three keys plays at 2/3
    // and not at 1.0.
    EXPECT_FLOAT_EQ(1.0f, animation.GetDuration());
    EXPECT_EQ(3, animation.GetKeyCount());
    const auto& channel = animation.GetChannels()[0];
    scenetest::ExpectVecNear(channel.translations[1], TVec3(0, 1.5f, 0), 1e-6f, "unit on the translation");
    // The tolerance is 0 because an identity has nothing to round. Had the unit been multiplied
    // into the whole matrix, the scale would read 0.01 here.
    scenetest::ExpectVecNear(channel.scales[1], TVec3(1, 1, 1), 0, "no unit on the scale");
    scenetest::ExpectQuatNear(channel.rotations[1], TVec4(0, 0, 0, 1), 0, "no unit on the rotation");

    TVec4 rotation;
    TVec3 translation, scale;
    ASSERT_TRUE(animation.Sample(TString("Hip"), 1.0f / 3.0f, rotation, translation, scale));
    scenetest::ExpectVecNear(translation, TVec3(0, 1.5f, 0), 1e-5f, "the second key a third of the way");
    // At 0.1 s the sample lies 0.1 * 3 = 0.3 of the way from key 0 to key 1, so the height is 0.3
    // * 1.5 = 0.45. If the written times were used, this moment would be the second key itself,
    // with a height of 1.5.
    ASSERT_TRUE(animation.Sample(TString("Hip"), 0.1f, rotation, translation, scale));
    scenetest::ExpectVecNear(translation, TVec3(0, 0.45f, 0), 1e-5f, "0.1 s is not the second key");
}

TEST(DaeAnimation, KeyMatricesSplitIntoTranslationScaleAndRotation) {
    // Rows (0, -2, 0, 5), (2, 0, 0, 1), (0, 0, 2, 0): a quarter turn about z scaled by 2.
    const std::string worked = "0 -2 0 5 2 0 0 1 0 0 2 0 0 0 0 1 ";
    // A mirrored key (x negated) and a singular one (all zeros) give finite numbers.
    const std::string mirrored = "-1 0 0 0 0 1 0 0 0 0 1 0 0 0 0 1 ";
    const std::string singular = "0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 1 ";
    // The three matrices become keys 0, 1 and 2 of a single channel, and the indices below follow
    // this order.
    daetest::ParsedDae parsed(
        AnimationDocument(Library(MatrixAnimation("A", "Arm/transform", "0 1 2", 3, worked + mirrored + singular, 3))));
    const auto animations = Animations(*parsed.reader);
    ASSERT_EQ(1u, animations.size());
    const auto& channel = animations[0]->GetChannels()[0];
    ASSERT_EQ(3u, channel.rotations.size());
    scenetest::ExpectVecNear(channel.translations[0], TVec3(5, 1, 0), 0, "translation");
    // The columns of the worked matrix are (0, 2, 0), (-2, 0, 0) and (0, 0, 2), each of length 2.
    // The fourth column, (5, 1, 0), is the translation and takes no part in the scale.
    scenetest::ExpectVecNear(channel.scales[0], TVec3(2, 2, 2), 1e-6f, "scale");
    // This is the worked matrix with its scale of 2 divided out and its translation dropped,
    // leaving the pure turn.
    const TMat4 turn(0, -1, 0, 0, 1, 0, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1);
    // The expected quaternion comes from the engine's own conversion, so on its own it would not
    // reveal an error there. The checks of length, z and the matrix built back from it pin the
    // result down independently.
    TVec4 expected = MatrixToQuat(turn);
    expected.Normalize();
    scenetest::ExpectQuatNear(channel.rotations[0], expected, 1e-6f, "rotation");
    EXPECT_NEAR(1.0f, channel.rotations[0].Length(), 1e-6f);
    // A quarter turn has |z| = sin(45 degrees). The sign is left out because q and -q are the same
    // rotation.
    EXPECT_NEAR(0.70710678f, std::fabs(channel.rotations[0].z), 1e-6f) << "a quarter turn about z";
    scenetest::ExpectMatNear(QuatToMatrix(channel.rotations[0]), turn, 1e-6f, "the turn back as a matrix");
    // The scale is a length and so stays positive: negating x leaves (1, 1, 1), and the mirroring
    // does not show in it.
    scenetest::ExpectVecNear(channel.scales[1], TVec3(1, 1, 1), 0, "mirrored scale");
    scenetest::ExpectVecNear(channel.scales[2], TVec3(0, 0, 0), 0, "singular scale");
    // Key 0 was compared exactly above. For the other two only finiteness is required, because
    // neither matrix is a plain rotation with a positive scale; with the zero matrix, a division
    // by its scale would give no finite number.
    for (std::size_t i = 1; i < 3; ++i) {
        const TVec4& q = channel.rotations[i];
        EXPECT_TRUE(std::isfinite(q.x) && std::isfinite(q.y) && std::isfinite(q.z) && std::isfinite(q.w)) << i;
    }
}

// The success flag separates two outcomes. A channel that cannot make keys is dropped while the
// document still succeeds; only a source whose stated count does not fit the document, 100000000
// for a single number, makes the reader answer false.
TEST(DaeAnimation, ChannelsThatCannotMakeKeysAreSkipped) {
    const std::string two = Identity() + Identity();
    struct Case {
        const char* what;
        std::string animation;
        bool success;
    };
    // The order matters: the last row is used again by its index, 7, after the loop, so a row
    // added before it shifts that index.
    const Case cases[] = {
        {"no INPUT", MatrixAnimation("A", "Hip/transform", "0 1", 2, two, 2, "<input semantic=\"OUTPUT\" source=\"#AM\"/>"),
         true},
        {"no OUTPUT", MatrixAnimation("A", "Hip/transform", "0 1", 2, two, 2, "<input semantic=\"INPUT\" source=\"#AT\"/>"),
         true},
        {"OUTPUT naming no source",
         MatrixAnimation("A", "Hip/transform", "0 1", 2, two, 2,
                         "<input semantic=\"INPUT\" source=\"#AT\"/><input semantic=\"OUTPUT\" source=\"#none\"/>"),
         true},
        {"no sampler of that id",
         "<animation><channel source=\"#none\" target=\"Hip/transform\"/></animation>", true},
        {"times of count 0", MatrixAnimation("A", "Hip/transform", "", 0, two, 2), true},
        {"one matrix for three times", MatrixAnimation("A", "Hip/transform", "0 1 2", 3, Identity(), 1), true},
        {"matrices of stride 16 without components",
         "<animation><source id=\"T\"><float_array id=\"TA\" count=\"1\">0</float_array><technique_common>"
         "<accessor source=\"#TA\" count=\"1\"><param name=\"TIME\" type=\"float\"/></accessor></technique_common>"
         "</source><source id=\"M\"><float_array id=\"MA\" count=\"16\">" + Identity() +
             "</float_array><technique_common><accessor source=\"#MA\" count=\"1\" stride=\"16\"/></technique_common>"
             "</source><sampler id=\"S\"><input semantic=\"INPUT\" source=\"#T\"/><input semantic=\"OUTPUT\" "
             "source=\"#M\"/></sampler><channel source=\"#S\" target=\"Hip/transform\"/></animation>",
         true},
        {"a source that does not fit the document",
         "<animation><source id=\"X\"><float_array id=\"XA\" count=\"100000000\">1</float_array></source></animation>",
         false},
    };
    for (const Case& c : cases) {
        daetest::ParsedDae parsed(AnimationDocument(Library(c.animation)));
        ASSERT_NE(nullptr, parsed.reader) << c.what;
        // When the only channel of a library is dropped, no empty animation is left behind in the
        // list.
        EXPECT_TRUE(Animations(*parsed.reader).empty()) << c.what;
        EXPECT_EQ(c.success, parsed.reader->IsSuccess()) << c.what;
    }

    // In one animation, a channel whose values give no matrices does not take the keys of the
    // channel read before it.
    const std::string shared =
        "<animation><source id=\"T\"><float_array id=\"TA\" count=\"1\">0</float_array><technique_common>"
        "<accessor source=\"#TA\" count=\"1\"><param name=\"TIME\" type=\"float\"/></accessor></technique_common>"
        "</source><source id=\"M\"><float_array id=\"MA\" count=\"16\">" + Identity() +
        "</float_array><technique_common><accessor source=\"#MA\" count=\"1\" stride=\"16\"><param "
        "name=\"TRANSFORM\" type=\"float4x4\"/></accessor></technique_common></source><source id=\"N\">"
        "<technique_common><accessor source=\"#MA\" count=\"1\" stride=\"16\"/></technique_common></source>"
        "<sampler id=\"S\"><input semantic=\"INPUT\" source=\"#T\"/><input semantic=\"OUTPUT\" source=\"#M\"/>"
        "</sampler><sampler id=\"R\"><input semantic=\"INPUT\" source=\"#T\"/><input semantic=\"OUTPUT\" "
        "source=\"#N\"/></sampler><channel source=\"#S\" target=\"Hip/transform\"/><channel source=\"#R\" "
        "target=\"Knee/transform\"/></animation>";
    // Sources M and N read the same sixteen numbers, and N lacks only the param element. Sampler S
    // therefore makes keys for Hip and sampler R none for Knee; keys carried over from the first
    // channel would show up as a second one.
    daetest::ParsedDae afterOne(AnimationDocument(Library(shared)));
    ASSERT_EQ(1u, Animations(*afterOne.reader).size());
    ASSERT_EQ(1u, Animations(*afterOne.reader)[0]->GetChannels().size());
    EXPECT_EQ("Hip", qztest::Str(Animations(*afterOne.reader)[0]->GetChannels()[0].boneName));

    // A failing source turns the answer false; the channels that can be read are still made.
    daetest::ParsedDae mixed(AnimationDocument(
        Library(cases[7].animation + MatrixAnimation("B", "Hip/transform", "0 1", 2, two, 2))));
    EXPECT_FALSE(mixed.reader->IsSuccess());
    // The good animation follows the failing one in the same library, so this also shows that
    // reading does not stop at the failure.
    EXPECT_EQ(1u, Animations(*mixed.reader).size());
}

TEST(DaeAnimation, ChannelsNameTheNodeIdOfTheirTarget) {
    // A sid is only unique among its node's siblings: the channel keeps the target's node id,
    // whether or not the node has a sid, and whether or not a node of that id exists.
    const std::string scene =
        "<library_visual_scenes><visual_scene id=\"S\"><node id=\"Hip\" sid=\"hip\"><node id=\"Knee\"/></node>"
        "</visual_scene></library_visual_scenes>";
    const std::string two = Identity() + Identity();
    // Hip carries the differing sid "hip", Knee has no sid, and Toe is no node of the scene. All
    // three keep the id written in their target, and the channels follow the order of the
    // animations in the document.
    daetest::ParsedDae parsed(AnimationDocument(
        scene + Library(MatrixAnimation("A", "Hip/transform", "0 1", 2, two, 2) +
                        MatrixAnimation("B", "Knee/transform", "0 1", 2, two, 2) +
                        MatrixAnimation("C", "Toe/transform", "0 1", 2, two, 2))));
    const auto animations = Animations(*parsed.reader);
    ASSERT_EQ(1u, animations.size());
    ASSERT_EQ(3u, animations[0]->GetChannels().size());
    EXPECT_EQ("Hip", qztest::Str(animations[0]->GetChannels()[0].boneName));
    EXPECT_EQ("Knee", qztest::Str(animations[0]->GetChannels()[1].boneName));
    EXPECT_EQ("Toe", qztest::Str(animations[0]->GetChannels()[2].boneName));
}

// The description readers over small fixtures: inherited frame fields, xform scanning, the
// failures and their log lines, timelines and keyframes, and generated ".anm" files of every
// version, cut at every offset and with lying counts.
#include "core/foundation/TAssetManager.h"
#include "core/foundation/file_map.h"
#include "core/sprites/SpriteTestSupport.h"
#include "core/render/RendererTestSupport.h"
#include "core/sprites/AnimTestSupport.h"
#include "core/sprites/TAnimatedTexture.h"
#include "core/sprites/TKeyFramedAnimation.h"
#include "core/foundation/data_ranges.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstring>
#include <functional>

using namespace OC50;
using spritetest::AnmFrame;
using spritetest::MakeAnm;

namespace {

// Each test works in a temporary folder of its own, set as the user data folder, so the asset name
// "user:t5" leads to t5.xml or t5.anm there. Read writes the file and has a fresh texture parse
// it, and log holds the lines written meanwhile until a test takes them.
class Description : public testing::Test {
protected:
    void SetUp() override { SetUserDataFolder(TString(dir.Path().c_str())); }
    // Runs before the members are destroyed, so the user data folder no longer points at dir when
    // the temporary folder goes.
    void TearDown() override { SetUserDataFolder(TString()); }

    // Reads a description written as <dir>/t<n><ext> (each read a file of its own: the file
    // system keeps what it mapped) for the asset name "user:t<n>" followed by suffix.
    std::shared_ptr<TAnimatedTexture> Read(const std::string& ext, const std::string& bytes, bool* ok,
                                           const std::string& suffix = "", const char* image = "") {
        // The counter is raised before use, so the first file is "t1". stem keeps the name of the
        // latest read; Logged and the expected lines in the tests build on it, so they must be
        // used before the next Read.
        stem = "t" + std::to_string(++reads);
        // EXPECT rather than ASSERT: the gtest ASSERT macros return without a value and do not
        // compile in a function that returns one.
        EXPECT_TRUE(qztest::WriteFile(dir.File(stem + ext), bytes));
        // The suffix goes into the asset name but not into the file name: with "?slow" the file is
        // t5.xml and the texture is named "user:t5?slow".
        auto texture = std::make_shared<TAnimatedTexture>(TString(("user:" + stem + suffix).c_str()));
        *ok = texture->ReadDescription(TString(image), TString());
        return texture;
    }
    std::shared_ptr<TAnimatedTexture> ReadXml(const std::string& xml, bool* ok) { return Read(".xml", xml, ok); }

    // The name put into the format has neither extension nor suffix ("user:t5"), unlike the
    // warnings that name an element, which start with "user:t5.xml". The result is a vector of one
    // line.
    std::vector<std::string> Logged(const char* format) {
        return {TString::Format(TString(format), TString(("user:" + stem).c_str())).CStr()};
    }

    // Copies the six numbers into a vector, because EXPECT_EQ on the bare arrays would compare
    // their addresses.
    static std::vector<float> Xform(const TAnimatedTextureFrame& f) { return {f.xform, f.xform + 6}; }

    // The cast is unchecked, so the animation must be a TKeyFramedAnimation. The list is walked
    // from its start, and i must be below its size: the tests check the size before they loop with
    // it. Each call costs i steps, so it suits short timelines.
    static const T2dKeyFrame& KeyAt(TAnimation& a, size_t i) {
        auto it = static_cast<TKeyFramedAnimation&>(a).GetKeyFrames().Begin();
        for (; i > 0; --i) it->Next();
        return *it->Get();
    }

    // Take hands over the lines gathered so far and starts afresh, so a test that reads several
    // files takes the log between them to tell their lines apart.
    qztest::RendererLog log;
    qztest::TempDir dir{"qzanimdesc"};
    std::string stem;
    // gtest builds a new fixture object for each test, so an ordinary member would start again at
    // t1 and repeat names.
    static inline int reads = 0;  // across tests too
};

const char* const kNone = nullptr;

}  // namespace

// Registration point and transform carry over from one frame to the next until a frame gives its
// own; alpha starts at 1 in each frame. The root element is called "anything" here and is still
// accepted, so its name does not matter.
TEST_F(Description, FramesInheritRegistrationAndTransformNotAlpha) {
    bool ok = false;
    auto t = ReadXml(R"(<anything name="n" source="s"><img name="sheet.png" regx="5" regy="6" w="64" h="32"/>
        <framelist>
          <frame name="f1" x="1" y="2" w="3" h="4" regx="7" regy="8" xform="1 0 0 1" alpha="0.5"><anchor name="hand" x="2" y="3"/><anchor/></frame>
          <frame x="10" y="0" w="8" h="8"/>
          <frame x="0" y="0" w="8" h="8" regy="99" xform="" alpha="abc"/>
          <frame x="0" y="0" w="8" h="8" regx="" xform="1  2"/>
          <frame xform="1 2 3 4 5 6 7 8 9 10 11 12 13 14 15 16 17 18 19 20" w="-5" h="-6" x="-100" y="900"/>
        </framelist></anything>)",
                     &ok);
    ASSERT_TRUE(ok) << testing::PrintToString(log.Take());
    const TAnimatedTextureData& d = t->GetData();
    EXPECT_EQ(d.descriptionName, TString("n"));
    EXPECT_EQ(d.descriptionSource, TString("s"));
    EXPECT_EQ(d.imageName, TString("sheet.png"));
    EXPECT_TRUE(d.folder.IsEmpty());
    EXPECT_EQ(std::vector<int>({d.imageRegX, d.imageRegY, d.imageW, d.imageH}), std::vector<int>({5, 6, 64, 32}));
    ASSERT_EQ(d.frames.size(), 5u);
    const float none = TAnimatedTextureFrame::kNoTransform;
    // The rows hold the values after inheritance and limits. In the last frame x -100 becomes 0, y
    // 900 becomes the page height 32, and the negative w and h become 0; of its twenty xform
    // numbers the first six are kept. An xform with fewer numbers is filled up with zeros, and an
    // alpha that is no number reads 0.
    struct Expect {
        int x, y, w, h, regx, regy;
        std::vector<float> xform;
        float alpha;
        size_t anchors;
    } expect[] = {
        {1, 2, 3, 4, 7, 8, {1, 0, 0, 1, 0, 0}, 0.5f, 2},
        {10, 0, 8, 8, 7, 8, {1, 0, 0, 1, 0, 0}, 1.0f, 0},  // inherited, alpha not
        {0, 0, 8, 8, 7, 8, {0, 0, 0, 0, 0, 0}, 0.0f, 0},   // "regy" alone ignored; empty xform is zeros
        {0, 0, 8, 8, 0, 0, {1, 2, 2, 0, 0, 0}, 1.0f, 0},   // empty "regx" reads 0; two spaces count twice
        {0, 32, 0, 0, 0, 0, {1, 2, 3, 4, 5, 6}, 1.0f, 0},  // held to the 64 by 32 page
    };
    for (size_t i = 0; i < 5; ++i) {
        SCOPED_TRACE(i);
        const TAnimatedTextureFrame& f = d.frames[i];
        EXPECT_EQ(std::vector<int>({f.x, f.y, f.w, f.h, f.regx, f.regy}),
                  std::vector<int>({expect[i].x, expect[i].y, expect[i].w, expect[i].h, expect[i].regx, expect[i].regy}));
        // Compared exactly, not approximately: the numbers are small whole values, which a float
        // holds without rounding.
        EXPECT_EQ(Xform(f), expect[i].xform);
        EXPECT_FLOAT_EQ(f.alpha, expect[i].alpha);
        EXPECT_EQ(f.anchors.size(), expect[i].anchors);
    }
    // The second anchor element has no attributes. It still counts as an anchor, with its
    // coordinates at 0.
    EXPECT_EQ(d.frames[0].anchors[0].name, TString("hand"));
    EXPECT_EQ(d.frames[0].anchors[0].x, 2);
    EXPECT_EQ(d.frames[0].anchors[1].y, 0);
    (void)none;

    // The first frame without "xform" has none.
    t = ReadXml(R"(<sequence><img name="p.png"/><framelist><frame x="1"/></framelist></sequence>)", &ok);
    ASSERT_TRUE(ok);
    EXPECT_FALSE(t->GetData().frames[0].HasTransform());
    // A missing width reads 0; it is not filled in from the page.
    EXPECT_EQ(t->GetData().frames[0].w, 0);
}

// The rows follow the order in which the parts are needed: a root element, then img, then
// framelist, then at least one frame. A document that breaks off in the middle of a tag counts as
// having no sequence at all.
TEST_F(Description, MissingPartsFailWithTheirLogLines) {
    struct Case {
        const char* xml;
        const char* line;
    } cases[] = {
        {"", "Animation %s does not contain a sequence node"},
        {"<sequence><img", "Animation %s does not contain a sequence node"},
        {"<!-- nothing -->", "Animation %s does not contain a sequence node"},
        {"<sequence><framelist><frame/></framelist></sequence>", "Animation %s does not contain an img node"},
        {"<sequence><img/></sequence>", "Animation %s does not contain a framelist node"},
        {"<sequence><img/><framelist><frames/></framelist></sequence>", "Animation %s does not contain any frames!"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.xml);
        bool ok = true;
        auto t = ReadXml(c.xml, &ok);
        EXPECT_FALSE(ok);
        std::vector<std::string> lines = log.Take();
        // Stops the test here when nothing was logged, since back() on an empty vector is
        // undefined.
        ASSERT_FALSE(lines.empty());
        // Only the last line has to be the refusal; other lines may come before it, as long as
        // they pass the check below.
        EXPECT_EQ(lines.back(), Logged(c.line)[0]);
        // A description refused whole says so in its own line: what its reader stopped before
        // reaching is no unknown name.
        for (const std::string& line : lines)
            EXPECT_EQ(line.find("it is left out"), std::string::npos) << line;
    }
    // No description at all: false without a word.
    auto t = std::make_shared<TAnimatedTexture>(TString("user:nothing"));
    // A file that does not exist differs from the empty file in the table above: both fail, but
    // only the empty one is logged.
    EXPECT_FALSE(t->ReadDescription(TString(), TString()));
    EXPECT_TRUE(log.Take().empty());
}

// The first read mixes a repeated, an unnamed and a second named timeline; the second read has
// "walk" alone, to compare each of its keyframes and to see that no "main" appears beside it.
TEST_F(Description, TimelinesAndKeyframes) {
    bool ok = false;
    auto t = ReadXml(R"(<sequence><img name="p.png"/><framelist><frame/><frame/><frame/></framelist>
        <timeline name="walk" frametime="40">
          <keyframe frame="1" time="100"/>
          <keyframe frame="0"/>
          <keyframe time="pause"/>
          <keyframe time="Pause"/>
          <keyframe time="-7" frame="-2147483648"/>
          <keyframe time="99999999999" frame="99999999999"/>
          <keyframe frame="3" jumpto="loop" name="j"/>
          <keyframe lua="x = 1" comment="c"/>
          <keyframe comment="just words"/>
          <keyframe switchtotimeline="main"/>
          <keyframe name="loop" jumpto="2"/>
        </timeline>
        <timeline frametime="10"><keyframe frame="2"/></timeline>
        <timeline name="walk" frametime="70"><keyframe frame="1" time="100"/><keyframe/></timeline>
        <timeline name="dup"><keyframe name="a"/><keyframe name="a"/><keyframe jumpto="a"/></timeline>
        </sequence>)",
                     &ok);
    ASSERT_TRUE(ok);
    auto walk = t->GetData().animations.at(TString("walk"));
    auto& kf = static_cast<TKeyFramedAnimation&>(*walk);
    // The first "walk" counts, its eleven keyframes; the later one is named once with its text.
    EXPECT_EQ(kf.GetDefaultFrameTime(), 40);
    // Eleven, not thirteen: the two keyframes of the later "walk" are not added to the first one.
    EXPECT_EQ(kf.GetKeyFrames().Size(), 11u);
    size_t named = 0;
    for (const std::string& line : log.Take())
        named += line.find(": sequence/timeline[1] is given more than once; the first counts, not "
                           "sequence/timeline[3] <timeline name=\"walk\" frametime=\"70\">") != std::string::npos;
    // Each find gives true or false and is added as 1 or 0, so a line logged twice would make 2.
    // The positions in the line count from 1 and include the unnamed timeline: the two "walk"
    // elements are timeline[1] and timeline[3].
    EXPECT_EQ(named, 1u);
    // A timeline is tied to the very texture whose description it was read from.
    EXPECT_EQ(kf.GetTexture(), t);
    auto main = t->GetData().animations.at(TString("main"));
    // The timeline without a name is filed under "main". Its frame="2" is stored as 1, because
    // descriptions count frames from 1 and the data counts from 0.
    EXPECT_EQ(KeyAt(*main, 0).frame, 1);
    // A jump to a name is stored as "index;name". Two keyframes are called "a", and the jump goes
    // to the first of them, index 0.
    EXPECT_EQ(KeyAt(*t->GetData().animations.at(TString("dup")), 2).text, TString("0;a"));

    const std::string one = R"(<sequence><img name="p.png"/><framelist><frame/><frame/><frame/></framelist>
        <timeline name="walk" frametime="40">
          <keyframe frame="1" time="100"/>
          <keyframe frame="0"/>
          <keyframe time="pause"/>
          <keyframe time="Pause"/>
          <keyframe time="-7" frame="-2147483648"/>
          <keyframe time="99999999999" frame="99999999999"/>
          <keyframe frame="3" jumpto="loop" name="j"/>
          <keyframe lua="x = 1" comment="c"/>
          <keyframe comment="just words"/>
          <keyframe switchtotimeline="main"/>
          <keyframe name="loop" jumpto="2"/>
        </timeline></sequence>)";
    t = ReadXml(one, &ok);
    ASSERT_TRUE(ok);
    auto& walk2 = *t->GetData().animations.at(TString("walk"));
    // A time of -2 means none was given, so the timeline's frame time applies; -1 is "pause". The
    // word is matched by case: "Pause" reads as the time 0. A jump may point forward: "loop" is
    // the last of eleven keyframes and gives "10;loop", while a jump by number keeps its plain
    // text "2". A keyframe with both frame and jumpto is a jump, and one with both lua and comment
    // is a Lua keyframe.
    struct Expect {
        int32_t time, frame, type;
        const char* name;
        const char* text;
    } expect[] = {
        {100, 0, T2dKeyFrame::kShowFrame, "", ""},
        {-2, 0, T2dKeyFrame::kShowFrame, "", ""},  // frames count from 1: held to the first
        {-1, 0, T2dKeyFrame::kWait, "", ""},
        {0, 0, T2dKeyFrame::kWait, "", ""},
        {0, 0, T2dKeyFrame::kShowFrame, "", ""},      // a time below 0 and a frame below 1 held
        {60000, 2, T2dKeyFrame::kShowFrame, "", ""},  // a minute at most, the last of three frames
        {-2, 0, T2dKeyFrame::kJump, "j", "10;loop"},
        {-2, 0, T2dKeyFrame::kLua, "", "x = 1"},
        {-2, 0, T2dKeyFrame::kComment, "", "just words"},
        {-2, 0, T2dKeyFrame::kSwitch, "", "main"},
        {-2, 0, T2dKeyFrame::kJump, "loop", "2"},
    };
    // Has to stop the test on a mismatch, or KeyAt would walk past the end of the list in the loop
    // below.
    ASSERT_EQ(static_cast<TKeyFramedAnimation&>(walk2).GetKeyFrames().Size(), std::size(expect));
    for (size_t i = 0; i < std::size(expect); ++i) {
        SCOPED_TRACE(i);
        const T2dKeyFrame& k = KeyAt(walk2, i);
        EXPECT_EQ(k.time, expect[i].time);
        EXPECT_EQ(k.frame, expect[i].frame);
        EXPECT_EQ(k.type, expect[i].type);
        EXPECT_EQ(k.name, TString(expect[i].name));
        EXPECT_EQ(k.text, TString(expect[i].text));
    }
    // Timelines, but none of them "main": no default is made.
    EXPECT_EQ(t->GetData().animations.count(TString("main")), 0u);
    // A "main" timeline is made up only for a description that has no timelines, as the default
    // timeline test below shows.
    EXPECT_EQ(t->GetData().animations.size(), 1u);
}

// Jumps to names no keyframe of their timeline carries all go to keyframe 0. Each such timeline
// says so in one line, at its first such jump, with the names its keyframes do carry (the first
// eight, then how many more) and how many of its other jumps miss too.
TEST_F(Description, JumpsToNamesTheTimelineLacksAreNamedInOneLineATimeline) {
    // Forgets which once-only warnings were already given, so that nothing logged by an earlier
    // test can hold back a line expected here. The call at the end does the same for the tests
    // that follow.
    ClearWarningsOnce();
    bool ok = false;
    auto t = ReadXml(R"(<sequence><img name="p.png"/><framelist><frame/><frame/></framelist>
        <timeline name="many">
          <keyframe frame="1" name="a"/><keyframe name="b"/><keyframe name="c"/><keyframe name="d"/>
          <keyframe name="e"/><keyframe name="f"/><keyframe name="g"/><keyframe name="h"/>
          <keyframe name="i"/><keyframe name="j"/><keyframe name="a"/>
          <keyframe jumpto="x"/><keyframe jumpto="c"/><keyframe jumpto="y"/><keyframe jumpto="x"/>
        </timeline>
        <timeline name="bare"><keyframe frame="2"/><keyframe jumpto="start"/></timeline>
        <timeline name="fine"><keyframe frame="2" name="start"/><keyframe jumpto="start"/></timeline>
        </sequence>)",
                     &ok);
    ASSERT_TRUE(ok);
    std::vector<std::string> lines;
    // rfind with position 0 looks at the start of the line only, so this keeps the lines that
    // begin with "Warning: ".
    for (const std::string& line : log.Take())
        if (line.rfind("Warning: ", 0) == 0) lines.push_back(line);
    const std::string file = "Warning: user:" + stem + ".xml: sequence/timeline";
    // In "many" eleven keyframes carry ten different names, the second "a" not counting again:
    // eight are listed and "i" and "j" make the "2 more". Of its four jumps "c" is found; the
    // first "x" gets the line, and "y" and the second "x" are the two further misses. "fine" gives
    // no line.
    EXPECT_EQ(lines, (std::vector<std::string>{
                         file + "[name=\"many\"]/keyframe[12] <keyframe jumpto=\"x\"/>: Frame name not found: x; "
                                "timeline \"many\" names its keyframes \"a\", \"b\", \"c\", \"d\", \"e\", \"f\", \"g\", "
                                "\"h\" and 2 more; the jump goes to its first keyframe; 2 more of its jumps name no "
                                "keyframe it has",
                         file + "[name=\"bare\"]/keyframe[2] <keyframe jumpto=\"start\"/>: Frame name not found: "
                                "start; timeline \"bare\" names none of its keyframes; the jump goes to its first "
                                "keyframe",
                     }));
    std::vector<std::string> jumps;
    auto& many = static_cast<TKeyFramedAnimation&>(*t->GetData().animations.at(TString("many")));
    // The jumps of "many" start after its eleven named keyframes, at index 11. A jump that misses
    // keeps the wanted name behind the index 0, as in "0;x", while the one to "c" holds its real
    // index 2.
    for (size_t i = 11; i < many.GetKeyFrames().Size(); ++i) jumps.push_back(KeyAt(many, i).text.CStr());
    jumps.push_back(KeyAt(*t->GetData().animations.at(TString("bare")), 1).text.CStr());
    EXPECT_EQ(jumps, (std::vector<std::string>{"0;x", "2;c", "0;y", "0;x", "0;start"}));
    ClearWarningsOnce();
}

TEST_F(Description, DefaultTimelineImageOptionAndScript) {
    // Lives to the end of the test, so its destructor switches the setting off again even when an
    // ASSERT leaves early.
    spritetest::OldScriptSetting old(true);
    const std::string xml = R"(<sequence><img name="sheet.png" mask="m.png"/><framelist><frame/><frame/></framelist>
        <script luascript="">print('x')</script></sequence>)";
    bool ok = false;
    auto t = Read(".xml", xml, &ok, "?slow,image=", "other.png");
    ASSERT_TRUE(ok);
    const TAnimatedTextureData& d = t->GetData();
    // The image passed to ReadDescription replaces the name in the img element, and the options of
    // the asset name are appended to it: "other.png" and "?slow,image=" give
    // "other.png?slow,image=". The mask keeps the name from the description, without options.
    EXPECT_EQ(d.imageName, TString("other.png?slow,image="));
    EXPECT_EQ(d.maskName, TString("m.png"));
    EXPECT_EQ(d.script, TString("print('x')"));
    // With no timeline in the description, "main" is made with one keyframe for each frame. Each
    // has the time -2, so the default of 50 ms applies, and two frames last 0.1 seconds.
    auto& main = static_cast<TKeyFramedAnimation&>(*d.animations.at(TString("main")));
    EXPECT_EQ(main.GetDefaultFrameTime(), 50);
    ASSERT_EQ(main.GetKeyFrames().Size(), 2u);
    EXPECT_EQ(KeyAt(main, 1).frame, 1);
    EXPECT_EQ(KeyAt(main, 1).time, -2);
    EXPECT_NEAR(main.GetDuration(), 0.1f, 1e-6f);
}

// The waiter's standing animation as the sample ships it (four frames of 96 by 128 on a 384 by 128
// page, 100 ms a frame), each row with one damaged value or misspelt name: the value the reader
// holds, the one line naming the file, the element and the text, and no other warning.
TEST_F(Description, EachDamagedValueOfAShippedDescriptionIsHeldAndNamedOnce) {
    const std::string shipped = qztest::ReadFile(std::string(QZ_STAGE_ASSETS) + "/characters/mirra/stand01.xml");
    // The limits expected below, 384 and 128, come from this page size. If the shipped file
    // changes it, the test stops here instead of failing row by row.
    ASSERT_NE(std::string::npos, shipped.find(R"(<img name="stand01.png" w="384" h="128"/>)")) << shipped;
    // A row replaces the text "from" with "to" in the shipped file, reads the result, and compares
    // one value and one warning. "from" must match the shipped text to the letter.
    struct Row {
        const char* from;
        const char* to;
        // The value read, from the texture's data; and the line after the file's name.
        std::function<int(const TAnimatedTextureData&)> used;
        // Kept as an int so that one table can hold sizes, times and counts alike.
        int expected;
        const char* line;
        // Another shipped description than the waiter's.
        const char* file = nullptr;
    };
    auto frameTime = [](const TAnimatedTextureData& d) {
        return static_cast<TKeyFramedAnimation&>(*d.animations.at(TString("main"))).GetDefaultFrameTime();
    };
    auto firstKey = [](const TAnimatedTextureData& d) {
        return KeyAt(*d.animations.at(TString("main")), 0).time;
    };
    // A number is read whole and then held to its range: "1e9" goes to the upper limit, a negative
    // value or "nan" to 0. A misspelt attribute acts as a missing one, so the frame time becomes 0
    // here, not the 50 of a timeline made up by the reader. The xform row adds the last two
    // numbers: 1e9 held to 16384 plus 0 for "x" gives 16384, so one int checks both.
    const Row rows[] = {
        // strtoll read "1e9" as 1: the waiter was drawn one pixel wide.
        {R"(name="f1" x="0" y="0" w="96")", R"(name="f1" x="0" y="0" w="1e9")",
         [](const TAnimatedTextureData& d) { return d.frames[0].w; }, 384,
         R"(sequence/framelist/frame[name="f1"] "w" is "1e9"; 384 is used (0..384))"},
        {R"(name="f2" x="96" y="0" w="96" h="128")", R"(name="f2" x="96" y="0" w="96" h="-128")",
         [](const TAnimatedTextureData& d) { return d.frames[1].h; }, 0,
         R"(sequence/framelist/frame[name="f2"] "h" is "-128"; 0 is used (0..128))"},
        {R"(frametime="100")", R"(frametime="nan")", frameTime, 0,
         R"(sequence/timeline "frametime" is "nan"; 0 is used (0..60000))"},
        {R"(frametime="100")", R"(frametime="-100")", frameTime, 0,
         R"(sequence/timeline "frametime" is "-100"; 0 is used (0..60000))"},
        {R"(<keyframe frame="1" name="start"/>)", R"(<keyframe frame="1" name="start" time="1e30"/>)", firstKey,
         60000, R"(sequence/timeline/keyframe[name="start"] "time" is "1e30"; 60000 is used (0..60000))"},
        // Misspelt names, named by the document as its reader is done: a frame's width (she blinked
        // out to a bare shadow), the frame time (every keyframe then lasts a moment), a keyframe
        // (one fewer), and the menu's seagull's frame time.
        {R"(name="f1" x="0" y="0" w="96")", R"(name="f1" x="0" y="0" wd="96")",
         [](const TAnimatedTextureData& d) { return d.frames[0].w; }, 0,
         R"(sequence/framelist/frame[name="f1"] <frame name="f1" x="0" y="0" wd="96" h="128" regx="48" regy="64"/>: )"
         R"(no attribute `wd` of <frame>; it is left out)"},
        {R"(frametime="100")", R"(frametme="100")", frameTime, 0,
         R"(sequence/timeline <timeline name="main" frametme="100">: no attribute `frametme` of <timeline>; it is )"
         R"(left out)"},
        {R"(<keyframe frame="2"/>)", R"(<keyfram frame="2"/>)",
         [](const TAnimatedTextureData& d) {
             return int(static_cast<TKeyFramedAnimation&>(*d.animations.at(TString("main"))).GetKeyFrames().Size());
         },
         3, R"(sequence/timeline/keyfram <keyfram frame="2"/>: no element <keyfram> in <timeline>; it is left out)"},
        {R"(frametime="100")", R"(frametim="100")", frameTime, 0,
         R"(sequence/timeline <timeline name="main" frametim="100">: no attribute `frametim` of <timeline>; it is )"
         R"(left out)",
         "mainmenu/seagull.xml"},
        // One bad matrix gives one line, its first bad number held, the next of no number read 0.
        {R"(name="f1" x="0" y="0")", R"(name="f1" xform="1 0 0 1 1e9 x" x="0" y="0")",
         [](const TAnimatedTextureData& d) { return int(d.frames[0].xform[4]) + int(d.frames[0].xform[5]); }, 16384,
         R"(sequence/framelist/frame[name="f1"] "xform" is "1 0 0 1 1e9 x"; 16384 is used (-16384..16384))",
         "surfaces/hint_arrow.xml"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.to);
        std::string text =
            row.file ? qztest::ReadFile(std::string(QZ_STAGE_ASSETS) + "/" + row.file) : shipped;
        // Only the first match is replaced, so each read has a single damaged spot and can be held
        // to a single warning.
        const size_t at = text.find(row.from);
        // Fails when the shipped text no longer holds the piece to replace; without the stop,
        // replace would throw for the position npos.
        ASSERT_NE(std::string::npos, at);
        text.replace(at, std::strlen(row.from), row.to);
        // Both are emptied for each row: the record of once-only warnings, so a line can appear
        // again, and the log, so that what follows belongs to this read alone.
        ClearWarningsOnce();
        log.Take();
        bool ok = false;
        auto t = ReadXml(text, &ok);
        // A damaged value or an unknown name does not refuse the description; it still loads with
        // the value held or the name left out.
        ASSERT_TRUE(ok);
        EXPECT_EQ(row.expected, row.used(t->GetData()));
        std::vector<std::string> warnings;
        for (const std::string& line : log.Take())
            if (line.rfind("Warning: ", 0) == 0) warnings.push_back(line);
        ASSERT_EQ(1u, warnings.size()) << testing::PrintToString(warnings);
        EXPECT_EQ("Warning: user:" + stem + ".xml: " + row.line, warnings[0]);
    }
}

// Each frame element is 32 characters, so the document has about 3.2 million. The number of frames
// is not capped, and the timeline made up for them grows with it, one keyframe a frame.
TEST_F(Description, HundredThousandFrames) {
    std::string xml = "<sequence><img name=\"p.png\"/><framelist>";
    for (int i = 0; i < 100000; ++i) xml += "<frame x=\"1\" y=\"2\" w=\"3\" h=\"4\"/>";
    xml += "</framelist></sequence>";
    bool ok = false;
    auto t = ReadXml(xml, &ok);
    ASSERT_TRUE(ok);
    EXPECT_EQ(t->GetData().frames.size(), 100000u);
    EXPECT_EQ(static_cast<TKeyFramedAnimation&>(*t->GetData().animations.at(TString("main"))).GetKeyFrames().Size(),
              100000u);
}

// The layouts differ in two places: version 1 has four more floats before the image name, and
// versions from 2 on have an alpha in each frame. A reader that skips the wrong number of bytes
// there gets everything after it wrong, so the checks look at the image name and the second frame.
TEST_F(Description, AnmVersions) {
    spritetest::OldScriptSetting old(true);
    const std::vector<AnmFrame> frames = {{1, 2, 3, 4, 5, 6, 0.25f, "one", 2}, {7, 8, 9, 10, 11, 12, 0.75f, "", 0}};
    for (int version = 0; version <= 3; ++version) {
        SCOPED_TRACE(version);
        bool ok = false;
        auto t = Read(".anm", MakeAnm(version, frames), &ok);
        ASSERT_TRUE(ok);
        const TAnimatedTextureData& d = t->GetData();
        EXPECT_EQ(d.imageName, TString("sheet.png"));
        EXPECT_EQ(d.descriptionName, TString("seq"));
        EXPECT_EQ(std::vector<int>({d.imageRegX, d.imageRegY, d.imageW, d.imageH}), std::vector<int>({1, 2, 64, 32}));
        ASSERT_EQ(d.frames.size(), 2u);
        const TAnimatedTextureFrame& f = d.frames[1];
        EXPECT_EQ(std::vector<int>({f.regx, f.regy, f.x, f.y, f.w, f.h}), std::vector<int>({7, 8, 9, 10, 11, 12}));
        // Files below version 2 store no alpha, so the frame gets 1 whatever the table above says.
        EXPECT_FLOAT_EQ(f.alpha, version >= 2 ? 0.75f : 1.0f);
        // MakeAnm writes -10000000 as the first of the six transform floats, which reads as having
        // no transform.
        EXPECT_FALSE(f.HasTransform());
        EXPECT_EQ(d.frames[0].name, TString("one"));
        ASSERT_EQ(d.frames[0].anchors.size(), 2u);
        // MakeAnm gives anchor number a the position (a, a + 1), so the second one is at (1, 2).
        EXPECT_EQ(d.frames[0].anchors[1].y, 2);
        EXPECT_EQ(d.frames[0].anchors[1].name, TString("anchor"));
        EXPECT_EQ(d.animations.count(TString("main")), 1u);
    }
    bool ok = false;
    // A file with no frames is accepted here, unlike an XML description, and no "main" timeline is
    // made for it.
    auto t = Read(".anm", MakeAnm(2, {}, "the script"), &ok);
    ASSERT_TRUE(ok);
    EXPECT_TRUE(t->GetData().frames.empty());
    EXPECT_EQ(t->GetData().script, TString("the script"));
    EXPECT_TRUE(t->GetData().animations.empty());
    EXPECT_TRUE(log.Take().empty());
}

TEST_F(Description, AnmCutAtEveryOffset) {
    spritetest::OldScriptSetting old(true);
    const std::vector<AnmFrame> frames = {{1, 2, 3, 4, 5, 6, 0.5f, "one", 1}, {7, 8, 9, 10, 11, 12, 1, "two", 0}};
    const std::string whole = MakeAnm(2, frames, "script");
    // The same file without its script record, so its size is the offset where that record starts.
    const size_t framesEnd = MakeAnm(2, frames).size();
    // Runs up to and including the full size, so the uncut file is tried as well. The script
    // record has 14 bytes: 4 for the tag, 4 for the length and 6 for "script". Cuts that leave 0
    // to 3 of them succeed, 4 to 13 fail because the tag promises a text that is not all there,
    // and 14 is the whole file.
    for (size_t length = 0; length <= whole.size(); ++length) {
        SCOPED_TRACE(length);
        bool ok = false;
        auto t = Read(".anm", whole.substr(0, length), &ok);
        // Cut inside the script tag: no script record, the default timeline.
        const bool expected = length >= framesEnd && (length < framesEnd + 4 || length == whole.size());
        EXPECT_EQ(ok, expected);
        // Nothing half read stays behind: a cut in the second frame leaves the first one out too.
        if (!ok) { EXPECT_TRUE(t->GetData().frames.empty()); }
    }
}

TEST_F(Description, AnmLyingCountsAndTags) {
    spritetest::OldScriptSetting old(true);
    const std::vector<AnmFrame> one = {{1, 2, 3, 4, 5, 6, 0.5f, "one", 0}};
    const std::string good = MakeAnm(2, one);
    // Overwrites four bytes in place, lowest byte first as AnmBytes::Int writes them, so the file
    // keeps its length and all later offsets hold.
    auto patched = [&](size_t at, int32_t value) {
        std::string b = good;
        for (int i = 0; i < 4; ++i) b[at + i] = static_cast<char>((static_cast<uint32_t>(value) >> (8 * i)) & 0xFF);
        return b;
    };
    auto tagged = [&](size_t at) {
        std::string b = good;
        b[at] = 'X';
        return b;
    };
    // Offsets in a version 2 file with names "seq", "src", "sheet.png" and an empty mask.
    const size_t nameLength = 12, imgn = 4 + 4 + 4 + 7 + 7, imageLength = imgn + 4 + 16, frms = imageLength + 13 + 4;
    // Worked out for this file: imgn is 26, imageLength 46, frms 63, count 67, frameName 123 and
    // anchors 130, with the file ending at 134. The two 24s are the six ints and the six transform
    // floats of a frame, with the 4 bytes of alpha between them. Changing a name or the version
    // moves these offsets.
    const size_t count = frms + 4, frameName = count + 4 + 24 + 4 + 24, anchors = frameName + 4 + 3;
    // "count 2" is the closest of the lies: after the count there are 63 bytes, exactly the one
    // frame. The frame name length of 100 likewise meets only 7 remaining bytes. INT32_MAX would
    // overflow 32-bit arithmetic as soon as it is multiplied by a record size.
    struct Case {
        const char* what;
        std::string bytes;
    } cases[] = {
        {"ANIM", tagged(0)},
        {"IMGN", tagged(imgn)},
        {"FRMS", tagged(frms)},
        {"count -1", patched(count, -1)},
        {"count 2^31-1", patched(count, INT32_MAX)},
        {"count past the bytes left", patched(count, 2)},
        {"name longer than the file", patched(nameLength, 1000)},
        {"image name 2^31-1", patched(imageLength, INT32_MAX)},
        {"frame name longer than the file", patched(frameName, 100)},
        {"anchors -1", patched(anchors, -1)},
        {"anchors 2^31-1", patched(anchors, INT32_MAX)},
    };
    bool ok = false;
    Read(".anm", good, &ok);
    // The unpatched file has to load first; otherwise every row below would fail to read for a
    // reason other than its patch.
    ASSERT_TRUE(ok);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        auto t = Read(".anm", c.bytes, &ok);
        EXPECT_FALSE(ok);
        EXPECT_TRUE(t->GetData().frames.empty());
    }
    // A name length of 0 or less is an empty text.
    auto t = Read(".anm", patched(nameLength, -5).substr(0, nameLength + 4) + good.substr(nameLength + 4 + 3), &ok);
    // A length of -5 takes no bytes, so the three letters of "seq" were cut out as well. Left in,
    // they would be read as the start of the next length and the rest of the file would be out of
    // step.
    EXPECT_TRUE(ok);
    EXPECT_TRUE(t->GetData().descriptionName.IsEmpty());
    // Damaged ".anm" files are refused without a log line, unlike XML descriptions with missing
    // parts.
    EXPECT_TRUE(log.Take().empty());
}

TEST_F(Description, AnmOnlyWhileTheSettingIsOn) {
    const std::string anm = MakeAnm(2, {{0, 0, 0, 0, 4, 4, 1, "f", 0}});
    {
        // While the setting is off the ".anm" file is treated as if there were no description: the
        // read fails and nothing is logged. The block ends this object before the next one
        // switches the setting on.
        spritetest::OldScriptSetting old(false);
        bool ok = true;
        Read(".anm", anm, &ok);
        EXPECT_FALSE(ok);
        EXPECT_TRUE(log.Take().empty());
    }
    spritetest::OldScriptSetting old(true);
    bool ok = false;
    Read(".anm", anm, &ok);
    EXPECT_TRUE(ok);
    // Once read, the setting holds for the run.
    TSettings::SetSetting(TString("animreadoldscript"), TString("0"));
    // The setting is already back at "0", but nobody called ForgetReadOldScript, so the value read
    // before still counts. That is why OldScriptSetting calls it after each change.
    Read(".anm", anm, &ok);
    EXPECT_TRUE(ok);
    (void)kNone;
}

namespace {

// A frame texture that records what it is asked to draw, lock and unlock.
class FrameTexture : public spritetest::RecordingTexture {
public:
    // The base class is built before the members, so it gets the name before it is moved into
    // mName. The log and the call list are the test's own, shared by its frame textures, so the
    // order of calls across frames is kept.
    FrameTexture(std::string name, spritetest::DrawLog& log, std::vector<std::string>& calls)
        : RecordingTexture(name, log), mName(std::move(name)), mCalls(calls) {}
    // Reports success without filling in the pointer or the pitch; the test looks only at which
    // frame was asked.
    bool Lock(void**, int*, int) override {
        mCalls.push_back("lock " + mName);
        return true;
    }
    void Unlock() override { mCalls.push_back("unlock " + mName); }

private:
    std::string mName;
    std::vector<std::string>& mCalls;
};

}  // namespace

// Frames handed over by an atlas (textures registered under "<name>[i]"), drawn through the
// animated texture.
TEST_F(Description, DrawingPlacesTheRegistrationPointAndAppliesTransformAndAlpha) {
    // The texture is not given this manager: its frames are found in it by name, so it must exist
    // before they are registered and loaded.
    TAssetManager assets;
    bool ok = false;
    auto t = ReadXml(R"(<sequence><img name="p.png"/><framelist>
        <frame x="0" y="0" w="10" h="10" regx="3" regy="4"/>
        <frame x="10" y="0" w="10" h="10" xform="2 0 0 3 5 6" alpha="0.5"/>
        </framelist></sequence>)",
                     &ok);
    ASSERT_TRUE(ok);
    spritetest::DrawLog draws;
    std::vector<std::string> calls;
    std::vector<std::shared_ptr<FrameTexture>> frames;
    for (int i = 0; i < 2; ++i) {
        frames.push_back(std::make_shared<FrameTexture>("f" + std::to_string(i), draws, calls));
        // The number in brackets counts from 0, so the first frame of "user:t5" is registered as
        // "user:t5[0]".
        assets.RegisterAsset(TString(("user:" + stem + "[" + std::to_string(i) + "]").c_str()), frames.back(), false);
    }
    // Set by hand because there is no p.png in the test folder; the two registered textures take
    // the place of its frames.
    t->SetLoadState(TAsset::kLoaded);
    t->LoadFramesFromAtlas();
    t->LoadFramesFromAtlas();  // afresh, not appended

    TDrawSpec at(TVec2(100, 50), 0.8f, 1, 0);
    t->Draw(at);
    t->SetFrame(1);
    t->Draw(at);
    // A copy, so that the pivot flag does not reach the later draw with the plain state.
    TDrawSpec pivoted = at;
    pivoted.offset = TVec2(1, 2);
    pivoted.flags |= TDrawSpec::kDrawPivotOffset;
    t->Draw(pivoted);
    t->SetFrame(-1);
    t->Draw(at);
    t->SetFrame(2);  // out of range: ignored
    EXPECT_EQ(t->GetCurrentFrame(), -1);
    // Four draws leave three records, because the draw at frame -1 shows nothing. The stop on a
    // mismatch protects the indexing of draws below.
    ASSERT_EQ(spritetest::Names(draws), (std::vector<std::string>{"f0", "f1", "f1"}));

    // The draw state came without a pivot, so the frame's registration point is put in as the
    // pivot and the flag is set.
    const TDrawSpec& first = draws[0].drawState;
    EXPECT_EQ(first.offset.x, 3);
    EXPECT_EQ(first.offset.y, 4);
    EXPECT_TRUE(first.flags & TDrawSpec::kDrawPivotOffset);
    EXPECT_FLOAT_EQ(first.alpha, 0.8f);
    EXPECT_EQ(first.matrix[2].x, 100);

    // Frame 2 inherits the registration point; its xform comes first, then the draw state's.
    const TDrawSpec& second = draws[1].drawState;
    EXPECT_EQ(second.offset.x, 3);
    // The two alphas are multiplied: 0.8 of the draw state by 0.5 of the frame gives 0.4.
    EXPECT_FLOAT_EQ(second.alpha, 0.4f);
    // The point (1, 1) shows the order. The frame's transform first gives (2 + 5, 3 + 6) = (7, 9),
    // and the placement then (107, 59). The other way round it would be (101, 51) first and then
    // (207, 159).
    const TVec2 p = TVec2(1, 1) * second.matrix;
    EXPECT_FLOAT_EQ(p.x, 2 + 5 + 100);
    EXPECT_FLOAT_EQ(p.y, 3 + 6 + 50);
    // The caller's own pivot (1, 2) is kept; the registration point (3, 4) of the frame does not
    // replace it.
    EXPECT_EQ(draws[2].drawState.offset.x, 1);
    EXPECT_EQ(draws[2].drawState.offset.y, 2);

    // Unlock goes to what was locked, though the frame changed in between.
    t->SetFrame(0);
    void* bits = nullptr;
    int pitch = 0;
    EXPECT_TRUE(t->Lock(&bits, &pitch, 1));
    t->SetFrame(1);
    t->Unlock();
    t->Unlock();
    // The second Unlock finds nothing locked and reaches no frame, so the list ends after one
    // pair.
    EXPECT_EQ(calls, (std::vector<std::string>{"lock f0", "unlock f0"}));
    // An index with no frame gives a registration point at 0 instead of an error.
    EXPECT_EQ(t->GetFrameRegPoint(7).x, 0);
    EXPECT_FALSE(t->IsRotated());
}

// What a data document names when its reading ends: the exact names asked are known, so a name
// that differs from an asked one only in its digits is named as any other; a second element of an
// asked name is named unless a reader went through the name's siblings; a document its own reader
// reads is named as it goes, a cached one as the reading that holds it ends, each name once; a
// reading that ends before its result forgets what it held; a document no reader asked names
// nothing.
#include "core/foundation/TDataElement.h"
#include "core/foundation/TXmlDocument.h"
#include "core/foundation/data_ranges.h"
#include "core/foundation/log.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

using namespace OC50;

namespace {

std::vector<std::string> Named(const TDataReading& reading, TDataElement within = nullptr) {
    std::vector<std::string> names;
    for (const TDataReading::TUnknown& unknown : reading.Unknown(within))
        names.push_back(std::string(unknown.kind == TDataReading::TUnknown::kAttribute ? "@"
                                    : unknown.kind == TDataReading::TUnknown::kElement ? "<"
                                                                                      : "2<") +
                        unknown.name.CStr());
    return names;
}

constexpr const char* kStation = R"(<root>
  <lvl1 layer="1" speed_upg01="2" speed_upg02="3" speed_upgrade="4" layr="5"><graphics/><pointerz/></lvl1>
  <lvl2 layer="1" layr="5"><graphics/></lvl2>
  <tray01_lvl1/><tray02_lvl3/><tray_lvl1/><lvel1/>
</root>)";

// The lines written while the fixture lives.
class TDataReadingTest : public ::testing::Test {
protected:
    void SetUp() override {
        ClearWarningsOnce();
        SetLogObserver([this](const TString& line) {
            if (std::string(line.CStr()).rfind("Warning: ", 0) == 0)
                m_lines.emplace_back(line.CStr());
        });
    }
    void TearDown() override {
        SetLogObserver(nullptr);
        ClearWarningsOnce();
    }
    std::vector<std::string> Lines() {
        std::vector<std::string> lines;
        lines.swap(m_lines);
        return lines;
    }
    std::vector<std::string> m_lines;
};

// A document as a cache holds it, named "file".
std::unique_ptr<TXmlDocument> Kept(const char* file, const char* text) {
    auto document = std::make_unique<TXmlDocument>();
    document->KeepAcrossReadings();
    document->Parse(text);
    document->SetValue(file);
    return document;
}

TEST_F(TDataReadingTest, NamesWhatNoReaderAskedEvenWhereOnlyItsDigitsDiffer) {
    TXmlDocument document;
    document.Parse(kStation);
    TDataReading reading;
    TDataElement root(document.RootElement());
    TDataElement level = root->FirstChildElement("lvl1");
    level->Has("layer");
    level->Has("speed_upg01");
    level->FirstChildElement("graphics");
    root->FirstChildElement("tray01_lvl1");
    // A reader declares the grades and indices it knows; those it did not ask ("speed_upg02",
    // "lvl2", "tray02_lvl3") are unknown like any misspelling.
    EXPECT_EQ(Named(reading, root), (std::vector<std::string>{"<lvl2", "<tray02_lvl3", "<tray_lvl1", "<lvel1",
                                                              "@speed_upg02", "@speed_upgrade", "@layr", "<pointerz"}));
    EXPECT_EQ(Named(reading, level), (std::vector<std::string>{"@speed_upg02", "@speed_upgrade", "@layr", "<pointerz"}));
    // Asked up front, the other grade is known (its content, unread, is left to its reading).
    level->Has("speed_upg02");
    root->FirstChildElement("lvl2");
    root->FirstChildElement("tray02_lvl3");
    EXPECT_EQ(Named(reading, root),
              (std::vector<std::string>{"<tray_lvl1", "<lvel1", "@speed_upgrade", "@layr", "<pointerz"}));
}

// A reader that looks for its keys among the attribute names (a price sum) asks only the keys it
// reads: a name it passes over stays unknown, where going through all attributes knows them all.
TEST_F(TDataReadingTest, KnowingTheAttributeNamesAsksNone) {
    TXmlDocument document;
    document.Parse(R"(<prices wall_lvl1="1" wall_lvl22="2" wal_lvl3="3"/>)");
    TDataReading reading;
    TDataElement prices(document.RootElement());
    std::vector<std::string> names;
    for (const TString& name : prices->AttributeNames())
        names.push_back(name.CStr());
    EXPECT_EQ(names, (std::vector<std::string>{"wall_lvl1", "wall_lvl22", "wal_lvl3"}));
    prices->Has("wall_lvl1");
    EXPECT_EQ(Named(reading, prices), (std::vector<std::string>{"@wall_lvl22", "@wal_lvl3"}));
    for (TDataAttribute a = prices->FirstAttribute(); a; a = a->Next()) {
    }
    EXPECT_TRUE(Named(reading, prices).empty());
}

// The first of a name read alone leaves the others unread: each is named with the first, unless a
// reader went through the name's siblings or reached the other itself. A reader that went through
// every child and passed by a later one of a name it looks up, asking nothing of what that one
// holds, left it unread too (a chapter's second scenery beside its pages); one holding nothing is
// read by being met.
TEST_F(TDataReadingTest, ASecondElementOfAnAskedNameIsNamedUnlessItsSiblingsWereGoneThrough) {
    TXmlDocument document;
    document.Parse(R"(<hint><panel a="1"/><panel a="2"/><frame/><frame/><steps><step/><step/></steps>)"
                   R"(<scene><back a="1"/><page/><back a="2"/><back/><page/></scene></hint>)");
    TDataElement root(document.RootElement());
    TDataReading reading;
    root->FirstChildElement("panel")->Has("a");
    for (TDataElement e = root->FirstChildElement("frame"); e; e = e->NextSiblingElement("frame")) {
    }
    // Reached as the next element of any name: every child of "steps" is read.
    root->FirstChildElement("steps")->FirstChildElement("step")->NextSiblingElement();
    TDataElement scene = root->FirstChildElement("scene");
    scene->FirstChildElement("back")->Has("a");
    for (TDataElement e = scene->FirstChildElement(); e; e = e->NextSiblingElement())
        if (std::string(e->Value()) == "page")
            e->Has("duration");
    EXPECT_EQ(Named(reading, root), (std::vector<std::string>{"2<panel", "2<back"}));
    document.SetValue("hints/hint.xml");
    reading.Sweep(root);
    EXPECT_EQ(Lines(), (std::vector<std::string>{"Warning: hints/hint.xml: hint/panel[1] is given more than once; the "
                                                 "first counts, not hint/panel[2] <panel a=\"2\"/>",
                                                 "Warning: hints/hint.xml: hint/scene/back[1] is given more than once; "
                                                 "the first counts, not hint/scene/back[2] <back a=\"2\"/>"}));
}

// A description its reader loads for itself, with no reading around it: named as it goes, each name
// once; one no reader asked anything of names nothing.
TEST_F(TDataReadingTest, ADocumentItsOwnReaderReadsIsNamedAsItGoes) {
    {
        TXmlDocument description;
        description.Parse(R"(<sequence odd="1"><img w="1"/><keyfram/></sequence>)");
        description.SetValue("fx/arrow.xml");
        TDataElement root(description.RootElement());
        root->FirstChildElement("img")->Has("w");
        EXPECT_TRUE(Lines().empty()) << "named before its reader is done";
    }
    EXPECT_EQ(Lines(), (std::vector<std::string>{
                           "Warning: fx/arrow.xml: sequence <sequence odd=\"1\">: no attribute `odd` of <sequence>; it "
                           "is left out",
                           "Warning: fx/arrow.xml: sequence/keyfram <keyfram/>: no element <keyfram> in <sequence>; it "
                           "is left out"}));
    {
        TXmlDocument unread;
        unread.Parse(R"(<sequence odd="1"/>)");
    }
    EXPECT_TRUE(Lines().empty());
    // Loaded again in the same document: the first content's round ends as the second is read.
    TXmlDocument again;
    again.Parse(R"(<a b="1"/>)");
    again.SetValue("a.xml");
    TDataElement(again.RootElement())->FirstChildElement("c");
    again.Clear();
    EXPECT_EQ(Lines(), (std::vector<std::string>{"Warning: a.xml: a <a b=\"1\"/>: no attribute `b` of <a>; it is left out"}));
}

bool IsLevelFile(TDataElement root) { return std::string(root.File().CStr()).rfind("levels/", 0) == 0; }
bool IsNoLevelFile(TDataElement root) { return !IsLevelFile(root); }

// A cached document is held by the innermost reading that takes its file and named as that reading
// ends, once: a later reading that reads it again names nothing of what was said. A reading that
// names only at its result forgets, ended before it, what it held.
TEST_F(TDataReadingTest, ACachedDocumentIsNamedOnceAsTheReadingThatHoldsItEnds) {
    auto panel = Kept("config/panel.xml", R"(<panel size="1" sise="2"><text/><txet/></panel>)");
    auto level = Kept("levels/pack.xml", R"(<levels><level1 goal="1" gaol="2"/></levels>)");
    TDataElement panelRoot(panel->RootElement());
    TDataElement levelRoot(level->RootElement());
    auto screen = std::make_unique<TDataReading>(&IsNoLevelFile);
    {
        TDataReading session(&IsLevelFile, false);
        panelRoot->Has("size");
        levelRoot->FirstChildElement("level1")->Has("goal");
        EXPECT_EQ(Named(session), (std::vector<std::string>{"@gaol"}));
        EXPECT_EQ(Named(*screen), (std::vector<std::string>{"@sise", "<text", "<txet"}));
        // Ended before its result: nothing named, and the level's round is forgotten.
    }
    EXPECT_TRUE(Lines().empty());
    {
        TDataReading session(&IsLevelFile, false);
        levelRoot->FirstChildElement("level1")->Has("goal");
        session.Sweep();
    }
    EXPECT_EQ(Lines(), (std::vector<std::string>{"Warning: levels/pack.xml: levels/level1 <level1 goal=\"1\" "
                                                 "gaol=\"2\"/>: no attribute `gaol` of <level1>; it is left out"}));
    // The panel's reader reads its text before the screen ends.
    panelRoot->FirstChildElement("text");
    screen.reset();
    EXPECT_EQ(Lines(), (std::vector<std::string>{
                           "Warning: config/panel.xml: panel <panel size=\"1\" sise=\"2\">: no attribute `sise` of "
                           "<panel>; it is left out",
                           "Warning: config/panel.xml: panel/txet <txet/>: no element <txet> in <panel>; it is left out"}));
    // Read again by the next screen, and again after the lines were cleared (a new level): said.
    ClearWarningsOnce();
    {
        TDataReading next(&IsNoLevelFile);
        panelRoot->Has("size");
    }
    EXPECT_TRUE(Lines().empty());
    // A cached document that goes says nothing of a round no reading held; nor does a reload.
    panelRoot->FirstChildElement("other");
    panel.reset();
    level->Clear();
    EXPECT_TRUE(Lines().empty());
}

// A station's grade a screen shows (the store's view of an upgrade it sells) is read in part while
// no reading takes the level's files: the level that holds the file next names only what its own
// readers left unasked, not the grade the view reached and the level never read; a misspelt name
// of a grade the level reads is named still.
TEST_F(TDataReadingTest, AViewReadWhileNoReadingTookTheFileIsNoPartOfTheLevelsRound) {
    auto station = Kept("levels/o_blender.xml", R"(<root>
  <lvl1 layer="1" control_pnt="bar" contrl_pnt="bar"/>
  <lvl2 layer="1" control_pnt="bar" texture="t"/>
</root>)");
    TDataElement root(station->RootElement());
    {
        TDataReading screen(&IsNoLevelFile);
        root->FirstChildElement("lvl2")->Has("texture");
        EXPECT_TRUE(Named(screen).empty()) << "the screen does not hold a level's file";
    }
    EXPECT_TRUE(Lines().empty());
    {
        TDataReading session(&IsLevelFile, false);
        root->FirstChildElement("lvl1")->Has("layer");
        root->FirstChildElement("lvl1")->Has("control_pnt");
        root->FirstChildElement("lvl2");
        EXPECT_EQ(Named(session), (std::vector<std::string>{"@contrl_pnt"}));
        session.Sweep();
    }
    EXPECT_EQ(Lines(), (std::vector<std::string>{"Warning: levels/o_blender.xml: root/lvl1 <lvl1 layer=\"1\" "
                                                 "control_pnt=\"bar\" contrl_pnt=\"bar\"/>: no attribute "
                                                 "`contrl_pnt` of <lvl1>; it is left out"}));
}

// Readings end in any order: one held by an object may end while a shorter one lives.
TEST_F(TDataReadingTest, AReadingUnlinksWhereverItStands) {
    auto document = Kept("config/a.xml", R"(<root a="1" b="2"/>)");
    TDataElement root(document->RootElement());
    auto outer = std::make_unique<TDataReading>();
    auto inner = std::make_unique<TDataReading>();
    outer.reset();
    root->Has("a");
    EXPECT_EQ(Named(*inner), (std::vector<std::string>{"@b"}));
    {
        TDataReading last;
        root->Has("b");
        EXPECT_TRUE(Named(last).empty()) << "held by the reading that first took it";
    }
    EXPECT_TRUE(Named(*inner).empty());
    inner.reset();
    EXPECT_TRUE(Lines().empty());
}

} // namespace

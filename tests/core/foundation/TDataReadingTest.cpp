// What a data reading counts as known: the exact names asked, so a name that differs from an asked
// one only in its digits is named as any other; a reading that outlives a document forgets its
// elements as it goes, and one that ends before a shorter one unlinks.
#include "core/foundation/TDataElement.h"
#include "core/foundation/TXmlDocument.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

using namespace OC50;

namespace {

std::vector<std::string> Named(const TDataReading& reading, TDataElement within = nullptr) {
    std::vector<std::string> names;
    for (const TDataReading::TUnknown& unknown : reading.Unknown(within))
        names.push_back(std::string(unknown.attribute ? "@" : "<") + unknown.name.CStr());
    return names;
}

constexpr const char* kStation = R"(<root>
  <lvl1 layer="1" speed_upg01="2" speed_upg02="3" speed_upgrade="4" layr="5"><graphics/><pointerz/></lvl1>
  <lvl2 layer="1" layr="5"><graphics/></lvl2>
  <tray01_lvl1/><tray02_lvl3/><tray_lvl1/><lvel1/>
</root>)";

TEST(TDataReadingTest, NamesWhatNoReaderAskedEvenWhereOnlyItsDigitsDiffer) {
    TXmlDocument document;
    document.Parse(kStation);
    TDataReading reading;
    TDataElement root(document.RootElement());
    TDataElement level = root->FirstChildElement("lvl1");
    level->Attribute("layer");
    level->Attribute("speed_upg01");
    level->FirstChildElement("graphics");
    root->FirstChildElement("tray01_lvl1");
    // A reader declares the grades and indices it knows; those it did not ask ("speed_upg02",
    // "lvl2", "tray02_lvl3") are unknown like any misspelling.
    EXPECT_EQ(Named(reading), (std::vector<std::string>{"<lvl2", "<tray02_lvl3", "<tray_lvl1", "<lvel1", "@speed_upg02",
                                                        "@speed_upgrade", "@layr", "<pointerz"}));
    EXPECT_EQ(Named(reading, level), (std::vector<std::string>{"@speed_upg02", "@speed_upgrade", "@layr", "<pointerz"}));
    // Asked up front, the other grade is known (its content, unread, is left to its reading).
    level->Attribute("speed_upg02");
    root->FirstChildElement("lvl2");
    root->FirstChildElement("tray02_lvl3");
    EXPECT_EQ(Named(reading), (std::vector<std::string>{"<tray_lvl1", "<lvel1", "@speed_upgrade", "@layr", "<pointerz"}));
}

// A reader that looks for its keys among the attribute names (a price sum) asks only the keys it
// reads: a name it passes over stays unknown, where going through all attributes knows them all.
TEST(TDataReadingTest, KnowingTheAttributeNamesAsksNone) {
    TXmlDocument document;
    document.Parse(R"(<prices wall_lvl1="1" wall_lvl22="2" wal_lvl3="3"/>)");
    TDataReading reading;
    TDataElement prices(document.RootElement());
    std::vector<std::string> names;
    for (const TString& name : prices->AttributeNames())
        names.push_back(name.CStr());
    EXPECT_EQ(names, (std::vector<std::string>{"wall_lvl1", "wall_lvl22", "wal_lvl3"}));
    prices->Attribute("wall_lvl1");
    EXPECT_EQ(Named(reading), (std::vector<std::string>{"@wall_lvl22", "@wal_lvl3"}));
    for (TDataAttribute a = prices->FirstAttribute(); a; a = a->Next()) {
    }
    EXPECT_TRUE(Named(reading).empty());
}

TEST(TDataReadingTest, AReadingForgetsADocumentThatGoesAndUnlinksWhereverItStands) {
    auto outer = std::make_unique<TDataReading>();
    {
        TXmlDocument description;
        description.Parse(R"(<sequence odd="1"><img/></sequence>)");
        TDataElement(description.RootElement())->FirstChildElement("img");
        EXPECT_EQ(Named(*outer), (std::vector<std::string>{"@odd"}));
    }
    // The description went: nothing of it is left to name (nor to read past its end).
    EXPECT_TRUE(Named(*outer).empty());

    TXmlDocument document;
    document.Parse(R"(<root a="1" b="2"/>)");
    TDataElement root(document.RootElement());
    auto inner = std::make_unique<TDataReading>();
    // The outer reading ends first; the inner one still records, and a reading begun afterwards
    // nests in the inner one alone.
    outer.reset();
    root->Attribute("a");
    EXPECT_EQ(Named(*inner), (std::vector<std::string>{"@b"}));
    {
        TDataReading last;
        root->Attribute("b");
        EXPECT_EQ(Named(last), (std::vector<std::string>{"@a"}));
    }
    EXPECT_TRUE(Named(*inner).empty());
    // Cleared for a reload: its elements are forgotten before they go.
    document.Clear();
    EXPECT_TRUE(Named(*inner).empty());
}

} // namespace

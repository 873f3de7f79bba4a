// The art recipe the build draws the sample's images from: a player matches a drink to the plate
// at the bar that orders it by colour, so in every world each drink's liquid and its plate are
// painted in the same colour, and the four drinks of a world in four colours.
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <map>
#include <regex>
#include <set>
#include <sstream>
#include <string>

namespace {

struct TDrinkColours {
    // The liquid words of the drink's images (plain, iced, with each straw): one expected.
    std::set<std::string> liquids;
    int images = 0;
    std::string plate;
    std::string plateShade;
};

// world -> drink number -> what the recipe paints.
using TWorldDrinks = std::map<int, std::map<int, TDrinkColours>>;

TWorldDrinks ReadDrinkColours(const std::string& recipe) {
    TWorldDrinks worlds;
    const std::regex drink(R"(^game/world0(\d)/items/drink0(\d)\S*\.png \S+ item \S+ (.*)$)");
    const std::regex liquid(R"((^| )liquid=(\S+))");
    const std::regex plate(R"(^anim game/world0(\d)/drinkplate0(\d) \S+ \d+ plate (\S+)(.*)$)");
    const std::regex shade(R"((^| )shade=(\S+))");
    std::istringstream lines(recipe);
    std::string line;
    std::smatch m, word;
    while (std::getline(lines, line)) {
        if (std::regex_match(line, m, drink)) {
            TDrinkColours& colours = worlds[std::stoi(m[1])][std::stoi(m[2])];
            const std::string words = m[3];
            ++colours.images;
            colours.liquids.insert(std::regex_search(words, word, liquid) ? std::string(word[2]) : "(none)");
        } else if (std::regex_match(line, m, plate)) {
            TDrinkColours& colours = worlds[std::stoi(m[1])][std::stoi(m[2])];
            colours.plate = m[3];
            const std::string words = m[4];
            if (std::regex_search(words, word, shade))
                colours.plateShade = word[2];
        }
    }
    return worlds;
}

TEST(SampleArtColoursContentTest, EachDrinkPlateHasItsDrinksColourInEveryWorld) {
    const TWorldDrinks worlds = ReadDrinkColours(qztest::ReadFile(QZ_ART_RECIPE));
    ASSERT_EQ(3u, worlds.size());
    for (const auto& [world, drinks] : worlds) {
        ASSERT_EQ(4u, drinks.size()) << "world " << world;
        std::set<std::string> seen;
        for (const auto& [number, colours] : drinks) {
            const std::string where = "world " + std::to_string(world) + " drink " + std::to_string(number);
            // The plain glass, with ice, with each of three straws and both.
            EXPECT_EQ(8, colours.images) << where;
            ASSERT_EQ(1u, colours.liquids.size()) << where << ": its images name different liquids";
            const std::string liquid = *colours.liquids.begin();
            EXPECT_EQ(liquid, colours.plate) << where << ": its plate is not the drink's colour";
            EXPECT_EQ("", colours.plateShade) << where << ": its plate is shaded away from the drink's colour";
            EXPECT_TRUE(seen.insert(liquid).second) << where << ": " << liquid << " is another drink's colour too";
        }
    }
}

// The same reading of a recipe written the old way: a plate in another colour, a shaded one and a
// drink without its liquid word are each found.
TEST(SampleArtColoursContentTest, ReaderFindsPlatesAwayFromTheirDrinks) {
    const TWorldDrinks worlds = ReadDrinkColours(
        "game/world02/items/drink03.png 48x48 item sky kind=drink n=3 liquid=mint\n"
        "game/world02/items/drink03_ice.png 48x48 item white kind=drink n=3 ice\n"
        "anim game/world02/drinkplate03 32x32 2 plate lagoon shade=-20 once\n"
        "anim game/world02/drinkplate02 32x32 2 plate orange once\n");
    const TDrinkColours& three = worlds.at(2).at(3);
    EXPECT_EQ(2, three.images);
    EXPECT_EQ((std::set<std::string>{"(none)", "mint"}), three.liquids);
    EXPECT_EQ("lagoon", three.plate);
    EXPECT_EQ("-20", three.plateShade);
    EXPECT_EQ("orange", worlds.at(2).at(2).plate);
    EXPECT_EQ(0, worlds.at(2).at(2).images);
}

} // namespace

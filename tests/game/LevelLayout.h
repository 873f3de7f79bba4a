#pragma once
// What the running level shows where, measured from its own objects as boxes: the click
// targets, what the stations and the bar show, the characters where they stand, the guests' and
// monkeys' clouds, the HUD and the walk points; and the rules a level's layout keeps (nothing
// hides another thing, nothing the player needs lies under the HUD, every target is at least
// 32 by 32 pixels). Any level of any world can be measured this way.

#include "support/LayoutBoxes.h"

#include <string>
#include <vector>

class TWaiter;

namespace qzgametest {

struct LevelLayout {
    // What a click goes to: the stations' hit areas (a table's serves its guest), a place's
    // together with its item's, a monkey's own where it waits.
    std::vector<qztest::LayoutBox> targets;
    // The pictures of the stations, the bar (counter, blender and places) and the juice bar.
    std::vector<qztest::LayoutBox> looks;
    // The waiter at every point she works a station from and where she starts.
    std::vector<qztest::LayoutBox> waiter;
    // Each station's picture (the bar's and the juice bar's as one) with the waiter's figure at
    // the point she works it from: the part of her picture that shows her (named as her box in
    // `waiter`).
    struct AtWork {
        qztest::LayoutBox station;
        qztest::LayoutBox figure;
    };
    std::vector<AtWork> atWork;
    // Each place where an item a station hands her shows up (a juice or drink place with its
    // item, the part of a stand that opens on it) with her figure at the point she fetches it
    // from.
    struct ItemPlace {
        qztest::LayoutBox place;
        qztest::LayoutBox figure;
    };
    std::vector<ItemPlace> itemPlaces;
    // Every such place and every drink plate of the level, whoever works them, and every
    // station's working parts (of each animated picture, what changes from its first frame).
    std::vector<qztest::LayoutBox> keptClear;
    // The waiter's full tray as drawn, its cloud, the puffs of its tail and the items in it, at
    // every point she works a station from, on each side she holds it there (named after her box
    // in `waiter`).
    std::vector<qztest::LayoutBox> trays;
    // Where the tail of each of those tray clouds ends (its last puff's middle), and her head at
    // that point (the top of her figure as its pixels show it).
    struct CloudTail {
        qztest::LayoutBox tip;
        qztest::LayoutBox head;
    };
    std::vector<CloudTail> tails;
    // The ones who stay where they are: the bartender, the dog where it sits, each table's
    // guest and each monkey at its place.
    std::vector<qztest::LayoutBox> staying;
    // Each table's guest and each monkey at its place (also in `staying`): what a click on them
    // serves.
    std::vector<qztest::LayoutBox> served;
    // The part of each monkey's picture at its place that shows it (also in `served`, as its
    // whole picture): what her tray must leave in sight.
    std::vector<qztest::LayoutBox> monkeys;
    // The guests' and monkeys' order clouds.
    std::vector<qztest::LayoutBox> clouds;
    // Each table's guest's mood beside her cloud.
    std::vector<qztest::LayoutBox> moods;
    // The number badges of each table's guest's cloud, shown or not (owned by her table): with
    // three orders both show at once.
    std::vector<qztest::LayoutBox> badges;
    // The ribbons of the banners that show while the level runs (task, goal, expert), full grown.
    std::vector<qztest::LayoutBox> banners;
    // The HUD's panels and the button that turns the hints off.
    std::vector<qztest::LayoutBox> hud;
    // Every point of the walk-path graph.
    std::vector<qztest::LayoutBox> walkPoints;
    // The stretches she walks between the points she works from (and where she starts), each
    // link once, and the part of her picture that shows her, as it stands at (0,0).
    struct Walk {
        std::string name;
        float fromX, fromY, toX, toY;
    };
    std::vector<Walk> walks;
    qztest::LayoutBox walker;
    // Where each guest of the tables' lines stands when measured (before her turn: where she
    // comes in).
    std::vector<qztest::LayoutBox> lineGuests;
    // The tables and monkey lines of the level (indexes from 0), and those whose guest or
    // monkey has been seen in its place.
    std::vector<int> tablesExpected;
    std::vector<int> monkeysExpected;
    std::vector<int> tablesSeen;
    std::vector<int> monkeysSeen;
};

// True while she holds her tray cloud mirrored on her left, as it is drawn.
bool CloudDrawnLeft(const TWaiter& waiter);
// The running level's stations, bar, waiter, bartender, dog, HUD and walk points.
LevelLayout MeasureLevel();
// Adds the guests seated and the monkeys waiting at their places now, with their clouds; one
// seen at a table or place before is not added again.
void AddGuestsAndMonkeys(LevelLayout& layout);
// Every table and monkey line of the level has been seen.
bool SeenEveryGuestAndMonkey(const LevelLayout& layout);
// Targets, walk points and characters off the screen or under the HUD, one line each.
std::vector<std::string> CheckOnScreenAndClearOfHud(const LevelLayout& layout);
// The layout's problems, one line each; none when it keeps every rule (the ones above too): among
// them the waiter covers no item's place where she fetches its item, her full tray covers no
// station's item place, drink plate, cooler's glass, working part, waiting monkey nor the HUD
// wherever she works and its tail ends by her head, a cloud shows one badge, and the running
// level's banners cover no cloud or mood.
std::vector<std::string> CheckLevelLayout(const LevelLayout& layout);
// The bubble and arrow of every tutorial hint of the running level's hint file, as the game
// makes them, where they show (each bubble and its arrow share an owner).
std::vector<qztest::LayoutBox> MeasureHintBubbles();
// The hints' bubbles that cover a guest, a monkey, a cloud, a mood, a station's picture, a walk
// point, the HUD or the waiter where she works or walks, and their arrows that cover a guest, a
// monkey, a cloud or a mood (an arrow ends at the station it points at), one line each.
std::vector<std::string> CheckHintBubbles(const LevelLayout& layout, const std::vector<qztest::LayoutBox>& hints);

} // namespace qzgametest

#pragma once
// Where the running level's things stand against the screen and the HUD: each station's and
// table's hit area, each walk point and each character's place as a box in screen pixels (a
// point is a box of no size), the HUD's panels as drawn, and the lines that name what lies off
// the screen or under a panel.
#include <string>
#include <vector>

class TLevelHud;
class TLevelSession;

namespace qzgametest {

struct ScreenBox {
    std::string name;
    float left = 0, top = 0, right = 0, bottom = 0;
};

// Each panel sprite of the HUD: its texture around its place.
std::vector<ScreenBox> HudBoxes(const TLevelHud& hud);
// The hit area of every station and table with one (decor has none), the bar counter's and the
// juice bar's; every walk point; the waiter's, the bartender's and the dog's places and the
// place of every customer of the level's lines.
std::vector<ScreenBox> LevelBoxes(TLevelSession& session);
// "<name> <box> is off the screen" or "<name> <box> is under <panel>", one line for each.
std::vector<std::string> LayoutProblems(const std::vector<ScreenBox>& boxes, const std::vector<ScreenBox>& hud);

} // namespace qzgametest

// The sample store and collections screens as a player meets them, checked box against box: what
// each screen draws (the bar's objects, the price tags, the buttons, the money panel, the items,
// the hover cloud) and what the tutorials put over it (each bubble and its arrow, the buy panel a
// bubble leads to). The boxes are the drawn bounds of the visible sprites; the overlap rule is
// the one every layout check shares (LayoutBoxes).
#include "core/foundation/TRect.h"
#include "core/render/TDrawSpec.h"
#include "core/shell/TPrefsDB.h"
#include "core/sprites/TAnimatedSprite.h"
#include "core/sprites/TSprite.h"
#include "core/windows/TWindow.h"
#include "game/DrawnSprites.h"
#include "game/GameRun.h"
#include "game/core/level/TObject.h"
#include "game/core/player/TPlayerSettings.h"
#include "game/core/data/game_tables.h"
#include "game/core/player/TStoreState.h"
#include "game/core/data/level_file.h"
#include "game/core/player/player_progress.h"
#include "game/effects/sprites/TGraphics.h"
#include "game/effects/sprites/TSpriteSystem.h"
#include "game/effects/sprites/TSpriteSystemElement.h"
#include "game/screens/collections/TCollectionItem.h"
#include "game/screens/collections/TCollections.h"
#include "game/screens/store/TPanelBuy.h"
#include "game/screens/collections/TPanelBuyCollection.h"
#include "game/screens/hints/TPanelHint.h"
#include "game/screens/store/TPriceTag.h"
#include "game/screens/store/TStore.h"
#include "game/screens/store/TStoreObject.h"
#include "game/screens/store/TStoreObjectHolder.h"
#include "game/screens/store/TStorePanel.h"
#include "game/screens/hints/TTimedHint.h"
#include "support/LayoutBoxes.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <functional>
#include <string>
#include <vector>

namespace storelayoutcontenttest {

using namespace qzgametest;

// ---- boxes (the overlap rule is the shared layout checks')

using qztest::LayoutBox;

bool IsEmpty(const OC50::TRect& r) { return r.right <= r.left || r.bottom <= r.top; }

// The draw state a sprite's image is drawn with: its own combined with its parents'.
OC50::TDrawSpec DrawnSpec(const OC50::TSprite* sprite) {
    if (!sprite)
        return OC50::TDrawSpec();
    return sprite->GetDrawSpec().Combine(DrawnSpec(sprite->GetParent()));
}

bool Shows(const OC50::TSprite* sprite) {
    for (; sprite; sprite = sprite->GetParent())
        if (!sprite->IsVisible())
            return false;
    return true;
}

// The screen box of the sprite's own image (not its children), empty when it does not show or is
// fully transparent.
OC50::TRect DrawnBox(const OC50::TSpritePtr& sprite) {
    if (!sprite || !Shows(sprite.get()))
        return OC50::kEmptySpriteBounds;
    const OC50::TDrawSpec parent = DrawnSpec(sprite->GetParent());
    if (sprite->GetDrawSpec().Combine(parent).alpha <= 0.0f)
        return OC50::kEmptySpriteBounds;
    return sprite->GetBounds(parent, 0);
}

void UniteElement(OC50::TRect& r, const TSpriteSystemElement& element) {
    const OC50::TRect own = DrawnBox(element.GetSprite());
    if (!IsEmpty(own))
        r.Union(own);
    for (const auto& child : element.GetChildren())
        UniteElement(r, *child);
}

// What the graphics draw now: the union of their visible elements' images.
OC50::TRect DrawnBox(const TGraphics* graphics) {
    OC50::TRect r = OC50::kEmptySpriteBounds;
    if (graphics)
        for (const auto& system : graphics->GetSpriteSystems())
            UniteElement(r, *system);
    return r;
}

// The element's own drawn box.
OC50::TRect DrawnBox(TGraphics* graphics, const char* name) {
    TSpriteSystemElement* element = graphics ? graphics->FindElement(OC50::TString(name)) : nullptr;
    OC50::TRect r = OC50::kEmptySpriteBounds;
    if (element)
        UniteElement(r, *element);
    return r;
}

// Boxes of one name are one thing (a window found twice): they are never compared.
void Add(std::vector<LayoutBox>& boxes, const std::string& name, const OC50::TRect& r) {
    if (!IsEmpty(r))
        boxes.push_back({name, name, r.left, r.top, r.right, r.bottom, 0});
}

void AddWindow(std::vector<LayoutBox>& boxes, const char* name) {
    OC50::TWindow* window = TopModalChild(name);
    if (window && (window->GetFlags() & OC50::TWindow::kVisible))
        Add(boxes, name, window->GetGlobalRect());
}

// Where a click takes the object: its hit polygon's box at its position.
OC50::TRect HitBox(TObject& object) {
    const TBoundingBox& box = object.GetBoundingBox();
    const OC50::TVec2 at = object.GetPosition();
    return OC50::TRect(int(at.x + box.left), int(at.y + box.top), int(at.x + box.right), int(at.y + box.bottom));
}

// ---- the screens

std::vector<LayoutBox> StoreObjects() {
    std::vector<LayoutBox> boxes;
    for (const auto& object : TStoreObjectHolder::GetInstance()->GetObjects())
        Add(boxes,
            "object " + std::to_string(object->GetType()) + "/" + std::to_string(object->GetLevel()) + "/" +
                std::to_string(object->GetConfigIndex()),
            DrawnBox(object->GetGraphics()));
    return boxes;
}

std::vector<LayoutBox> StoreTags() {
    std::vector<LayoutBox> boxes;
    for (const auto& tag : TStoreObjectHolder::GetInstance()->GetTags())
        Add(boxes, "tag " + std::to_string(tag->GetType()) + "@" + std::to_string(tag->GetIndex()),
            DrawnBox(tag->GetGraphics()));
    return boxes;
}

std::vector<LayoutBox> StoreControls() {
    std::vector<LayoutBox> boxes;
    for (const char* name : {"btn_start", "tutorials_off", "btn_antiquary"})
        AddWindow(boxes, name);
    TStorePanel* panel = static_cast<TStore*>(TopModalChild("storewindow"))->GetPanelHolder()->GetPanel();
    Add(boxes, "money panel", DrawnBox(panel->GetStatusImage()));
    return boxes;
}

void AddHint(std::vector<LayoutBox>& boxes, const std::string& name, const TTimedHint* hint) {
    const TPanelHint* panel = hint ? hint->GetPanel() : nullptr;
    if (!panel)
        return;
    Add(boxes, name + " bubble", DrawnBox(panel->GetPanelSprite()));
    Add(boxes, name + " arrow", DrawnBox(DrawnChildOf<OC50::TAnimatedSprite>(panel->GetPanelSprite())));
}

// Whether the arrow points at the target (where a click takes it): the target lies ahead of the
// arrow's tip (no more than `reach` pixels), across from the arrow's middle.
bool PointsAt(const LayoutBox& arrow, OC50::TVec2 direction, const LayoutBox& target, int reach = 40) {
    const LayoutBox& a = arrow;
    const LayoutBox& t = target;
    const int midX = (a.left + a.right) / 2, midY = (a.top + a.bottom) / 2;
    if (direction.y > 0.5f)
        return t.left <= midX && midX < t.right && t.top >= a.bottom - 16 && t.top - a.bottom <= reach;
    if (direction.y < -0.5f)
        return t.left <= midX && midX < t.right && t.bottom <= a.top + 16 && a.top - t.bottom <= reach;
    if (direction.x > 0.5f)
        return t.top <= midY && midY < t.bottom && t.left >= a.right - 16 && t.left - a.right <= reach;
    return t.top <= midY && midY < t.bottom && t.right <= a.left + 16 && a.left - t.right <= reach;
}

// The store as a player arrives at the level: the bar as the levels before it left it, their
// money and some piasters to spend.
void ArriveAtStore(int level) {
    TStoreState state;
    for (int before = 1; before < level; ++before) {
        state = state.Max(TStoreState().LoadFromXml(FindLevelElement(before)));
        SetLevelScore(300, before);
    }
    SetLevelState(state, level);
    // Two a task of levels 1-4 and a few from the mini-games: enough for the first bronze.
    SetPiastersNumber(10);
    TPlayerSettings::GetInstance()->GetPrefsDB()->SetInt("max_level_number", level, -2, false);
    SetLevelNumber(level);
    LuaDo("SetGamePart(3); SwapToModal('scripts/loader.lua');");
}

// The objects the tags must stand clear of: all but the walls and floors, which lie behind everything.
std::vector<LayoutBox> StoreStations() {
    std::vector<LayoutBox> boxes;
    for (const LayoutBox& box : StoreObjects())
        if (box.name.rfind("object 29/", 0) != 0 && box.name.rfind("object 30/", 0) != 0 &&
            box.name.rfind("object 31/", 0) != 0)
            boxes.push_back(box);
    return boxes;
}

void Click(const char* name) {
    const OC50::TRect r = TopModalChild(name)->GetGlobalRect();
    SendClick(r.left + r.GetWidth() / 2, r.top + r.GetHeight() / 2);
}

void Append(std::vector<std::string>& to, const std::string& what, const std::vector<std::string>& found) {
    for (const std::string& line : found)
        to.push_back(what + ": " + line);
}

class StoreLayoutContentTest : public GameRun {};

// The stores of levels 4 to 6 and the collections at level 5, tutorials on, as the road through
// the sample reaches them: every tag clear of the other tags, the bar's stations and the screen's
// controls; every bubble clear of the tags, the controls, the buy panel it leads to (and its
// buttons) and the collections' hover cloud, with its arrow on what it names; the collections'
// items clear of each other and of the buttons.
TEST_F(StoreLayoutContentTest, TagsBubblesAndPanelsOfTheStoresAndCollectionsStandClear) {
    Probe probe;
    std::vector<std::string> problems;
    std::vector<std::string> hintsSeen;
    probe.steps.push_back([] { return TopModalChild("mainmenu") != nullptr; });
    for (const int level : {4, 5, 6}) {
        AddStep(probe, [level] { ArriveAtStore(level); });
        probe.steps.push_back([] { return TStoreObjectHolder::GetInstance() && TopModalChild("btn_start"); });
        AddWait(probe, 3);
        AddStep(probe, [&, level] {
            const std::string at = "level " + std::to_string(level);
            const std::vector<LayoutBox> tags = StoreTags(), controls = StoreControls();
            Append(problems, at + " tags", qztest::Overlaps(tags, tags));
            Append(problems, at + " tags and stations", qztest::Overlaps(tags, StoreStations()));
            Append(problems, at + " tags and controls", qztest::Overlaps(tags, controls));
            Append(problems, at + " stations and controls", qztest::Overlaps(StoreStations(), controls));
            // What stands on the bar's floor beside the stations rather than on them.
            std::vector<LayoutBox> tray;
            for (const LayoutBox& box : StoreStations())
                if (box.name.rfind("object 33/", 0) == 0)
                    tray.push_back(box);
            Append(problems, at + " the waiter's tray", qztest::Overlaps(tray, StoreStations()));
        });
        // The tutorial: each bubble as it shows, against the screen and the buy panel up with it.
        probe.steps.push_back([&, level, seen = std::string()]() mutable {
            TStoreObjectHolder* holder = TStoreObjectHolder::GetInstance();
            const TTimedHint* hint = holder->GetRunningHint();
            const std::string name = hint ? hint->GetName().CStr() : "";
            const bool shown = hint && hint->GetPanel() && hint->GetPanel()->GetState() == TPanelHint::kShown;
            if (shown) {
                std::vector<LayoutBox> bubble;
                AddHint(bubble, name, hint);
                std::vector<LayoutBox> covered = StoreTags();
                for (const LayoutBox& box : StoreControls())
                    covered.push_back(box);
                if (holder->GetBuyPanel())
                    Add(covered, "buy panel", DrawnBox(holder->GetBuyPanel()->GetPanelSprite()));
                AddWindow(covered, "button_buy");
                AddWindow(covered, "button_cancel");
                for (const std::string& line : qztest::Overlaps(bubble, covered))
                    if (std::find(problems.begin(), problems.end(), name + ": " + line) == problems.end())
                        problems.push_back(name + ": " + line);
                if (seen.find(name) == std::string::npos) {
                    seen += " " + name;
                    hintsSeen.push_back("level " + std::to_string(level) + " " + name);
                    const TPanelHint* panel = hint->GetPanel();
                    std::vector<LayoutBox> target;
                    if (name == "hint02")
                        for (const auto& tag : holder->GetTags())
                            if (tag->GetType() == kDrinkPlace && tag->GetIndex() == 1)
                                Add(target, "tag 15@1's hit area", HitBox(*tag));
                    if (name == "hint_collections")
                        AddWindow(target, "btn_antiquary");
                    if (!target.empty() && (bubble.size() < 2 || !PointsAt(bubble[1], panel->GetArrowDirection(), target[0])))
                        problems.push_back(name + ": the arrow " + (bubble.size() < 2 ? "is missing" : bubble[1].Describe()) +
                                           " does not point at " + target[0].Describe());
                }
            }
            if (shown && (name == "hint01" || name == "hint04") && TopModalChild("hint_button")) {
                Click("hint_button");
            } else if (shown && name == "hint02" && !TopModalChild("button_buy")) {
                if (holder->GetBuyPanel() && holder->GetBuyPanel()->GetState() == TPanelBuy::kShown)
                    SendClick(940, 726);
                else
                    SendMouseMove(940, 726);
            } else if (shown && name == "hint03" && TopModalChild("button_buy")) {
                Click("button_buy");
            } else if (shown && name == "hint_collections") {
                Click("btn_antiquary");
                return true;
            }
            return !hint && holder->GetHintQueueSize() == 0 && !holder->GetBuyPanel();
        });
        if (level != 5)
            continue;
        // The collections the antiquary opened: the layout, the cloud over the first item, then
        // the tutorial's bubbles.
        probe.steps.push_back([] { return dynamic_cast<TCollections*>(TopModalChild("collections")) != nullptr; });
        AddStep(probe, [] { SendMouseMove(112, 360); });
        AddWait(probe, 3);
        auto cloud = std::make_shared<std::vector<LayoutBox>>();
        AddStep(probe, [&, cloud] {
            TCollections* screen = dynamic_cast<TCollections*>(TopModalChild("collections"));
            std::vector<LayoutBox> items, controls;
            for (int c = 0; c < 5; ++c)
                if (TCollectionItem* item = screen->GetItem(c))
                    Add(items, "item " + std::to_string(c + 1), DrawnBox(item->GetGraphics()));
            AddWindow(controls, "btn_back");
            AddWindow(controls, "tutorials_off");
            Add(controls, "piasters", DrawnBox(screen->GetGraphics(), "text_piasters"));
            Add(*cloud, "cloud", DrawnBox(screen->GetGraphics(), "cloud"));
            Append(problems, "collections items", qztest::Overlaps(items, items));
            Append(problems, "collections items and controls", qztest::Overlaps(items, controls));
            Append(problems, "collections cloud", qztest::Overlaps(*cloud, items));
            SendMouseMove(512, 600);
        });
        probe.steps.push_back([&, cloud, seen = std::string()]() mutable {
            TCollections* screen = dynamic_cast<TCollections*>(TopModalChild("collections"));
            const TTimedHint* hint = screen->GetHints().GetRunning();
            const std::string name = hint ? hint->GetName().CStr() : "";
            const bool shown = hint && hint->GetPanel() && hint->GetPanel()->GetState() == TPanelHint::kShown;
            if (shown) {
                std::vector<LayoutBox> bubble;
                AddHint(bubble, "collections " + name, hint);
                std::vector<LayoutBox> covered = *cloud;
                AddWindow(covered, "btn_back");
                AddWindow(covered, "tutorials_off");
                AddWindow(covered, "button_buy");
                AddWindow(covered, "button_cancel");
                if (screen->GetBuyPanel())
                    Add(covered, "buy panel", DrawnBox(screen->GetBuyPanel()->GetPanelSprite()));
                if (TCollectionItem* first = screen->GetItem(0))
                    Add(covered, "item 1", DrawnBox(first->GetGraphics()));
                for (const std::string& line : qztest::Overlaps(bubble, covered))
                    if (std::find(problems.begin(), problems.end(), line) == problems.end())
                        problems.push_back(line);
                if (seen.find(name) == std::string::npos) {
                    seen += " " + name;
                    hintsSeen.push_back("collections " + name);
                    std::vector<LayoutBox> target;
                    if (name == "hint02")
                        Add(target, "item 1's hit area", HitBox(*screen->GetItem(0)));
                    if (!target.empty() &&
                        (bubble.size() < 2 || !PointsAt(bubble[1], hint->GetPanel()->GetArrowDirection(), target[0])))
                        problems.push_back("collections " + name + ": the arrow " +
                                           (bubble.size() < 2 ? "is missing" : bubble[1].Describe()) +
                                           " does not point at " + target[0].Describe());
                }
            }
            if (shown && name == "hint01" && TopModalChild("hint_button"))
                Click("hint_button");
            else if (shown && name == "hint02" && !screen->GetBuyPanel())
                SendClick(112, 360);
            else if (shown && name == "hint03" && TopModalChild("button_buy"))
                Click("button_buy");
            return screen->GetHints().IsIdle() && !screen->GetBuyPanel();
        });
        AddStep(probe, [] { Click("btn_back"); });
        probe.steps.push_back([] { return TopModalChild("collections") == nullptr; });
    }
    EXPECT_EQ(0, Run(probe));
    EXPECT_EQ(std::vector<std::string>(), problems);
    EXPECT_EQ(hintsSeen, (std::vector<std::string>{"level 4 hint01", "level 4 hint02", "level 4 hint03",
                                                   "level 4 hint04", "level 5 hint_collections",
                                                   "collections hint01", "collections hint02",
                                                   "collections hint03"}));
}

} // namespace storelayoutcontenttest

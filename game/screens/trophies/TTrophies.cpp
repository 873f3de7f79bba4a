/*
 * Runs the trophy room: each entry of kRoomPictures becomes one TTrophyRoomItem showing the best
 * tier the player has earned, or the disabled picture. PostChildrenInit builds the scenery and
 * then the items, OnTimer steps both and asks for a redraw, and OnMouseMove passes the pointer on
 * to the items. Which picture is shown is decided only in CreateItems, so a changed trophy appears
 * only after ClearItems and CreateItems, as OnKeyDown does for the cheat keys.
 */
#include "game/screens/trophies/TTrophies.h"

#include "core/foundation/log.h"
#include "core/shell/TWindowEvent.h"
#include "core/windows/TWindowManager.h"
#include "game/core/runtime/TGlobals.h"
#include "game/core/player/TPlayerSettings.h"
#include "game/core/data/TResourceManager.h"
#include "game/core/data/game_tables.h"
#include "game/core/player/player_progress.h"
#include "game/screens/menu/TMenuScenery.h"
#include "game/screens/trophies/TTrophyRoomItem.h"
#include "game/screens/kit/screen_flow.h"

#include "game/core/data/data_element.h"

#include <iterator>

using OC50::TString;

namespace {

constexpr int8_t kRoomReloadKey = 0x52; // 'R'

// One picture: the trophies it stands for, highest tier first, the element shown for each when
// earned, and the element shown when none is.
struct TRoomPicture {
    // How many entries of both arrays count. A one-tier row leaves the others zero and null, and
    // reading them would ask about trophy 0 and return a null name.
    int32_t tiers;
    int32_t trophies[3];
    const char* earned[3];
    const char* disabled;
};

// Each trophy from 0 to 28 stands in exactly one row. Within a row, the two arrays must keep the
// same order, since one tier index reads both.
const TRoomPicture kRoomPictures[] = {
    {3, {2, 1, 0}, {"trophy_drink_1000", "trophy_drink_500", "trophy_drink_100"}, "trophy_drink_dis"},
    {3, {5, 4, 3}, {"trophy_juice_1000", "trophy_juice_500", "trophy_juice_100"}, "trophy_juice_dis"},
    {3, {8, 7, 6}, {"trophy_customer_3000", "trophy_customer_1500", "trophy_customer_250"}, "trophy_customer_dis"},
    {3, {11, 10, 9}, {"trophy_monkey_3000", "trophy_monkey_1500", "trophy_monkey_250"}, "trophy_monkey_dis"},
    {3, {14, 13, 12}, {"trophy_salute_150", "trophy_salute_100", "trophy_salute_50"}, "trophy_salute_dis"},
    {3, {17, 16, 15}, {"trophy_tips_100000", "trophy_tips_10000", "trophy_tips_1000"}, "trophy_tips_dis"},
    {3, {23, 22, 21}, {"trophy_tasks_60", "trophy_tasks_40", "trophy_tasks_20"}, "trophy_tasks_dis"},
    {3, {26, 25, 24}, {"trophy_expert_60", "trophy_expert_40", "trophy_expert_20"}, "trophy_expert_dis"},
    {1, {18}, {"trophy_world01"}, "trophy_world01_dis"},
    {1, {19}, {"trophy_world02"}, "trophy_world02_dis"},
    {1, {20}, {"trophy_world03"}, "trophy_world03_dis"},
    {1, {27}, {"trophy_all_collections"}, "trophy_all_collections_dis"},
    {1, {28}, {"trophy_all_trophies"}, "trophy_all_trophies_dis"},
};

// The developer keys "1" to "8": the row each steps (lowest tier first), and for "1" to "5"
// with shift the single trophy each toggles.
const int32_t kRoomKeyRows[8][3] = {{0, 1, 2},    {3, 4, 5},    {6, 7, 8},    {9, 10, 11},
                                    {12, 13, 14}, {15, 16, 17}, {24, 25, 26}, {21, 22, 23}};
// Indexed like the rows by key minus '1', so shift with "3" toggles trophy 20.
const int32_t kRoomKeyToggles[] = {18, 19, 20, 27, 28};

// The first earned tier from the top wins and lower ones are not asked about. With trophies 0 and
// 1 earned but not 2, the first row gives "trophy_drink_500".
const char* RoomPictureElement(const TRoomPicture& picture) {
    for (int32_t tier = 0; tier < picture.tiers; ++tier)
        if (GetTrophy(picture.trophies[tier]))
            return picture.earned[tier];
    return picture.disabled;
}

// Repeated steps go: none, the lowest, the lowest two, all three, none.
void StepRoomRow(const int32_t (&row)[3]) {
    // Tested from the highest tier down, so the best one earned decides the step. For the row 3,
    // 4, 5 with only 3 earned, 4 is added; a lower tier that is missing under a higher one is not
    // filled in.
    if (GetTrophy(row[2])) {
        for (const int32_t trophy : row)
            SetTrophy(trophy, false);
    } else if (GetTrophy(row[1])) {
        SetTrophy(row[2], true);
    } else if (GetTrophy(row[0])) {
        SetTrophy(row[1], true);
    } else {
        SetTrophy(row[0], true);
    }
}

} // namespace

TTrophies::TTrophies() = default;

TTrophies::~TTrophies() {
    // The items were built from elements of the config, so they go before the reload below.
    ClearItems();
    m_scenery.reset();
    if (m_reload)
        if (TResourceManager* resources = TResourceManager::GetInstance())
            resources->ReloadConfig();
}

const char* TTrophies::GetClassName() const { return "TTrophies"; }

// Null until PostChildrenInit has made the scenery, as with the ships and seagulls below.
TGraphics* TTrophies::GetEnvironment() const { return m_scenery ? m_scenery->GetEnvironment() : nullptr; }

TShipHolder* TTrophies::GetShips() const { return m_scenery ? m_scenery->GetShips() : nullptr; }

TSeagullHolder* TTrophies::GetSeagulls() const { return m_scenery ? m_scenery->GetSeagulls() : nullptr; }

void TTrophies::PostChildrenInit(OC50::TWindowStyle& style) {
    TWindow::PostChildrenInit(style);
    m_scenery = std::make_unique<TMenuScenery>("trophies");
    CreateItems();
}

// Only the room's set: the menu's sea under the dialog stays out of it.
void TTrophies::Draw() { DrawScreenSprites(TTrophyRoomItem::kHolderLayer); }

bool TTrophies::OnTimer() {
    TGlobals* globals = TGlobals::GetInstance();
    // The timers move first, so the delta read next belongs to this frame and not to the one
    // before.
    globals->UpdateTimers();
    const float seconds = globals->GetUITimer().GetDelta();
    if (m_scenery)
        m_scenery->Update();
    for (const auto& item : m_items)
        item->Update(seconds);
    OC50::TWindowManager::InvalidateInstance();
    return true;
}

bool TTrophies::OnMouseMove(const OC50::TPoint& point) {
    // The hover areas are in screen pixels; the point comes in the window's own.
    OC50::TPoint screen = point;
    ClientToScreen(screen);
    const OC50::TVec2 at(float(screen.x), float(screen.y));
    // Every item gets the point, not just the one under it, so an item the pointer has left hears
    // of it too.
    for (const auto& item : m_items)
        item->SetHover(at);
    return true;
}

bool TTrophies::OnKeyDown(int8_t key, int modifiers) {
    TPlayerSettings* settings = TPlayerSettings::GetInstance();
    if (!settings || !settings->CheatsEnabled())
        return true;
    if (key == kRoomReloadKey) {
        // Only noted here: the config is reloaded when the room is destroyed, so the pictures on
        // screen do not change now.
        m_reload = true;
        return true;
    }
    // Other keys leave before ClearItems, so they do not rebuild the room.
    if (key < '0' || key > '8')
        return true;
    // CreateItems only appends; without this, the pictures would be there twice after the rebuild.
    ClearItems();
    if (key == '0') {
        for (int32_t trophy = 0; trophy < kTrophyCount; ++trophy)
            SetTrophy(trophy, false);
    } else {
        const int index = key - '1';
        const bool shift = (uint32_t(modifiers) & OC50::TWindowEvent::kShift) != 0;
        // Shift has single trophies for "1" to "5" only. Shift with "7" gives index 6, past the
        // five toggles, and steps the row 24, 25, 26 as it would without shift.
        if (shift && index < int(std::size(kRoomKeyToggles)))
            SetTrophy(kRoomKeyToggles[index], !GetTrophy(kRoomKeyToggles[index]));
        else
            StepRoomRow(kRoomKeyRows[index]);
    }
    CreateItems();
    return true;
}

// Expects m_items to be empty. It looks up the shared elements before making any item, so a
// failure there leaves the room with no pictures and not with a part of them.
void TTrophies::CreateItems() {
    const char* path = TTrophyRoomItem::GetDocumentPath();
    TDataElement root = TTrophyRoomItem::FindDocumentRoot();
    if (!root) {
        OC50::WriteLog(TString::Format("Warning: \"%s\" is not loaded or has no element \"root\"; the trophy room "
                                       "shows no trophies",
                                       path));
        return;
    }
    // Every picture takes its panel and title from these.
    for (const char* shared : {"panel", "text"})
        if (!root->FirstChildElement(shared)) {
            OC50::WriteLog(TString::Format("Warning: \"%s\" has no element \"%s\" under \"root\"; the trophy room "
                                           "shows no trophies",
                                           path, shared));
            return;
        }
    // Each picture's other tiers (earned later, or lost) are the room's own too.
    for (const TRoomPicture& picture : kRoomPictures) {
        for (int32_t tier = 0; tier < picture.tiers; ++tier)
            root->FirstChildElement(picture.earned[tier]);
        root->FirstChildElement(picture.disabled);
    }
    for (const TRoomPicture& picture : kRoomPictures) {
        const char* name = RoomPictureElement(picture);
        TDataElement element = root->FirstChildElement(name);
        if (!element) {
            OC50::WriteLog(TString::Format("Warning: \"%s\" has no element \"%s\" under \"root\"; that trophy is not "
                                           "shown",
                                           path, name));
            // A missing picture costs only itself. m_items can then be shorter than kRoomPictures,
            // so an index into one does not fit the other.
            continue;
        }
        m_items.push_back(std::make_unique<TTrophyRoomItem>(element));
    }
}

// Resetting one by one destroys the items from first to last, an order that the vector's own clear
// does not promise; clear then drops the null slots.
void TTrophies::ClearItems() {
    for (auto& item : m_items)
        item.reset();
    m_items.clear();
}

/*
 * Opens doors by the player's furthest level, then drives hovering, purchases, the tutorial and
 * trophies from one timer tick. A click goes to the hints first and otherwise to OnItemClick,
 * which opens the buy panel; the panel's Lua buttons come back to the handlers here, and
 * RefreshItems queues any trophy won. m_modal keeps hovering and clicks away from the items while
 * a panel is up, and m_hintLock blocks cancelling and leaving while the tutorial holds the screen.
 */
#include "game/screens/collections/TCollections.h"

#include "core/foundation/log.h"
#include "core/windows/TWindowManager.h"
#include "game/core/data/TGameStrings.h"
#include "game/core/runtime/TGlobals.h"
#include "game/core/player/TPlayerSettings.h"
#include "game/core/data/TResourceManager.h"
#include "game/core/data/collection_files.h"
#include "game/core/runtime/game_lua.h"
#include "game/core/data/game_tables.h"
#include "game/core/data/game_utils.h"
#include "game/core/player/player_progress.h"
#include "game/core/data/store_config.h"
#include "game/effects/sprites/TGraphics.h"
#include "game/effects/sprites/TSpriteSystemElement.h"
#include "game/screens/collections/TPanelBuyCollection.h"
#include "game/screens/trophies/TPanelTrophy.h"
#include "game/screens/kit/screen_flow.h"

#include "game/core/data/data_element.h"

#include <algorithm>

using OC50::TString;

namespace {

constexpr const char* kCollectionsFile = "config/collections/collections.xml";
constexpr const char* kCollectionsHintsFile = "config/hints/collections.xml";
constexpr int32_t kTutorialLevel = 5;
constexpr int32_t kAllCollectionsTrophy = 27;
// Doubles as the bound for AllTrophiesBefore: trophies 0 to 27 must all be won before 28 is given.
constexpr int32_t kAllTrophiesTrophy = 28;
constexpr int8_t kCollectionsReloadKey = 0x52; // 'R'
constexpr int32_t kCheatPiasters = 10;
// The collections' own group of the hint file: a greeting, the pointer whose start holds the
// screen until the first item is clicked, and the purchase whose end frees it.
constexpr THintName kCollectionsHints[] = {{"hint01"}, {"hint02", true}, {"hint03", true}};

TDataElement CollectionsDocumentRoot(const char* path) {
    return TResourceManager::FindConfigRoot(path);
}

TSpriteSystemElement* CollectionsElement(TGraphics* graphics, const TString& name) {
    return graphics ? graphics->FindElement(name) : nullptr;
}

TString CollectionsString(const char* label, const TString& value) {
    TGameStrings* strings = TGameStrings::GetInstance();
    return strings ? strings->GetStringXML(label, value, "", "", "", "") : TString();
}

// Clamps as TCollectionItem::Refresh does, so a stored grade above gold counts as gold. It reads
// the progress and not the items, so collections behind shut doors count too.
bool AllCollectionsGold() {
    for (int32_t c = 0; c < TCollectionItem::kCollectionCount; ++c)
        if (std::clamp(GetCollectionItem(c), 0, TCollectionItem::kGold) != TCollectionItem::kGold)
            return false;
    return true;
}

// The bound is exclusive, so the trophy about to be given is not asked about itself.
bool AllTrophiesBefore(int32_t last) {
    for (int32_t trophy = 0; trophy < last; ++trophy)
        if (!GetTrophy(trophy))
            return false;
    return true;
}

} // namespace

TCollections::TCollections() {
    LoadCosts();
    TDataElement root = CollectionsFileRoot();
    TDataElement graphics = root ? root->FirstChildElement("graphics") : nullptr;
    if (!graphics)
        OC50::WriteLog(TString::Format("Warning: collections: \"%s\" is not loaded or has no \"graphics\" under "
                                       "\"root\"; the screen shows no doors",
                                       kCollectionsFile));
    m_graphics = std::make_unique<TGraphics>(graphics);

    const int32_t furthest = GetMaxLevelNumber();
    // With an unlock level of 10, a furthest level of 9 leaves the door shut and the item null,
    // while 10 hides the door and makes the item. The null slots are why each loop over m_items
    // tests its item.
    for (int32_t c = 0; c < TCollectionItem::kCollectionCount; ++c) {
        const int32_t unlock = AttributeInt(root, CollectionUnlockKey(c).CStr());
        if (TSpriteSystemElement* text = CollectionsElement(m_graphics.get(), TString::Format("door_text%02d", c + 1)))
            text->SetText(CollectionsString("lbl_collection_door", TString::Format("%d", unlock)));
        if (furthest < unlock)
            continue;
        if (TSpriteSystemElement* door = CollectionsElement(m_graphics.get(), TString::Format("door%02d", c + 1)))
            door->SetVisible(false);
        m_items[size_t(c)] = std::make_unique<TCollectionItem>(c);
    }

    BindGameGlobals(*this, LuaGlobals());
    LoadTutorial();
}

// The entry flagged true is left to LoadTutorial, which binds it with its own flagged call when
// the tutorials are on.
TGameGlobals<TCollections> TCollections::LuaGlobals() {
    static constexpr TGameGlobal<TCollections> kGlobals[] = {
        {"ButtonBuyCollectionClick", &PushGameMember<&TCollections::ButtonBuyCollectionClick>,
         "buys the next grade of the piece the open confirmation offers"},
        {"ButtonCancelCollectionClick", &PushGameMember<&TCollections::ButtonCancelCollectionClick>,
         "closes the confirmation without buying, unless a hint holds it open"},
        {"TrophyButtonOkClick", &PushGameMember<&TCollections::TrophyButtonOkClick>,
         "closes the trophy panel a finished collection opened (over the level's own binding)"},
        {"CollectionsHintButtonClick", &PushGameMember<&TCollections::CollectionsHintButtonClick>,
         "dismisses the collections' tutorial bubble", true},
    };
    return kGlobals;
}

TCollections::~TCollections() {
    // Points into m_items, so it is cleared before the items go.
    m_hovered = nullptr;
    m_graphics.reset();
    // The panel reads its item: it goes first.
    m_buyPanel.reset();
    for (auto& item : m_items)
        item.reset();
    m_hints.Clear();
    m_trophyPanel.reset();
    UnbindGameGlobals(*this, LuaGlobals());
    // Comes after the graphics, panels and items are gone, since they were built from the
    // configuration being read again.
    if (m_reload)
        if (TResourceManager* resources = TResourceManager::GetInstance())
            resources->ReloadConfig();
}

const char* TCollections::GetClassName() const { return "TCollections"; }

void TCollections::LoadTutorial() {
    if (AreTutorialsOff())
        return;
    // Bound ahead of the level test, so the Lua name exists whenever the tutorials are on, even
    // when no hint is loaded.
    BindGameGlobals(*this, LuaGlobals(), true);
    // Returning here leaves the hint queue empty, and PostChildrenInit then hides "tutorials_off".
    if (GetLevelNumber() != kTutorialLevel || GetCollectionItem(0) != 0)
        return;
    TDataElement root = CollectionsDocumentRoot(kCollectionsHintsFile);
    TDataElement hints = root ? root->FirstChildElement("collections") : nullptr;
    // The file's other group is the store's own.
    if (root)
        root->FirstChildElement("store");
    if (!hints) {
        OC50::WriteLog(TString::Format("Warning: collections: \"%s\" is not loaded or has no \"collections\" under "
                                       "\"root\"; no tutorial",
                                       kCollectionsHintsFile));
        return;
    }
    m_hints.Load(hints, "CollectionsHintButtonClick()", kCollectionsHints);
}

// An index out of range gives null just as a shut door does, so callers need to test only the
// pointer.
TCollectionItem* TCollections::GetItem(int32_t collection) const {
    return collection >= 0 && collection < TCollectionItem::kCollectionCount ? m_items[size_t(collection)].get()
                                                                              : nullptr;
}

void TCollections::PostChildrenInit(OC50::TWindowStyle& style) {
    TWindow::PostChildrenInit(style);
    ShowChild(*this, "tutorials_off", !m_hints.IsQueueEmpty());
}

void TCollections::Draw() { DrawScreenSprites(kHolderLayer); }

OC50::TVec2 TCollections::ScreenPoint(const OC50::TPoint& point) const {
    // The items' areas are in screen pixels; the point comes in the window's own.
    OC50::TPoint screen = point;
    ClientToScreen(screen);
    return OC50::TVec2(float(screen.x), float(screen.y));
}

// Only remembers the place. The hover is worked out in OnTimer, so it also changes under a pointer
// at rest, for instance when a panel goes away.
bool TCollections::OnMouseMove(const OC50::TPoint& point) {
    m_pointer = ScreenPoint(point);
    return true;
}

// m_hovered is left as it was while a panel is up; the first tick without one works it out afresh.
void TCollections::UpdateHover(OC50::TVec2 point) {
    if (m_modal) {
        SetGameCursor(0);
        return;
    }
    TCollectionItem* hovered = nullptr;
    // No early exit on a hit: HitTest is also what returns the items not under the pointer to
    // their owned picture.
    for (const auto& item : m_items)
        if (item && item->HitTest(point))
            hovered = item.get();
    // The cloud is touched only when the item changes, so ShowAndPlay is not called again on each
    // tick the pointer rests on it.
    if (hovered == m_hovered)
        return;
    m_hovered = hovered;
    if (TSpriteSystemElement* cloud = CollectionsElement(m_graphics.get(), TString("cloud"))) {
        if (hovered)
            cloud->ShowAndPlay();
        else
            cloud->StopAndHide();
    }
    if (hovered)
        if (TSpriteSystemElement* text = CollectionsElement(m_graphics.get(), TString("text_cloud")))
            text->SetText(hovered->GetText());
    SetGameCursor(hovered ? 1 : 0);
}

// The steps build on each other. The timers are advanced before the delta is read, and a closed
// buy panel is dropped before UpdateTrophies, which waits for it to be gone and then sets m_modal
// for the next tick.
bool TCollections::OnTimer() {
    TGlobals* globals = TGlobals::GetInstance();
    globals->UpdateTimers();
    const float seconds = globals->GetUITimer().GetDelta();
    m_graphics->Update(seconds);
    if (TSpriteSystemElement* piasters = CollectionsElement(m_graphics.get(), TString("text_piasters")))
        piasters->SetText(TString::Format("%d", GetPiastersNumber()));
    UpdateHover(m_pointer);
    // The panel is freed here and not in the button handlers, because after Hide it still needs
    // Update calls until it reports itself closed.
    if (m_buyPanel) {
        if (m_buyPanel->IsClosed())
            m_buyPanel.reset();
        else
            m_buyPanel->Update();
    }
    UpdateTutorial();
    // Tested on each tick because the tutorials can be switched off while the screen is open.
    if (AreTutorialsOff())
        ShowChild(*this, "tutorials_off", false);
    UpdateTrophies();
    // Leaving is blocked while a hint holds the screen or a trophy panel is up. An open buy panel
    // alone does not block it.
    if (OC50::TWindow* back = FindChild("btn_back", -1))
        SetWindowEnabled(*back, !m_hintLock && !m_trophyPanel);
    OC50::TWindowManager::InvalidateInstance();
    return true;
}

// The usual run is: hint02 starts and locks all items but the first, a click on that item hides
// hint02, the purchase hides hint03, and the end of hint03 releases everything.
void TCollections::UpdateTutorial() {
    const TTimedHintQueue::TStep step = m_hints.Update();
    if (step.event == TTimedHintQueue::kStarted && step.name == "hint02") {
        // The step holds the screen until the first item is bought: with too few piasters
        // for it the tutorial lets go instead of holding the player for good.
        TCollectionItem* first = GetItem(0);
        if (first && first->CanBuy()) {
            m_hintLock = true;
            // Lock all, then free the first: the order matters, as locking last would shut item 0
            // too. A locked item fails HitTest, so it can be neither hovered nor bought.
            LockItems();
            UnlockItem(0);
            m_tutorialHolds = true;
        } else {
            m_hints.Clear();
        }
    } else if (step.event == TTimedHintQueue::kDone && step.name == "hint03") {
        ReleaseTutorial();
    }
    // However the tutorial ended (switched off, its queue dropped, a file that gives its hints in
    // another order than their steps): nothing it held outlives it. A hint the file lacks still
    // passes in its place.
    if (m_tutorialHolds && m_hints.IsIdle())
        ReleaseTutorial();
}

// Dropping m_hintLock gives back both the cancel button and "btn_back"; the unlocked items answer
// the pointer again at the next hover update.
void TCollections::ReleaseTutorial() {
    m_hintLock = false;
    UnlockItems();
    m_tutorialHolds = false;
}

void TCollections::UpdateTrophies() {
    // A trophy won by a purchase waits until the buy panel has gone.
    StepTrophyPanels(m_trophyPanel, m_trophyQueue, kHolderLayer, !m_buyPanel);
    // Worked out anew on each tick, so a buy panel still fading out keeps the screen modal
    // although the button handlers have already cleared the flag.
    m_modal = m_trophyPanel || m_buyPanel;
}

bool TCollections::OnMouseDown(const OC50::TPoint& point) {
    // A click the hints take goes no further, so dismissing a bubble cannot also open the buy
    // panel for an item beneath it.
    if (!m_hints.Click())
        OnItemClick(ScreenPoint(point));
    return true;
}

void TCollections::OnItemClick(OC50::TVec2 point) {
    if (m_modal)
        return;
    // The click may arrive before a tick has seen the pointer move, so the hovered item is brought
    // up to date with the click's own point.
    UpdateHover(point);
    if (!m_hovered || !m_hovered->CanBuy())
        return;
    // The panel keeps a plain pointer to the item. That holds because items are freed only in the
    // destructor, after the panel.
    m_buyPanel = std::make_unique<TPanelBuyCollection>(m_hovered);
    m_buyPanel->Show();
    // Set at once and not left to the next tick, so a second click in between cannot replace the
    // panel just opened.
    m_modal = true;
    // Opening the first item's panel is what hint02 asks for, so the hint ends here and the queue
    // can go on to hint03.
    if (m_hovered->GetType() == 0)
        m_hints.HideRunning("hint02");
}

// False during the fade-in and fade-out as well as without a panel, so Lua calls arriving then are
// ignored.
bool TCollections::IsBuyPanelOpen() const { return m_buyPanel && m_buyPanel->GetState() == TPanelBuy::kWithButtons; }

void TCollections::ButtonBuyCollectionClick() {
    // Only the open confirmation buys: a second call during the fade-out would buy the next grade.
    if (!IsBuyPanelOpen())
        return;
    TCollectionItem* item = m_buyPanel->GetItem();
    m_buyPanel->Hide();
    m_modal = false;
    if (!item)
        return;
    item->Buy();
    // Buy has already refreshed its own item. The others need it too, because fewer piasters can
    // turn their tags from affordable to unaffordable.
    RefreshItems();
    if (item->GetType() == 0 && !m_hints.IsRunning("hint03")) {
        // The first bronze bought before hint03 asked for it (a quick Buy, or the item clicked
        // while the greeting faded): nothing is left to point at or ask for, and hint02 or
        // hint03 would wait for good for a click or a purchase already made.
        m_hints.DropQueued();
        m_hints.HideRunning("hint02");
    }
    // On the usual path this ends hint03, whose done step makes UpdateTutorial release the screen.
    m_hints.HideRunning("hint03");
}

// While the tutorial holds the screen the purchase is the way on. UpdateTutorial takes that hold
// only after checking that the first item can be bought.
void TCollections::ButtonCancelCollectionClick() {
    if (!IsBuyPanelOpen() || m_hintLock)
        return;
    m_buyPanel->Hide();
    m_modal = false;
}

void TCollections::TrophyButtonOkClick() {
    if (m_trophyPanel)
        m_trophyPanel->Close();
}

void TCollections::CollectionsHintButtonClick() { m_hints.Dismiss(); }

// Runs after purchases and after the cheat keys that change progress. Asking GetTrophy first keeps
// a trophy already won from being queued again.
void TCollections::RefreshItems() {
    for (const auto& item : m_items)
        if (item)
            item->Refresh();
    if (!GetTrophy(kAllCollectionsTrophy) && AllCollectionsGold()) {
        m_trophyQueue.push_back(kAllCollectionsTrophy);
        SetTrophy(kAllCollectionsTrophy, true);
    }
    // Tested after trophy 27 has been stored, so one purchase can win both: with 0 to 26 held, the
    // last gold adds 27, this test then passes, and the queue holds 27 followed by 28.
    if (!GetTrophy(kAllTrophiesTrophy) && AllTrophiesBefore(kAllTrophiesTrophy)) {
        m_trophyQueue.push_back(kAllTrophiesTrophy);
        SetTrophy(kAllTrophiesTrophy, true);
    }
}

void TCollections::LockItems() {
    for (const auto& item : m_items)
        if (item)
            item->Lock();
}

void TCollections::UnlockItems() {
    for (const auto& item : m_items)
        if (item)
            item->Unlock();
}

void TCollections::UnlockItem(int32_t collection) {
    if (TCollectionItem* item = GetItem(collection))
        item->Unlock();
}

// Writes the progress only, for shut collections as well; the items show it once OnKeyDown calls
// RefreshItems.
void TCollections::SetAllGrades(int32_t grade) {
    for (int32_t c = 0; c < TCollectionItem::kCollectionCount; ++c)
        SetCollectionItem(c, grade);
}

// Keys that change the progress break out of the switch to reach RefreshItems; the rest return at
// once.
bool TCollections::OnKeyDown(int8_t key, int) {
    TPlayerSettings* settings = TPlayerSettings::GetInstance();
    if (!settings || !settings->CheatsEnabled())
        return true;
    switch (key) {
    case '1':
        // Added in 64 bits and then saturated: 2147483645 piasters plus 10 stays at 2147483647 and
        // does not overflow.
        SetPiastersNumber(SaturateToInt32(int64_t(GetPiastersNumber()) + kCheatPiasters));
        break;
    case '7':
        SetAllGrades(1);
        break;
    case '8':
        SetAllGrades(2);
        break;
    case '9':
        // Gold for all five collections, so the RefreshItems below also gives trophy 27 if it is
        // not yet held.
        SetAllGrades(3);
        break;
    case '0':
        SetAllGrades(0);
        break;
    case kCollectionsReloadKey:
        // Only a mark: the configuration is read again when the screen is destroyed, because the
        // live graphics and items came from it.
        m_reload = true;
        return true;
    default:
        return true;
    }
    RefreshItems();
    return true;
}

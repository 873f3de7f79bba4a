/*
 * Holds what the player owns and is offered in the store, the money, and the tags and pieces that
 * show them. The constructor works out both states and BuildLayout compares them word by word,
 * making a tag where the offer is higher and mostly plain pieces elsewhere. The pointer then leads
 * from a hovered tag to its panel, from a click to the confirmation, and from there to
 * ButtonBuyClick, which pays, raises the state and stores it. A tutorial queue runs beside this
 * and can lock the tags, Cancel and Start. One holder runs at a time, reached through
 * sStoreHolder.
 */
#include "game/screens/store/TStoreObjectHolder.h"

#include "core/foundation/log.h"
#include "game/core/runtime/TGlobals.h"
#include "game/core/data/TResourceManager.h"
#include "game/core/runtime/game_lua.h"
#include "game/core/data/game_tables.h"
#include "game/core/data/game_utils.h"
#include "game/core/data/level_file.h"
#include "game/core/player/player_progress.h"
#include "game/core/data/store_config.h"
#include "game/screens/store/TPanelBuy.h"
#include "game/screens/store/TPriceTag.h"
#include "game/screens/store/TStoreObject.h"

#include "game/core/data/data_element.h"

#include <algorithm>
#include <initializer_list>

using OC50::TString;

namespace {

TStoreObjectHolder* sStoreHolder = nullptr;

constexpr int32_t kTutorialStoreLevel = 4;
constexpr int32_t kTutorialCollectionsLevel = 5;
// The store's tutorial: the welcome that holds the tags, the pointer whose start frees the second
// drink place until its tag is clicked, the purchase whose end releases the hold and the last word
// whose end frees every tag.
constexpr THintName kStoreHints[] = {{"hint01"}, {"hint02", true}, {"hint03", true}, {"hint04"}};
// The collections' file's group for the store: the pointer at the antiquary, until it is opened.
constexpr THintName kStoreCollectionsHints[] = {{"hint_collections", true}};
constexpr int32_t kCursorArrow = 0;
constexpr int32_t kCursorActive = 1;

// The element at the end of the path below the document's own top element, whatever its name.
TDataElement StoreElement(const char* path, const char* name = nullptr) {
    return name ? TResourceManager::FindConfigElement(path, {nullptr, name}, "TStoreObjectHolder")
                : TResourceManager::FindConfigElement(path, {nullptr}, "TStoreObjectHolder");
}

TStoreState StateOf(TDataElement element) {
    TStoreState state;
    state.LoadFromXml(element);
    return state;
}

} // namespace

TStoreObjectHolder* TStoreObjectHolder::Create() {
    // The old holder must go first: the constructor overwrites sStoreHolder, and after that
    // nothing would lead to the old one.
    Destroy();
    sStoreHolder = new TStoreObjectHolder();
    return sStoreHolder;
}

TStoreObjectHolder* TStoreObjectHolder::GetInstance() { return sStoreHolder; }

void TStoreObjectHolder::Destroy() {
    TStoreObjectHolder* holder = sStoreHolder;
    // Cleared before the delete, so whatever asks for the holder during its destruction finds
    // none. With no holder the delete gets null and does nothing.
    sStoreHolder = nullptr;
    delete holder;
}

TStoreObjectHolder::TStoreObjectHolder() {
    // Set early: the tags and objects made below ask for the holder.
    sStoreHolder = this;
    const int32_t current = GetLevelNumber();
    const int32_t first = GetFirstLevelOfWorld();
    const char* stateFile = "config/{world}/store_state.xml";
    const TStoreState start = StateOf(StoreElement(stateFile, "start_store_state"));
    int64_t money = 0;
    // A world has twenty levels: a damaged level number never makes a longer walk. What the
    // world gives at its start was never bought, though no level's state holds it.
    for (int64_t i = first; i < current && i < int64_t(first) + kLevelsPerWorld; ++i) {
        const int level = int(i);
        // Each earlier level of the world adds its score and takes off the cost between the state
        // it gives and the state stored for it. With levels 1 and 2 behind, scores of 500 and 700
        // and 300 spent at the first, the sum is 900. It is kept in 64 bits and cut to the 32-bit
        // range only at the end.
        money += int64_t(GetLevelScore(level)) - GetStoreStateCost(GetLevelState(level).Max(start), GetStoreState(level));
    }
    m_money = SaturateToInt32(money);

    m_owned = GetLevelState(current).Max(start);
    BoundCounts(m_owned, "owned");
    m_offered = m_owned;
    // Overwrites what was stored for this level with its starting state. The money above leaves
    // the current level out, so both begin this visit without purchases.
    SetStoreState(m_owned, current);
    const TStoreState limit = StateOf(StoreElement(stateFile, "max_store_state"));
    m_offered.StepUp(limit);
    // A limit below the owned state offers nothing of that word; no word steps down.
    m_offered = m_offered.Max(m_owned);
    // Bounded again because the step up towards the file's limit can pass what the layout can
    // index, even when the owned counts were in range.
    BoundCounts(m_offered, "offered");

    TDataElement panel = StoreElement("config/game_ui/panel_buy.xml", "panel_buy");
    // A negative delay becomes 0, which opens the panel in the first step over a tag.
    m_panelShowDelay = std::max(AttributeSeconds(panel, "panel_show_delay"), 0.0f);
    // The rest is the buy panel's, read when one shows.
    TPanelBuy::AskPanelNames(panel);

    BindGameGlobals(*this, LuaGlobals());
    LoadTutorial();
}

TGameGlobals<TStoreObjectHolder> TStoreObjectHolder::LuaGlobals() {
    static constexpr TGameGlobal<TStoreObjectHolder> kGlobals[] = {
        {"ButtonBuyClick", &PushGameMember<&TStoreObjectHolder::ButtonBuyClick>,
         "buys the upgrade the open confirmation offers"},
        {"ButtonCancelClick", &PushGameMember<&TStoreObjectHolder::ButtonCancelClick>,
         "closes the confirmation without buying, unless a hint holds it open"},
        {"StoreHintButtonClick", &PushGameMember<&TStoreObjectHolder::StoreHintButtonClick>,
         "dismisses the store's tutorial bubble", true},
    };
    return kGlobals;
}

TStoreObjectHolder::~TStoreObjectHolder() {
    // The hovered tag and the panel go before the tags they refer to, and the tags before the
    // objects their views point at.
    m_hovered = nullptr;
    m_panel.reset();
    m_tags.clear();
    m_objects.clear();
    UnbindGameGlobals(*this, LuaGlobals());
    m_tutorial.Clear();
    // A newer holder may already be registered, and its pointer must survive the end of this one.
    if (sStoreHolder == this)
        sStoreHolder = nullptr;
}

void TStoreObjectHolder::BoundCounts(TStoreState& state, const char* which) {
    struct TCount {
        int32_t& word;
        int32_t limit;
        const char* name;
    };
    // Each entry refers to a word of the state itself, so the assignment in the loop changes the
    // caller's state. The layout relies on these limits when it indexes ice_box and adds a number
    // to a kind.
    const TCount counts[] = {
        {state.drink_places_amount, kMaxDrinkPlaces, "drink_places_amount"},
        {state.drinks_amount, kMaxDrinkPlates, "drinks_amount"},
        {state.fruits_amount01, kMaxFruits, "fruits_amount01"},
        {state.fruits_amount02, kMaxFruits, "fruits_amount02"},
        {state.blenders_amount, kMaxBlenders, "blenders_amount"},
        {state.juice_places_amount, kMaxJuicePlaces, "juice_places_amount"},
        {state.ice_boxes_amount, kMaxIceBoxes, "ice_boxes_amount"},
        {state.pipes_amount, kPipeTrays, "pipes_amount"},
    };
    for (const TCount& count : counts) {
        // With a limit of 6, for example, 9 becomes 6 and -1 becomes 0. Either one is logged,
        // while a value in range passes silently.
        const int32_t bounded = std::clamp(count.word, 0, count.limit);
        if (bounded == count.word)
            continue;
        OC50::WriteLog(TString::Format("Warning: TStoreObjectHolder: %s \"%s\" %d is outside 0 to %d; %d is used",
                                       which, count.name, count.word, count.limit, bounded));
        count.word = bounded;
    }
}

TDataElement TStoreObjectHolder::PreviousLevel() {
    // Before the first level there is none to look up, and nothing is wrong with that.
    const int64_t previous = int64_t(GetLevelNumber()) - 1;
    return previous >= 1 ? FindLevelElement(int(previous)) : nullptr;
}

bool TStoreObjectHolder::PreviousLevelHasLine(int32_t line) {
    TDataElement level = PreviousLevel();
    return level && level->FirstChildElement(TString::Format("line%d", line).CStr()) != nullptr;
}

void TStoreObjectHolder::AddTag(int32_t kind, int32_t from, int32_t to, int32_t index) {
    // The tag is built before it joins the list, so while its constructor hands objects to the
    // holder it is not yet among m_tags.
    m_tags.push_back(std::make_unique<TPriceTag>(kind, from, to, index));
}

void TStoreObjectHolder::AddOwned(int32_t kind, int32_t level, int32_t index, int32_t extra) {
    AddObject(new TStoreObject(kind, level, index, extra));
}

// Takes ownership: the object lives until the holder goes, even when the tag that points at it has
// been removed earlier.
void TStoreObjectHolder::AddObject(TStoreObject* object) {
    if (object)
        m_objects.emplace_back(object);
}

// Fills the lists from the two states without clearing them first, so it is meant to run once per
// holder; a second run would double every tag and piece.
void TStoreObjectHolder::BuildLayout() {
    const TStoreState& o = m_owned;
    const TStoreState& n = m_offered;
    // A word that a tag raises, else what is owned of it.
    const auto single = [this](int32_t kind, int32_t owned, int32_t offered) {
        // Owned 1 and offered 2 give one tag from 1 to 2 and no plain piece, because the tag
        // brings its own view of what is owned. Equal values give the plain piece only.
        if (owned < offered)
            AddTag(kind, owned, offered, 0);
        else
            AddOwned(kind, owned, 0, 1);
    };
    if (o.furniture < n.furniture) {
        // One furniture word covers the counter and three tables, so a raise is a single tag on
        // the counter, while without one all four are laid out here.
        AddTag(kBarCounter, o.furniture, n.furniture, 0);
    } else {
        for (int32_t kind : {kBarCounter, kIceBoxesTable, kBlendersTable, kCoolerTable})
            AddOwned(kind, o.furniture, 0, 1);
    }
    single(kWall, o.wall, n.wall);
    single(kCustomersFloor, o.floor_customers, n.floor_customers);
    single(kWaiterFloor, o.floor_waiter, n.floor_waiter);
    single(kBarBlender, o.bar_blender, n.bar_blender);
    // With 2 places owned and 3 offered, indexes 0 and 1 become plain pieces and index 2 a tag
    // from 0 to 1.
    for (int32_t i = 0; i < n.drink_places_amount; ++i) {
        if (i < o.drink_places_amount)
            AddOwned(kDrinkPlace, 1, i, 1);
        else
            AddTag(kDrinkPlace, 0, 1, i);
    }
    AddOwned(kTrashBin, 1, 0, 1);
    // Ice cream, soda and, further down, coconuts are shown as owned and never get a tag, whatever
    // the offered state holds.
    if (o.ice_cream_st > 0)
        AddOwned(kIceCreamBox, o.ice_cream_st, 0, 1);
    if (o.soda_st > 0)
        AddOwned(kSodaBox, o.soda_st, 0, 1);
    // An upgrade of the cooler is offered only to a player who already has one.
    if (o.water_st > 0)
        single(kCooler, o.water_st, n.water_st);
    const auto tree = [this](int32_t treeKind, int32_t fruitKind, int32_t owned, int32_t offered) {
        // With no fruit owned only the bare tree at level 0 stands here, even when fruit is on
        // offer. With 2 owned and 3 offered a single fruit tag replaces both tree and fruits.
        if (owned <= 0) {
            AddOwned(treeKind, 0, 0, 1);
        } else if (owned < offered) {
            AddTag(fruitKind, owned, offered, 0);
        } else {
            AddOwned(treeKind, owned, 0, 1);
            for (int32_t j = 0; j < owned; ++j)
                AddOwned(fruitKind, 1, j, owned);
        }
    };
    tree(kTree01, kFruit01, o.fruits_amount01, n.fruits_amount01);
    tree(kTree02, kFruit02, o.fruits_amount02, n.fruits_amount02);
    if (o.coconuts_amount > 0)
        AddOwned(kCoconutBox, o.coconuts_amount, 0, 1);
    if (o.blenders_amount > 0) {
        // The engine is offered only once the number of blenders has caught up with the offer.
        // With 1 blender of 2 the tag goes to the second blender, even if a better engine is on
        // offer too.
        if (o.blender < n.blender && o.blenders_amount == n.blenders_amount) {
            AddTag(kBlenderEngine, o.blender, n.blender, 0);
        } else {
            AddOwned(kBlenderEngine, o.blender, 0, 1);
            if (o.blenders_amount < n.blenders_amount)
                AddTag(kBlender, o.blenders_amount, n.blenders_amount, 0);
            else
                for (int32_t j = 0; j < o.blenders_amount; ++j)
                    AddOwned(kBlender, o.blender, j, o.blenders_amount);
        }
        // Owned places get the offered number as their extra, not the owned one. With 1 owned and
        // 2 offered, the first already stands where it belongs in a row of two, leaving room for
        // the tag.
        for (int32_t i = 0; i < n.juice_places_amount; ++i) {
            if (i < o.juice_places_amount)
                AddOwned(kJuicePlace, 1, i, n.juice_places_amount);
            else
                AddTag(kJuicePlace, 0, 1, i);
        }
    } else {
        AddOwned(kBlenderEngine, 0, 0, 1);
    }
    // Plates and pipe trays are kinds numbered in a row, so the loop index is added to the first
    // kind and the index of each piece stays 0.
    for (int32_t i = 0; i < o.drinks_amount; ++i)
        AddOwned(kDrinkPlate01 + i, 1, 0, 1);
    // Every tray is laid out: with 2 pipes owned the first two are at level 1 and the rest at
    // level 0.
    for (int32_t i = 0; i < kPipeTrays; ++i)
        AddOwned(kPipeTray01 + i, i < o.pipes_amount ? 1 : 0, 0, 1);
    // A further box and a better box are separate offers. With 2 boxes owned and 3 offered there
    // is a tag from 0 to 1 at index 2, and each owned box whose own level can rise gets a tag of
    // its own.
    if (o.ice_boxes_amount > 0) {
        if (o.ice_boxes_amount < n.ice_boxes_amount)
            AddTag(kIceBox, 0, 1, n.ice_boxes_amount - 1);
        for (int32_t k = 0; k < o.ice_boxes_amount; ++k) {
            if (o.ice_box[k] < n.ice_box[k])
                AddTag(kIceBox, o.ice_box[k], n.ice_box[k], k);
            else
                AddOwned(kIceBox, o.ice_box[k], k, o.ice_boxes_amount);
        }
    } else {
        AddOwned(kIceBox, 0, 0, 1);
    }
    if (o.tables < n.tables) {
        AddTag(kTable, o.tables, n.tables, 0);
    } else {
        for (int32_t line = 1; line <= kMaxTables; ++line)
            if (PreviousLevelHasLine(line))
                AddOwned(kTable, o.tables, line - 1, 1);
    }
    if (o.salute > 0)
        single(kSalute, o.salute, n.salute);
    // A capacity of 1 shows neither tray nor tag; the tray appears from 2 on.
    if (o.waiter_tray_capacity > 1)
        single(kWaiterTray, o.waiter_tray_capacity, n.waiter_tray_capacity);
    RefreshTags();
}

void TStoreObjectHolder::UpdateHover(OC50::TVec2 point) {
    // While the confirmation is open the hovered tag stays as it is, so moving the pointer to the
    // buttons cannot change what is bought.
    if (m_modal) {
        SetGameCursor(kCursorArrow);
        return;
    }
    TPriceTag* hit = nullptr;
    // The first tag in layout order that reports a hit wins. HitTest also switches the tag's look,
    // so the loop is needed even when the hovered tag turns out to be the same.
    for (const std::unique_ptr<TPriceTag>& tag : m_tags)
        if (tag->HitTest(point)) {
            hit = tag.get();
            break;
        }
    if (hit == m_hovered)
        return;
    m_hovered = hit;
    // Going to another tag drops the old panel at once, since Update counts the delay only while
    // there is no panel. Leaving for empty space lets it fade out instead.
    if (m_panel) {
        if (hit)
            m_panel.reset();
        else
            m_panel->Hide();
    }
    if (hit)
        m_hoverTimer = m_panelShowDelay;
    SetGameCursor(hit ? kCursorActive : kCursorArrow);
}

void TStoreObjectHolder::Update() {
    const float dt = TGlobals::GetInstance()->GetGameTimer().GetDelta();
    m_piasters = GetPiastersNumber();
    for (const std::unique_ptr<TPriceTag>& tag : m_tags)
        tag->Update(dt);
    const auto done = [](const std::unique_ptr<TPriceTag>& tag) { return tag->IsDone(); };
    // A deleted tag is never hovered; its panel may still fade out, as it reads the offer only
    // when shown.
    if (m_hovered && m_hovered->IsDone())
        m_hovered = nullptr;
    // Tags marked by RemoveTags are deleted only here, after the hovered pointer has let go of
    // them.
    m_tags.erase(std::remove_if(m_tags.begin(), m_tags.end(), done), m_tags.end());
    if (m_panel) {
        if (m_panel->IsClosed())
            m_panel.reset();
        else
            m_panel->Update();
    } else if (m_hovered) {
        // With a delay of 0.5 and steps of 0.25 the panel opens in the second step. The timer is
        // not set again until another tag is entered, so after a cancel the panel returns once the
        // old one has closed, if the pointer is still there.
        m_hoverTimer -= dt;
        if (m_hoverTimer <= 0.0f) {
            m_panel = std::make_unique<TPanelBuy>(m_hovered);
            m_panel->Show();
        }
    }
    UpdateTutorial();
}

void TStoreObjectHolder::OnMouseDown(OC50::TVec2 point) {
    // The tutorial gets the click first, and one it takes never reaches a tag.
    if (m_tutorial.Click())
        return;
    // Tested again at the click's own point, as the pointer may have moved since the last step. If
    // that finds a different tag, its panel does not exist yet and the click does nothing.
    UpdateHover(point);
    if (!m_hovered || !m_panel || !m_hovered->CanBuy())
        return;
    m_panel->ShowButtons();
    m_modal = true;
    if (m_hovered->GetType() == kDrinkPlace && m_hovered->GetIndex() == 1)
        m_tutorial.HideRunning("hint02");
}

void TStoreObjectHolder::AddMoney(int32_t amount) {
    // Added in 64 bits and held at the 32-bit limits. The tags are refreshed because the money can
    // change which of them can be bought.
    m_money = SaturateToInt32(int64_t(m_money) + amount);
    RefreshTags();
}

void TStoreObjectHolder::ButtonBuyClick() {
    // Only the open confirmation buys: a second click during the fade-out finds it closed.
    if (!m_panel || !m_modal)
        return;
    // Hide only begins the closing; Update deletes the panel once it reports that it is closed.
    m_panel->Hide();
    m_modal = false;
    // The tag is the one whose CanBuy was asked in OnMouseDown. The price is taken before Buy
    // raises the owned state, and the state is stored after it, so that the purchase is included.
    if (m_hovered) {
        // A negative price gives no money.
        m_money = SaturateToInt32(int64_t(m_money) - std::max(m_hovered->GetPrice(), 0));
        m_hovered->Buy();
        SetStoreState(m_owned, GetLevelNumber());
    }
    RefreshTags();
    // A purchase made while this hint is not running is remembered, and OnHintStart then ends the
    // hint as soon as it begins. Otherwise it would wait for a purchase already made.
    if (!m_tutorial.HideRunning("hint03"))
        m_boughtBeforeAsked = true;
}

void TStoreObjectHolder::ButtonCancelClick() {
    // While the hint lock is on, Cancel does nothing, so an open confirmation is left by buying.
    if (!m_panel || m_hintLock)
        return;
    m_panel->Hide();
    m_modal = false;
}

void TStoreObjectHolder::StoreHintButtonClick() { m_tutorial.Dismiss(); }

void TStoreObjectHolder::EndCollectionsHint() {
    // Opened before the hint's start delay ran out, the hint must not start once the player is
    // back: it would hold the tags and point at a door already visited.
    const bool ended = m_tutorial.EndRunning("hint_collections");
    // DropQueued stands first so that the "or" cannot skip it: the hint must leave the queue even
    // when a running one was ended.
    if (m_tutorial.DropQueued("hint_collections") || ended)
        ReleaseTutorial();
}

// Only marks the tags. A purchase comes here from inside one of them, so deleting it now would
// destroy an object whose method is still running.
void TStoreObjectHolder::RemoveTags(int32_t kind) {
    for (const std::unique_ptr<TPriceTag>& tag : m_tags)
        if (tag->GetType() == kind)
            tag->SetDone(true);
}

// A locked tag is never hit, so it cannot be hovered, show a panel or be bought.
void TStoreObjectHolder::LockTags() {
    for (const std::unique_ptr<TPriceTag>& tag : m_tags)
        tag->Lock();
}

void TStoreObjectHolder::UnlockTags() {
    for (const std::unique_ptr<TPriceTag>& tag : m_tags)
        tag->Unlock();
}

void TStoreObjectHolder::UnlockTag(int32_t kind, int32_t index) {
    // An index of -1 frees every tag of the kind.
    for (const std::unique_ptr<TPriceTag>& tag : m_tags)
        if (tag->GetType() == kind && (index == -1 || tag->GetIndex() == index))
            tag->Unlock();
}

void TStoreObjectHolder::RefreshTags() {
    for (const std::unique_ptr<TPriceTag>& tag : m_tags)
        tag->RefreshLook();
}

void TStoreObjectHolder::LoadTutorial() {
    if (AreTutorialsOff())
        return;
    BindGameGlobals(*this, LuaGlobals(), true);
    const int32_t level = GetLevelNumber();
    TDataElement parent = nullptr;
    THintNames names;
    // Level 4 teaches buying; level 5 points at the collections, but only while the first
    // collection has no grade yet. At other levels the element stays null and the list of names
    // empty.
    if (level == kTutorialStoreLevel) {
        parent = StoreElement("config/hints/store.xml");
        names = kStoreHints;
    } else if (level == kTutorialCollectionsLevel && GetCollectionItem(0) == 0) {
        parent = StoreElement("config/hints/collections.xml", "store");
        names = kStoreCollectionsHints;
        // The file's other group is the collections screen's own.
        if (parent)
            parent.Parent()->FirstChildElement("collections");
    }
    m_tutorial.Load(parent, "StoreHintButtonClick()", names);
}

void TStoreObjectHolder::UpdateTutorial() {
    const TTimedHintQueue::TStep step = m_tutorial.Update();
    if (step.event == TTimedHintQueue::kStarted)
        OnHintStart(step.name);
    else if (step.event == TTimedHintQueue::kDone)
        OnHintDone(step.name);
    // However the tutorial ended (switched off, its queue dropped, a file that gives its hints in
    // another order than their steps): nothing it held outlives it. A hint the file lacks still
    // passes in its place.
    if (m_tutorialHolds && m_tutorial.IsIdle())
        ReleaseTutorial();
}

void TStoreObjectHolder::ReleaseTutorial() {
    // Undoes everything a hint can hold, whichever one set it. Clearing m_tutorialHolds keeps
    // UpdateTutorial from doing this again at every step.
    m_hintLock = false;
    UnlockTags();
    m_tutorialHolds = false;
}

// The first hint locks everything, the second frees only the drink place at index 1, and the third
// waits for a purchase. UpdateTutorial calls this with the name of the hint that has just started.
void TStoreObjectHolder::OnHintStart(const TString& name) {
    if (name == TString("hint01") || name == TString("hint_collections")) {
        m_hintLock = true;
        LockTags();
        m_tutorialHolds = true;
    } else if (name == TString("hint02")) {
        UnlockTag(kDrinkPlace, 1);
    } else if (name == TString("hint03") && m_boughtBeforeAsked) {
        m_tutorial.HideRunning("hint03");
    }
}

// The hold is released in two parts: after "hint03" Start and Cancel work again, while the tags
// still locked wait for the end of "hint04".
void TStoreObjectHolder::OnHintDone(const TString& name) {
    if (name == TString("hint03"))
        m_hintLock = false;
    else if (name == TString("hint04"))
        UnlockTags();
}

/*
 * Runs the store's window. PostChildrenInit builds the money panel, the scenery and the object
 * holder, OnTimer steps them, and the destructor takes them down again. A mouse move is only
 * remembered and tested against the tags at the next timer step, while a click goes straight to
 * the holder. Most calls reach the holder through GetObjectHolder, which can give null, so its
 * callers check for that. The antiquary button does not open anything itself: it sets a flag that
 * a later timer step turns into a script.
 */
#include "game/screens/store/TStore.h"

#include "core/foundation/TVec2.h"
#include "core/windows/TWindowManager.h"
#include "core/windows/TWindowScript.h"
#include "game/core/runtime/TGlobals.h"
#include "game/core/sound/TMusicPlayer.h"
#include "game/core/player/TPlayerSettings.h"
#include "game/core/data/TResourceManager.h"
#include "game/core/data/collection_files.h"
#include "game/core/data/data_ranges.h"
#include "game/core/runtime/game_lua.h"
#include "game/core/data/game_utils.h"
#include "game/core/player/player_progress.h"
#include "game/screens/store/TStoreObjectHolder.h"
#include "game/screens/store/TStorePanel.h"
#include "game/screens/hints/TTimedHintQueue.h"
#include "game/screens/kit/screen_flow.h"
#include "game/world/scenery/TWorldEnvironment.h"

#include "game/core/data/data_element.h"

#include <algorithm>

using OC50::TString;

namespace {

// Compared as characters, as the keyboard hands them over.
constexpr int8_t kStoreReloadKey = 0x52;  // 'R'
constexpr int8_t kStoreMoneyKey = 0x31;   // '1'
constexpr const char* kStartLevelText = "SetCurrentGameMode(0); SwapToModal('scripts/game/game.lua');";
constexpr const char* kOpenCollectionsText = "DoModal('scripts/game/collections.lua');";

} // namespace

// The constructor binds and the destructor unbinds through this one table, so a function added
// here is covered on both sides.
TGameGlobals<TStore> TStore::LuaGlobals() {
    static constexpr TGameGlobal<TStore> kGlobals[] = {
        {"ButtonStartClick", &PushGameMember<&TStore::ButtonStartClick>,
         "leaves the store for the level, unless a store hint holds the player"},
        {"ButtonAntiquaryClick", &PushGameMember<&TStore::ButtonAntiquaryClick>,
         "opens the collections once the store's dialog script waits"},
    };
    return kGlobals;
}

TStore::TStore() {
    BindGameGlobals(*this, LuaGlobals());
    if (TMusicPlayer* music = TMusicPlayer::GetInstance())
        music->PlayShopMusic();
}

TStore::~TStore() {
    delete m_panel;
    m_panel = nullptr;
    delete m_environment;
    m_environment = nullptr;
    // Only the holder this store made: a newer store may have made its own since.
    if (GetObjectHolder())
        TStoreObjectHolder::Destroy();
    m_holder.Clear();
    // The configuration is read again only after the panel, the scenery and the holder are gone,
    // so none of them lives through the change.
    if (m_reloadOnClose)
        if (TResourceManager* resources = TResourceManager::GetInstance())
            resources->ReloadConfig();
    UnbindGameGlobals(*this, LuaGlobals());
}

const char* TStore::GetClassName() const { return "TStore"; }

void TStore::PostChildrenInit(OC50::TWindowStyle& style) {
    TWindow::PostChildrenInit(style);
    // Level 4 hides the button and level 5 keeps it.
    const bool antiquary = GetLevelNumber() >= kAntiquaryLevel;
    if (!antiquary)
        ShowChild(*this, "btn_antiquary", false);
    // Below the antiquary's level OnTimer never touches the glow, so hiding it here lasts for the
    // whole visit. From that level on this only sets the first look, and each step decides again.
    if (!antiquary || !CanBuyCollectionItem())
        if (OC50::TWindow* glow = FindChild("btn_antiquary_effects", -1))
            glow->SetVisible(false);
    m_panel = new TStorePanelHolder();
    m_environment = new TWorldEnvironment();
    TStoreObjectHolder* holder = TStoreObjectHolder::Create();
    // Remembering the holder lets GetObjectHolder and the destructor tell it from one that a newer
    // store made. It is set before BuildLayout, so the window already knows its holder while the
    // pieces are made.
    m_holder.Set(holder);
    holder->BuildLayout();
    ShowChild(*this, "tutorials_off", !holder->IsHintQueueEmpty());
}

TStoreObjectHolder* TStore::GetObjectHolder() const { return m_holder.IfRunning(TStoreObjectHolder::GetInstance()); }

void TStore::Draw() { DrawScreenSprites(); }

bool TStore::OnTimer() {
    TGlobals::GetInstance()->UpdateTimers();
    // The holder is the one this store made, unless something destroyed it since.
    TStoreObjectHolder* holder = GetObjectHolder();
    if (m_panel)
        m_panel->Update();
    if (m_environment)
        m_environment->Update();
    if (holder) {
        // The hover comes before the holder's own step, so a tag entered now has its panel delay
        // counted down in this same step.
        holder->UpdateHover(OC50::TVec2(float(m_lastMouse.x), float(m_lastMouse.y)));
        holder->Update();
    }
    OpenCollectionsWhenWaiting();
    // A missing holder counts as locked, which keeps Start disabled, in line with the test in
    // ButtonStartClick.
    const bool locked = !holder || holder->IsHintLocked();
    if (OC50::TWindow* start = FindChild("btn_start", -1))
        SetWindowEnabled(*start, !locked);
    // The switch is only ever hidden here. PostChildrenInit alone decides whether it shows at all,
    // so once gone it stays away for this visit.
    if (AreTutorialsOff() || !locked)
        ShowChild(*this, "tutorials_off", false);
    // Asked anew at each step, so the glow follows the piasters and the grades as they change.
    if (GetLevelNumber() >= kAntiquaryLevel)
        if (OC50::TWindow* glow = FindChild("btn_antiquary_effects", -1))
            glow->SetVisible(CanBuyCollectionItem());
    OC50::TWindowManager::InvalidateInstance();
    return true;
}

bool TStore::OnMouseMove(const OC50::TPoint& point) {
    m_lastMouse = point;
    return true;
}

bool TStore::OnMouseDown(const OC50::TPoint& point) {
    if (TStoreObjectHolder* holder = GetObjectHolder())
        holder->OnMouseDown(OC50::TVec2(float(point.x), float(point.y)));
    return true;
}

bool TStore::OnKeyDown(int8_t key, int) {
    TPlayerSettings* settings = TPlayerSettings::GetInstance();
    if (!settings || !settings->CheatsEnabled())
        return true;
    if (key == kStoreReloadKey) {
        // Set before the script runs, because the destructor is what reads it when the window
        // goes.
        m_reloadOnClose = true;
        RunScreenScript(GamePartSwapText(kGamePartStore));
    }
    if (key == kStoreMoneyKey)
        if (TStoreObjectHolder* holder = GetObjectHolder())
            holder->AddMoney(kCheatMoney);
    return true;
}

void TStore::ButtonStartClick() {
    // Repeats the test that OnTimer uses for the button, so a call of the Lua function that does
    // not come through the enabled button is held back too.
    TStoreObjectHolder* holder = GetObjectHolder();
    if (!holder || holder->IsHintLocked())
        return;
    RunScreenScript(kStartLevelText);
}

void TStore::ButtonAntiquaryClick() {
    if (TStoreObjectHolder* holder = TStoreObjectHolder::GetInstance())
        holder->EndCollectionsHint();
    // The button's command runs inside the dialog coroutine, where DoModal cannot be started
    // from native code: it waits for the collections to close. Handed over at the next step,
    // while the coroutine waits, it runs there as a queued command.
    m_openCollections = true;
}

void TStore::OpenCollectionsWhenWaiting() {
    OC50::TWindowManager* manager = OC50::TWindowManager::Instance();
    OC50::TWindowScript* script = manager ? manager->GetScript() : nullptr;
    // The flag survives this return, so a request made while the script is still busy is tried
    // again at the next step and not lost.
    if (!m_openCollections || !script || !script->IsYielded())
        return;
    // Cleared before the script runs, so several clicks made while waiting still open the
    // collections once.
    m_openCollections = false;
    RunScreenScript(kOpenCollectionsText);
}

// Looks for the first collection whose next grade is within reach and stops there. A collection at
// grade 1 is asked for its price at grade 2; if that is 300, then 300 piasters are enough and 299
// are not.
bool TStore::CanBuyCollectionItem() {
    TDataElement collections = CollectionsFileRoot();
    TDataElement costs = CollectionCostsRoot();
    // The screen's sprites of the file are the collections screen's own.
    if (collections)
        collections->FirstChildElement("graphics");
    const int32_t reached = GetMaxLevelNumber();
    const int32_t piasters = GetPiastersNumber();
    for (int32_t c = 0; c < kCollectionCount; ++c) {
        const int32_t unlock = AttributeInt(collections, CollectionUnlockKey(c).CStr());
        if (unlock > reached)
            continue;
        // A stored grade outside none..gold would ask for a price no file has.
        const int32_t stage = std::clamp(GetCollectionItem(c), 0, kCollectionGold);
        // For a collection already at gold the minimum gives gold again, so stage equals next and
        // the collection is skipped before a price is looked up.
        const int32_t next = std::min(stage + 1, kCollectionGold);
        if (stage >= next)
            continue;
        const int32_t price = RangedPrice(costs, CollectionCostKey(c, next).CStr(), kNotForSale);
        if (price >= 0 && price <= piasters)
            return true;
    }
    return false;
}

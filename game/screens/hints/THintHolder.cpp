/*
 * Runs a level's hint scripts one after another: the constructor queues them from the level's
 * file, and Update steps the current one until it is done. Clicks and object events go to the
 * running script alone. Stop is the way out when tutorials are off or the level is winding up: it
 * ends the running script, releases the level's locks and empties the queue. Separately, a limit
 * on how long the clock may stand still keeps a waiting hint from holding the level for ever.
 */
#include "game/screens/hints/THintHolder.h"

#include "core/foundation/TString.h"
#include "core/foundation/log.h"
#include "game/core/runtime/TGlobals.h"
#include "game/core/level/TLevelSession.h"
#include "game/core/data/TResourceManager.h"
#include "game/core/level/TTaskHolder.h"
#include "game/core/data/data_ranges.h"
#include "game/core/runtime/game_lua.h"
#include "game/core/sound/TSoundPlayer.h"
#include "game/core/player/player_progress.h"
#include "game/screens/hints/THintScript.h"
#include "game/screens/hints/TPanelHint.h"
#include "game/screens/hints/TTimedHintQueue.h"
#include "game/screens/hints/hint_names.h"
#include "game/world/characters/TCharacterHolder.h"
#include "game/world/items/TItemHolder.h"
#include "game/world/stations/TStationHolder.h"

#include "game/core/data/data_element.h"


namespace {

// The hints of the shipped levels' files. A level's scripts act on their conditions, not their
// names: a level no table knows takes the first of every name, and a script its file lacks has
// nothing to play (named as the file is read).
constexpr THintName kLevel01Hints[] = {{"hint_tree"}, {"hint_coin"}};
constexpr THintName kLevel02Hints[] = {{"hint_monkey"}};

// Known hints the file lacks come back with a null element and are dropped here, so no script is
// built from them.
std::vector<TDataElement> GivenHints(TDataElement root, THintNames names) {
    std::vector<TDataElement> given;
    for (const TKnownHint& hint : ReadKnownHints(root, names))
        if (hint.element)
            given.push_back(hint.element);
    return given;
}

std::vector<TDataElement> LevelHints(int32_t level, TDataElement root) {
    switch (level) {
    case 1: return GivenHints(root, kLevel01Hints);
    case 2: return GivenHints(root, kLevel02Hints);
    default: return ReadEveryHint(root);
    }
}

} // namespace

TGameGlobals<THintHolder> THintHolder::LuaGlobals() {
    static constexpr TGameGlobal<THintHolder> kGlobals[] = {
        {"ButtonClick", &PushGameMember<&THintHolder::ButtonClick>,
         "dismisses the level's hint bubble when it shows a button; false when none does"},
    };
    return kGlobals;
}

THintHolder::THintHolder() {
    BindGameGlobals(*this, LuaGlobals());
    Load();
}

// The scripts are destroyed while the holder is still whole and bound; Finish is not called here,
// unlike in Stop.
THintHolder::~THintHolder() {
    m_queue.clear();
    m_current.reset();
    UnbindGameGlobals(*this, LuaGlobals());
}

void THintHolder::Load() {
    if (AreTutorialsOff())
        return;
    const OC50::TString path = OC50::TString::Format("config/hints/level%02d.xml", GetLevelNumber());
    TDataElement root = TResourceManager::FindConfigRoot(path);
    for (TDataElement script : LevelHints(GetLevelNumber(), root))
        m_queue.push_back(std::make_unique<THintScript>(script));
}

void THintHolder::Update() {
    // Winding up counts while there is a script left to stop, so Stop is not repeated on each
    // later frame; with tutorials off it runs at every update.
    if (AreTutorialsOff() || (IsLevelWindingUp() && (m_current || !m_queue.empty()))) {
        Stop();
        return;
    }
    BoundClockHold();
    if (m_current) {
        m_current->Update();
        if (m_current && m_current->IsDone())
            m_current.reset();
    }
    // A finished script's successor is taken in the same update, but gets its first Update in the
    // next one.
    if (!m_current && !m_queue.empty()) {
        m_current = std::move(m_queue.front());
        m_queue.pop_front();
    }
}

// Needs the time used up and no customers or monkeys left; a missing character holder counts as
// none left, a missing task holder as not winding up.
bool THintHolder::IsLevelWindingUp() {
    TLevelSession* session = TLevelSession::GetInstance();
    TTaskHolder* tasks = session ? session->GetTaskHolder() : nullptr;
    TCharacterHolder* characters = session ? session->GetCharacterHolder() : nullptr;
    return tasks && tasks->GetTimeLeftFraction() <= 0.0f &&
           (!characters || (characters->GetCustomerCount() == 0 && characters->GetMonkeyCount() == 0));
}

void THintHolder::BoundClockHold() {
    TLevelSession* session = TLevelSession::GetInstance();
    TTaskHolder* tasks = session ? session->GetTaskHolder() : nullptr;
    if (!tasks || !tasks->IsClockStopped()) {
        // A running clock resets the tally, so separate short holds do not add up.
        m_clockHeld = 0.0;
        return;
    }
    m_clockHeld += TGlobals::GetInstance()->GetGameTimer().GetDelta();
    if (m_clockHeld <= kMaxClockHoldSeconds)
        return;
    WriteWarningOnce(OC50::TString::Format(
        "Warning: config/hints/level%02d.xml: a hint held the level's clock %g s; the clock runs again",
        GetLevelNumber(), kMaxClockHoldSeconds));
    tasks->ResumeClock();
    m_clockHeld = 0.0;
}

void THintHolder::Stop() {
    if (m_current) {
        // Off the holder first: an event its finish actions set off finds no script.
        std::unique_ptr<THintScript> current = std::move(m_current);
        current->Finish();
    }
    // The unlocking follows Finish, so locks set by the script's finish actions are released as
    // well.
    if (TLevelSession* session = TLevelSession::GetInstance()) {
        if (TStationHolder* stations = session->GetStationHolder())
            stations->UnlockAll();
        if (TItemHolder* items = session->GetItemHolder())
            items->UnlockAll();
        if (TCharacterHolder* characters = session->GetCharacterHolder()) {
            characters->UnlockCustomers();
            characters->UnlockMonkeys();
        }
        if (TTaskHolder* tasks = session->GetTaskHolder())
            tasks->ResumeClock();
    }
    m_queue.clear();
}

bool THintHolder::ButtonClick() {
    TPanelHint* panel = m_current ? m_current->GetPanel() : nullptr;
    if (!panel || !panel->IsShown() || !panel->HasButton())
        return false;
    panel->Dismiss();
    return true;
}

bool THintHolder::OnLevelClick() {
    // Read before the click, as dismissing the bubble may change the answer. The result is true
    // when a bubble was dismissed and the script asked for no action.
    const bool asks = m_current && m_current->AsksAction();
    return ButtonClick() && !asks;
}

void THintHolder::OnLockedClick() {
    if (TPanelHint* panel = m_current ? m_current->GetPanel() : nullptr)
        panel->Pulse();
    // The sound plays with or without a bubble to pulse.
    PlayGameSound("audio/sfx/mg_wrong_click.ogg");
}

void THintHolder::OnObjectEvent(int32_t sourceKind, const void* record) {
    // Queued scripts miss events that arrive before their turn.
    if (m_current)
        m_current->OnObjectEvent(sourceKind, record);
}

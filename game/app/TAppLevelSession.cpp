#include "game/app/TAppLevelSession.h"

#include "core/foundation/log.h"
#include "core/shell/TPrefsDB.h"
#include "game/core/runtime/TGlobals.h"
#include "game/core/player/TPlayerSettings.h"
#include "game/core/sound/TSoundPlayer.h"
#include "game/core/level/TTaskHolder.h"
#include "game/core/data/data_ranges.h"
#include "game/core/data/game_tables.h"
#include "game/core/data/level_file.h"
#include "game/core/player/player_progress.h"
#include "game/core/data/store_config.h"
#include "game/effects/fx/TEffectHolder.h"
#include "game/effects/fx/fx_utils.h"
#include "game/screens/hints/THintHolder.h"
#include "game/screens/trophies/TTrophyHolder.h"
#include "game/world/characters/TCharacterHolder.h"
#include "game/world/items/TItemHolder.h"
#include "game/world/characters/TMonkey.h"
#include "game/world/items/TOrdersHolder.h"
#include "game/world/path/TPathGraph.h"
#include "game/world/stations/TStationHolder.h"
#include "game/world/characters/TWaiter.h"
#include "game/world/scenery/TWorldEnvironment.h"

#include <string>
#include <utility>

namespace {

constexpr int32_t kTrophyCountForKeys = 29;

// Where a hover test points while it must highlight nothing.
const OC50::TVec2 kFarPoint(-1000.0f, -1000.0f);

// Per counter: the three thresholds the developer keys step through.
constexpr int32_t kCounterSteps[TAppLevelSession::kTrophyCounterCount][3] = {
    {100, 500, 1000},    // drink
    {100, 500, 1000},    // juice
    {250, 1500, 3000},   // customer
    {250, 1500, 3000},   // monkey
    {50, 100, 150},      // salute
    {1000, 10000, 100000}, // tips
};

// The file's top element and what stands right in it (a name it holds that no reader asked is
// told by the element itself).
bool IsTopOrInTop(TDataElement element) { return !element.Parent() || !element.Parent().Parent(); }

} // namespace

TLevelSession* TAppLevelSession::Make() { return new TAppLevelSession(); }

TAppLevelSession* TAppLevelSession::Get() { return dynamic_cast<TAppLevelSession*>(TLevelSession::GetInstance()); }

TAppLevelSession::TAppLevelSession() {
    // The level's reading holds every file its readers first ask while it lives (a screen opened
    // over it holds its own): what the level's element holds besides (a misspelt attribute or
    // element) is named once the level is built. The configuration files are read by parts (the
    // variant of the bar's upgrades, a guest's type when it comes, an effect when it is shown):
    // what they hold besides is named at the level's result, when every part the level reads has
    // been read. A level left before its result (the store's view of the bar) names nothing.
    m_reading = std::make_unique<OC50::TDataReading>(nullptr, false);
    LoadCosts();
    // The walk-path graph of the current world first: the waiter stands on it when she is made.
    m_pathGraph = new TPathGraph();
    m_pathGraph->Load(OC50::TString::Format("config/world%02d/path.xml", GetCurrentWorld()));
    LoadStoreState();
    // The holders in their order: the world environment, the station, character, item and
    // orders holders (world layer) come before the task holder; the effect holder (effects
    // layer) and the hint and trophy holders (screens layer) after it.
    m_worldEnvironment = new TWorldEnvironment();
    Own(m_worldEnvironment);
    m_stationHolder = new TStationHolder();
    Own(m_stationHolder);
    m_characterHolder = new TCharacterHolder();
    Own(m_characterHolder);
    m_itemHolder = new TItemHolder();
    Own(m_itemHolder);
    m_ordersHolder = new TOrdersHolder();
    Own(m_ordersHolder);
    m_taskHolder = new TTaskHolder();
    Own(m_taskHolder);
    m_effectHolder = new TEffectHolder();
    Own(m_effectHolder);
    m_hints = new THintHolder();
    m_hintHolder = m_hints;
    OnEnd([this] {
        THintHolder* hints = m_hints;
        m_hints = nullptr;
        if (m_hintHolder == hints)
            m_hintHolder = nullptr;
        delete hints;
    });
    // The trophy holder gives back the level's pause it holds, through this session.
    m_trophyHolder = new TTrophyHolder();
    Own(m_trophyHolder);
    // The path graph goes last: the holders' characters stand on it until they go.
    Own(m_pathGraph);
    SetInputBlocked(false);
    NameMarksOutOfReach();
    const TDataElement level = FindLevelElement(GetLevelNumber());
    m_reading->Sweep(level);
    // The file's "levels" itself, its other levels unread: what it holds besides the levels the
    // game has (a level's misspelt number) is named as any level is played.
    if (level)
        m_reading->Sweep(level.Parent(), &IsTopOrInTop);
    // The station files read so far declared every grade and index they may hold: a misspelt
    // one is named now, whether or not the level reaches it.
    NameUnknownChildrenOfRoots(*m_reading, &IsStationFile);
}

void TAppLevelSession::NameUnknownNamesOfTheLevel() {
    if (m_reading)
        m_reading->Sweep();
    m_reading.reset();
}

void TAppLevelSession::NameMarksOutOfReach() {
    TDataElement level = FindLevelElement(GetLevelNumber());
    if (!level || !m_characterHolder || !m_taskHolder)
        return;
    const int64_t most = m_characterHolder->GetMostTheyPay(GetStoreState().salute > 0);
    std::string over;
    const std::pair<const char*, int32_t> marks[] = {{"goal", m_taskHolder->GetGoal()},
                                                     {"expert", m_taskHolder->GetExpert()}};
    for (const auto& [name, value] : marks)
        if (value > most)
            over += std::string(over.empty() ? "" : " and ") + "\"" + name + "\" is " + std::to_string(value);
    if (!over.empty())
        WarnDataElement(level,
                        OC50::TString::Format("%s, above the %lld the level's guests and monkeys can pay at most; "
                                              "not reachable",
                                              over.c_str(), static_cast<long long>(most)));
}

TAppLevelSession::~TAppLevelSession() { EndOwned(); }

void TAppLevelSession::Update() {
    // The world environment's and the effect holder's steps come first. Then characters,
    // items and stations, in that order, each hover-tested with the pointer (the far-away
    // point while the level has ended or input is blocked, and after a hovered one) and
    // stepped.
    bool hovered = m_levelEnded || m_inputBlocked;
    const OC50::TVec2 pointer(static_cast<float>(m_mousePosition.x), static_cast<float>(m_mousePosition.y));
    if (m_worldEnvironment)
        m_worldEnvironment->Update();
    // Past the grace even the time-up banner does not wait.
    if (m_graceEnded && m_effectHolder)
        m_effectHolder->EndAll();
    if (m_effectHolder)
        m_effectHolder->Update();
    if (m_characterHolder) {
        // Characters are never hovered: they are reached through their tables.
        hovered = m_characterHolder->UpdateHover() || hovered;
        m_characterHolder->Update();
    }
    if (m_itemHolder) {
        hovered = m_itemHolder->UpdateHover(hovered ? kFarPoint : pointer) || hovered;
        m_itemHolder->Update();
    }
    if (m_stationHolder) {
        hovered = m_stationHolder->UpdateHover(hovered ? kFarPoint : pointer) || hovered;
        m_stationHolder->Update();
    }
    // The hand cursor while a station or a character is hovered; items do not change it.
    SetGameCursor(m_stationHolder && m_stationHolder->GetHoveredStation() ? 1 : 0);
    // The hint holder's and the trophy holder's steps.
    if (m_hints)
        m_hints->Update();
    if (TTrophyHolder* trophies = GetTrophies())
        trophies->Update();
    if (m_levelEnded)
        return;
    m_taskHolder->Update();
    // Asked for every frame they hold: the effect holder starts each banner once a level, the
    // expert's once the goal's is over.
    if (m_effectHolder && m_taskHolder->IsGoalReached())
        m_effectHolder->AddGoalCompletedFx();
    if (m_effectHolder && m_taskHolder->IsExpertReached())
        m_effectHolder->AddExpertCompletedFx();
    m_playTime += TGlobals::GetInstance()->GetGameTimer().GetDelta();
    // Every frame from then on: what the last frame's end set off (a guest's last sparkle) goes too.
    if (m_playTime > double(m_taskHolder->GetLevelTime()) + kLevelEndGraceSeconds && !IsLevelOver())
        EndWhatHoldsTheLevel();
    if (IsLevelOver()) {
        m_levelEnded = true;
        const int32_t result = GetResult();
        RecordLevelResult(result);
        SetLevelScore(m_taskHolder->GetEarned());
        if (result == 0) {
            if (m_effectHolder)
                m_effectHolder->AddTimeIsUpFx();
            PlayGameSound("audio/sfx/time_is_up.ogg");
        }
        CommitProgress();
        NameUnknownNamesOfTheLevel();
    }
    // Once the time is up and no customer or monkey is left, the trophy holder checks the
    // world, expert and task trophies, every frame, the one that recorded the result included.
    TTrophyHolder* trophies = GetTrophies();
    const bool timeUp = !m_taskHolder || m_taskHolder->GetTimeLeftFraction() <= 0.0f;
    const bool empty = !m_characterHolder ||
                       (m_characterHolder->GetCustomerCount() == 0 && m_characterHolder->GetMonkeyCount() == 0);
    if (trophies && timeUp && empty) {
        trophies->CheckWorldTrophies();
        trophies->CheckExpertTrophies();
        trophies->CheckTaskTrophies();
    }
}

void TAppLevelSession::EndWhatHoldsTheLevel() {
    if (!m_graceEnded)
        WriteWhatHoldsTheLevel();
    m_graceEnded = true;
    m_taskHolder->EndTime();
    if (m_characterHolder)
        m_characterHolder->DismissAll();
    if (m_itemHolder)
        m_itemHolder->RemoveAll();
    if (m_effectHolder)
        m_effectHolder->EndAll();
    if (m_hints)
        m_hints->Stop();
}

void TAppLevelSession::WriteWhatHoldsTheLevel() const {
    std::string held;
    auto add = [&held](const char* what) { held += (held.empty() ? "" : ", ") + std::string(what); };
    if (m_taskHolder->GetTimeLeftFraction() > 0.0f)
        add("its clock");
    // A walk that still goes on names the path it goes on: the waiter keeps the guests she walks
    // to waiting, a monkey holds its level while it walks in or out.
    const TPathGraph* path = GetPathGraph();
    const std::string pathFile = path ? path->GetFile().CStr() : "the path";
    TWaiter* waiter = m_characterHolder ? m_characterHolder->GetWaiter() : nullptr;
    if (m_characterHolder && m_characterHolder->GetCustomerCount() > 0) {
        add("guests of config/c_customers.xml");
        if (waiter && waiter->GetTarget() && !waiter->GetRoute().empty())
            add(("the waiter's walk on " + pathFile).c_str());
    }
    if (m_characterHolder && m_characterHolder->GetMonkeyCount() > 0) {
        bool walking = false;
        for (int32_t slot = 0; slot < TCharacterHolder::kMonkeySlotCount; ++slot)
            if (TMonkey* monkey = m_characterHolder->GetMonkey(slot))
                walking = walking || !monkey->GetRoute().empty();
        add(walking ? ("a monkey's walk on " + pathFile).c_str() : "monkeys of config/c_monkey.xml");
    }
    if (m_itemHolder && !m_itemHolder->IsEmpty())
        add("items");
    if (m_effectHolder && !m_effectHolder->IsIdle())
        add("effects of config/fx_params.xml");
    if (IsHintShown())
        add(OC50::TString::Format("a hint of config/hints/level%02d.xml", GetLevelNumber()).CStr());
    if (held.empty())
        add("trophy panels");
    OC50::WriteLog(OC50::TString::Format("Warning: level %d still runs %g s past its time of %g s (%s); it ends now",
                                         GetLevelNumber(), kLevelEndGraceSeconds, double(m_taskHolder->GetLevelTime()),
                                         held.c_str()));
}

TTrophyHolder* TAppLevelSession::GetTrophies() const { return dynamic_cast<TTrophyHolder*>(m_trophyHolder); }

bool TAppLevelSession::IsLevelOver() const {
    // Without the task holder there is no clock to wait for.
    if (m_taskHolder && m_taskHolder->GetTimeLeftFraction() > 0.0f)
        return false;
    // Then, in order: no customer, no monkey, no item, the effect holder idle, no hint panel,
    // no trophy panel pending or shown.
    if (m_characterHolder && (m_characterHolder->GetCustomerCount() > 0 || m_characterHolder->GetMonkeyCount() > 0))
        return false;
    if (m_itemHolder && !m_itemHolder->IsEmpty())
        return false;
    if (m_effectHolder && !m_effectHolder->IsIdle())
        return false;
    if (IsHintShown())
        return false;
    const TTrophyHolder* trophies = GetTrophies();
    return !trophies || !trophies->IsPanelShown();
}

int32_t TAppLevelSession::GetResult() const {
    if (!m_taskHolder)
        return 0;
    if (m_taskHolder->IsExpertReached())
        return 2;
    return m_taskHolder->IsGoalReached() ? 1 : 0;
}

bool TAppLevelSession::AreAllTasksDone() const { return m_taskHolder && m_taskHolder->AreAllTasksDone(); }

bool TAppLevelSession::IsHintShown() const { return m_hints && m_hints->HasActiveHint(); }

bool TAppLevelSession::IsHintQueueEmpty() const { return !m_hints || m_hints->IsQueueEmpty(); }

void TAppLevelSession::OnMouseDown(const OC50::TPoint& point) {
    if (m_inputBlocked || m_levelEnded)
        return;
    // Offered to the hint holder first (a shown panel with a button is dismissed, and the click
    // goes on only where the bubble asks for an action in the level), then the characters, the
    // items and the stations, until one takes it; one that a station's lock turned away goes
    // back to the hint holder.
    const OC50::TVec2 at(static_cast<float>(point.x), static_cast<float>(point.y));
    if (m_hints && m_hints->OnLevelClick())
        return;
    // Characters never take a click: it goes on to the tables.
    if (m_characterHolder && m_characterHolder->OnClick())
        return;
    if (m_itemHolder && m_itemHolder->OnClick(at))
        return;
    if (!m_stationHolder || m_stationHolder->OnClick(at))
        return;
    // A station the tutorial locked turns the click away where the player can see and hear it.
    if (m_hints && m_stationHolder->IsLockedAt(at))
        m_hints->OnLockedClick();
}

void TAppLevelSession::SetPaused(bool pause) {
    TLevelSession::SetPaused(pause);
    // Then the character, item and station holders.
    if (m_characterHolder)
        m_characterHolder->SetPaused(pause);
    if (m_itemHolder)
        m_itemHolder->SetPaused(pause);
    if (m_stationHolder)
        m_stationHolder->SetPaused(pause);
}

void TAppLevelSession::OnTaskCompleted(const TLevelTask& task) {
    // The task's effect at the screen's centre comes first.
    if (m_effectHolder)
        m_effectHolder->AddTaskCompletedFx(OC50::TVec2(512.0f, 384.0f), task);
    TLevelSession::OnTaskCompleted(task);
}

void TAppLevelSession::RestartTimer() {
    if (m_taskHolder)
        m_taskHolder->RestartTimer();
}

void TAppLevelSession::EndTime() {
    if (m_taskHolder)
        m_taskHolder->EndTime();
    if (m_characterHolder)
        m_characterHolder->DismissAll();
    if (m_hints)
        m_hints->Stop();
}

void TAppLevelSession::ReachGoal() {
    if (m_taskHolder)
        m_taskHolder->ReachGoal();
}

void TAppLevelSession::ReachExpert() {
    if (m_taskHolder)
        m_taskHolder->ReachExpert();
}

void TAppLevelSession::FillBonus() {
    if (m_taskHolder)
        m_taskHolder->AddBonus(m_taskHolder->GetMaxBonus());
}

void TAppLevelSession::CompleteNextTask() {
    if (m_taskHolder)
        m_taskHolder->CompleteNextTask();
}

void TAppLevelSession::ChangeCustomersMood(int32_t n) {
    if (m_characterHolder)
        m_characterHolder->ChangeCustomersMood(n);
}

int32_t TAppLevelSession::NextDebugTrophy(int32_t index) {
    return index >= 0 && index < kTrophyCountForKeys - 1 ? index + 1 : 0;
}

int32_t TAppLevelSession::PreviousDebugTrophy(int32_t index) {
    return index > 0 && index < kTrophyCountForKeys ? index - 1 : kTrophyCountForKeys - 1;
}

void TAppLevelSession::ShowNextTrophy() {
    // The trophy holder queues the trophy; without it the key does nothing.
    TTrophyHolder* trophies = GetTrophies();
    if (!trophies)
        return;
    m_debugTrophyIndex = NextDebugTrophy(m_debugTrophyIndex);
    trophies->QueueTrophy(m_debugTrophyIndex);
}

void TAppLevelSession::ShowPreviousTrophy() {
    TTrophyHolder* trophies = GetTrophies();
    if (!trophies)
        return;
    m_debugTrophyIndex = PreviousDebugTrophy(m_debugTrophyIndex);
    trophies->QueueTrophy(m_debugTrophyIndex);
}

int32_t TAppLevelSession::NextTrophyCounterStep(ETrophyCounter counter, int32_t value) {
    if (counter < 0 || counter >= kTrophyCounterCount)
        return value;
    const int32_t* steps = kCounterSteps[counter];
    if (value < steps[0] || value >= steps[2])
        return steps[0];
    return value < steps[1] ? steps[1] : steps[2];
}

void TAppLevelSession::StepTrophyCounter(ETrophyCounter counter) {
    // The counter moves to its next step and the effect holder shows the developer text for
    // 3 s; without the trophy holder the key does nothing.
    struct TCounterKey {
        int32_t (*get)();
        void (*set)(int32_t);
        const char* text;
    };
    static const TCounterKey kCounterKeys[kTrophyCounterCount] = {
        {&TTrophyHolder::GetDrinkCounter, &TTrophyHolder::SetDrinkCounter, "Drink trophie counter set to %d"},
        {&TTrophyHolder::GetJuiceCounter, &TTrophyHolder::SetJuiceCounter, "Juice trophie counter set to %d"},
        {&TTrophyHolder::GetCustomerCounter, &TTrophyHolder::SetCustomerCounter,
         "Customer trophie counter set to %d"},
        {&TTrophyHolder::GetMonkeyCounter, &TTrophyHolder::SetMonkeyCounter, "Monkey trophie counter set to %d"},
        {&TTrophyHolder::GetSaluteCounter, &TTrophyHolder::SetSaluteCounter, "Salute trophie counter set to %d"},
        {&TTrophyHolder::GetTipsCounter, &TTrophyHolder::SetTipsCounter, "Tips trophie counter set to %d"},
    };
    if (!GetTrophies() || counter < 0 || counter >= kTrophyCounterCount)
        return;
    const TCounterKey& key = kCounterKeys[counter];
    const int32_t value = NextTrophyCounterStep(counter, key.get());
    key.set(value);
    if (m_effectHolder)
        m_effectHolder->AddDebugText(OC50::TString::Format(key.text, value), 3.0f);
}

void TAppLevelSession::CommitProgress() {
    if (TPlayerSettings* settings = TPlayerSettings::GetInstance())
        if (OC50::TPrefsDB* prefs = settings->GetPrefsDB())
            prefs->Commit();
}

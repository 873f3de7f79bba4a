/*
 * Keeps the score of one level while it is played. Load takes the level's limits, clock and tasks
 * from its element; money and progress reported later only change numbers, and Update compares
 * them with the targets on the next frame. A finished task, whether Update or CompleteNextTask
 * found it, goes through OnTaskDone, which pays it and stores it as done. The pending flags let
 * each of the three sounds play once per Load.
 */
#include "game/core/level/TTaskHolder.h"

#include "core/foundation/TString.h"
#include "core/foundation/log.h"
#include "game/core/runtime/TGlobals.h"
#include "game/core/level/TLevelSession.h"
#include "game/core/sound/TSoundPlayer.h"
#include "game/core/data/data_ranges.h"
#include "game/core/data/game_tables.h"
#include "game/core/data/game_utils.h"
#include "game/core/data/level_file.h"
#include "game/core/player/player_progress.h"
#include "game/core/data/store_config.h"

#include "game/core/data/data_element.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

using OC50::TString;

namespace {

// Task kinds by the rule their reported values follow.
constexpr int32_t kComboMenuTask = 0;
// The combo kinds are the closed range 0 to 2, so UpdateTask tests its two ends; kind 1 lies
// between them.
constexpr int32_t kComboMoneyTask = 2;
constexpr int32_t kLevelScoreTask = 5;
constexpr int32_t kMaxTasks = 3;
constexpr double kTickTime = 5.0;
// Money a level asks for, and its bonus cap.
constexpr int32_t kMaxScore = 100000000;
constexpr int32_t kMaxBonus = 100000;


bool IsTaskKind(int32_t kind) { return kind >= 0 && kind < kTaskKindCount; }

} // namespace

TTaskHolder::TTaskHolder() { Load(); }

TTaskHolder::~TTaskHolder() = default;

void TTaskHolder::Load() {
    m_tasks.clear();
    m_earned = m_bonus = m_piasters = 0;
    m_clockStopped = m_paused = false;
    m_tickPending = m_expertPending = m_goalPending = true;

    const int level = GetLevelNumber();
    TDataElement element = FindLevelElement(level);
    m_hasLevel = element != nullptr;
    m_goal = RangedInt(element, "goal", 0, kMaxScore, 0);
    m_expert = RangedInt(element, "expert", 0, kMaxScore, 0);
    m_maxBonus = RangedInt(element, "max_bonus", 0, kMaxBonus, 0);
    // Without them the level would be won (or mastered) the moment it starts.
    for (const char* mark : {"goal", "expert"})
        if (element && !element->Has(mark))
            WriteWarningOnce(TString::Format("Warning: %s has no \"%s\"; 0 is used and reached at once",
                                             DescribeElement(element), mark));
    const TString timeText = element.QuotedText("level_time");
    m_levelTime = 0.0;
    if (!ParseDataNumber(element, "level_time", &m_levelTime))
        m_levelTime = 0.0;
    // Without time the level's clock could never run out (the fraction would be 0/0): such a
    // level's time is up from the start.
    if (!(m_levelTime > 0.0)) {
        // The negated comparison above also catches NaN, which a test for 0 or below would let
        // through.
        if (m_hasLevel && !element->Has("level_time"))
            WriteWarningOnce(
                TString::Format("Warning: %s has no \"level_time\"; the level has no time, it is up", DescribeElement(element)));
        else if (m_hasLevel)
            WriteWarningOnce(TString::Format("Warning: %s \"level_time\" is \"%s\"; the level has no time, it is up",
                                             DescribeElement(element), timeText));
        m_levelTime = 0.0;
    } else if (m_levelTime > kLevelSeconds.high) {
        m_levelTime = RangedNumber(element, "level_time", kLevelSeconds, kLevelSeconds.high);
    }
    m_timeLeft = m_levelTime;
    // Pairs with SetLevelTasks(-1) in Update: a level finished in an earlier play does not store
    // the mark again.
    m_allTasksDone = m_hasLevel && GetLevelTasks(-1);

    TDataElement tasks = FirstOfName(element, "tasks");
    if (element && !tasks)
        WriteWarningOnce(TString::Format("Warning: %s has no \"tasks\"; the level has none", DescribeElement(element)));
    // Only accepted tasks count, in the order of the file: after the third, further attributes are
    // not read.
    for (TDataAttribute a = tasks ? tasks->FirstAttribute() : nullptr;
         a && int32_t(m_tasks.size()) < kMaxTasks; a = a->Next()) {
        const int32_t kind = GetTaskKindByName(a->Name());
        // A name of no task kind (a misspelt "customers_catred") is named and does not count
        // against the three.
        if (!IsTaskKind(kind)) {
            WarnUnknownAttribute(tasks, a->Name());
            continue;
        }
        // A repeated kind keeps its first target.
        if (m_tasks.count(kind) != 0)
            continue;
        const bool done = GetLevelTask(kind);
        // A target of 0 or below is met at once; one of no number is named.
        m_tasks.emplace(kind, TLevelTask(kind, RangedInt(tasks, a->Name(), INT32_MIN, INT32_MAX, 0), 0, done));
        // A task done in an earlier play counts in the level's piasters but is not paid to the
        // player again.
        if (done)
            m_piasters = SaturateToInt32(int64_t(m_piasters) + GetTaskCost(kind));
    }
}

// A pause holds the clock and the task checks, but not the sounds below. A stopped clock holds the
// countdown alone, so tasks can still finish.
void TTaskHolder::Update() {
    const double dt = TGlobals::GetInstance()->GetGameTimer().GetDelta();
    // An empty level has nothing to count and records nothing.
    if (!m_hasLevel)
        return;
    if (!m_paused) {
        if (!m_clockStopped)
            m_timeLeft -= dt;
        // Starts true, so a level without tasks counts as all done at its first unpaused update.
        bool all = true;
        for (auto& [kind, task] : m_tasks) {
            if (!task.done && task.current >= task.target) {
                // Marked before the call, so the session receives the task as done.
                task.done = true;
                OnTaskDone(task);
            }
            all = all && task.done;
        }
        if (!m_allTasksDone && all) {
            m_allTasksDone = true;
            SetLevelTasks(-1);
        }
    }
    if (m_tickPending && !IsGoalReached() && m_timeLeft < kTickTime) {
        PlayGameSound("audio/sfx/time_tick.ogg");
        m_tickPending = false;
    }
    // Tested apart from the goal: money that passes both in one frame plays both sounds.
    if (m_expertPending && IsExpertReached()) {
        PlayGameSound("audio/sfx/complete_expert.ogg");
        m_expertPending = false;
    }
    if (m_goalPending && IsGoalReached()) {
        PlayGameSound("audio/sfx/complete_goal.ogg");
        m_goalPending = false;
    }
}

void TTaskHolder::OnTaskDone(const TLevelTask& task) {
    PlayGameSound("audio/sfx/complete_task.ogg");
    const int32_t cost = GetTaskCost(task.kind);
    m_piasters = SaturateToInt32(int64_t(m_piasters) + cost);
    // The player's total grows beside the level's own count: with 10 in the level, 100 in total
    // and a cost of 20, they become 30 and 120.
    SetPiastersNumber(SaturateToInt32(int64_t(GetPiastersNumber()) + cost));
    SetLevelTask(task.kind);
    if (TLevelSession* session = TLevelSession::GetInstance())
        session->OnTaskCompleted(task);
}

void TTaskHolder::AddMoney(int32_t amount) {
    m_earned = SaturateToInt32(int64_t(m_earned) + amount);
    // Hands over the new total, not the amount, because this kind's value is replaced: 150 earned
    // plus 50 reports 200.
    UpdateTask(kLevelScoreTask, m_earned);
}

// Changes the value only; the task is settled by the next unpaused Update. With 3 reached and 2
// reported, a combo kind stays at 3, a counted kind goes to 5 and the score kind becomes 2.
void TTaskHolder::UpdateTask(int32_t kind, int32_t value) {
    const auto found = m_tasks.find(kind);
    if (found == m_tasks.end())
        return;
    int32_t& current = found->second.current;
    if (kind >= kComboMenuTask && kind <= kComboMoneyTask)
        current = std::max(current, value);
    else if (kind == kLevelScoreTask)
        current = value;
    else
        current = SaturateToInt32(int64_t(current) + value);
}

void TTaskHolder::AddBonus(int32_t amount) {
    // The inner max keeps the upper bound from falling below 0, which std::clamp requires. With 30
    // of 50, adding 40 gives 50 and adding -40 gives 0.
    m_bonus = int32_t(std::clamp<int64_t>(int64_t(m_bonus) + amount, 0, std::max(m_maxBonus, 0)));
}

float TTaskHolder::GetTimeLeftFraction() const { return m_levelTime > 0.0 ? float(m_timeLeft / m_levelTime) : 0.0f; }

float TTaskHolder::GetBonusFraction() const {
    return m_maxBonus > 0 ? float(m_bonus) / float(m_maxBonus) : 0.0f;
}

// Held to the longest level, not to this one: 90 seconds in a level of 60 make the fraction 1.5.
// Negative values are accepted.
void TTaskHolder::SetTimeLeft(float seconds) {
    if (std::isfinite(seconds))
        m_timeLeft = std::min(double(seconds), kLevelSeconds.high);
}

void TTaskHolder::CompleteNextTask() {
    for (auto& [kind, task] : m_tasks) {
        if (task.done)
            continue;
        // A task that has its value already is left for Update to finish; the search ends at the
        // first undone task either way.
        if (task.current < task.target) {
            task.current = task.target;
            task.done = true;
            OnTaskDone(task);
        }
        return;
    }
}

#pragma once
// The score side of a level: the money earned against the level's goal and expert values, the
// level's clock, the star bonus, and the level's tasks (at most three, one per kind) with the
// piasters they pay once done. The level session makes one per level and updates it each frame
// until the level ends; the world reports money and task progress into it, the panels read it.
// Progress writes are not committed here: the session commits when the level ends. Main
// thread only.

#include "game/core/level/TLevelTask.h"

#include <cstdint>
#include <map>

class TTaskHolder {
public:
    // By kind, in kind order.
    using TTaskMap = std::map<int32_t, TLevelTask>;

    // Loads the current level.
    TTaskHolder();
    virtual ~TTaskHolder();
    TTaskHolder(const TTaskHolder&) = delete;
    TTaskHolder& operator=(const TTaskHolder&) = delete;

    // Reads the current level's element of the level file and the player's done tasks. A level
    // whose "level_time" is not a positive number has no time: its time is up from the start
    // (logged); one longer than an hour lasts an hour. Goal, expert, bonus cap and task targets
    // are held to their ranges (data_ranges). Without an element the level is empty: nothing is
    // reached, written or played.
    void Load();
    // One frame on the game timer: the countdown and the task checks (unless paused), then the
    // sounds of the last seconds, the expert value and the goal, each once.
    void Update();

    // Saturating; also the "level_score" task's value.
    void AddMoney(int32_t amount);
    // The task of that kind takes the value: the combo kinds keep the largest, the counted kinds
    // add it, "level_score" takes it. A kind the level has no task for does nothing.
    void UpdateTask(int32_t kind, int32_t value);
    // Kept within 0..max bonus; a negative amount spends bonus.
    void AddBonus(int32_t amount);

    int32_t GetEarned() const { return m_earned; }
    int32_t GetGoal() const { return m_goal; }
    int32_t GetExpert() const { return m_expert; }
    int32_t GetPiasters() const { return m_piasters; }
    int32_t GetBonus() const { return m_bonus; }
    int32_t GetMaxBonus() const { return m_maxBonus; }
    // The clock counts in double: a float stops changing by a frame's 16 ms from 2^18 s on.
    float GetLevelTime() const { return float(m_levelTime); }
    float GetTimeLeft() const { return float(m_timeLeft); }
    float GetTimeElapsed() const { return float(m_levelTime - m_timeLeft); }
    // 0 for a level without time.
    float GetTimeLeftFraction() const;
    // 0 when the bonus has no room.
    float GetBonusFraction() const;
    const TTaskMap& GetTasks() const { return m_tasks; }
    // Never for an empty level.
    bool IsGoalReached() const { return m_hasLevel && m_earned >= m_goal; }
    bool IsExpertReached() const { return m_hasLevel && m_earned >= m_expert; }
    bool IsClockStopped() const { return m_clockStopped; }
    // Every task of the level done, in this play or an earlier one.
    bool AreAllTasksDone() const { return m_allTasksDone; }

    void SetPaused(bool pause) { m_paused = pause; }
    bool IsPaused() const { return m_paused; }
    // The tutorial hints' hold on the countdown.
    void StopClock() { m_clockStopped = true; }
    void ResumeClock() { m_clockStopped = false; }
    // A value that is not a finite number is ignored; one past the longest level is held to it.
    void SetTimeLeft(float seconds);

    // Developer operations.
    void EndTime() { m_timeLeft = 0.0; }
    void RestartTimer() { m_timeLeft = m_levelTime; }
    void ReachGoal() { m_earned = m_goal; }
    void ReachExpert() { m_earned = m_expert; }
    // Completes the first task not done yet, if its value is short of its target.
    void CompleteNextTask();

private:
    // Sound, piasters, the player's keys and the session's hook for a task just done.
    void OnTaskDone(const TLevelTask& task);

    TTaskMap m_tasks;
    bool m_allTasksDone = false;
    int32_t m_earned = 0;
    int32_t m_goal = 0;
    int32_t m_expert = 0;
    int32_t m_bonus = 0;
    int32_t m_maxBonus = 0;
    int32_t m_piasters = 0;
    double m_levelTime = 0.0;
    double m_timeLeft = 0.0;
    bool m_clockStopped = false;
    bool m_paused = false;
    bool m_tickPending = true;
    bool m_expertPending = true;
    bool m_goalPending = true;
    bool m_hasLevel = false;
};

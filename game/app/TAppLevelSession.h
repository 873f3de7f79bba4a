#pragma once
// The running level session: it builds the level's holders in order, drives them every frame,
// routes the pointer into them, decides when the level is over and records the result, and
// serves the level window's developer keys. The holders of the world, the effects and the
// screens join it as their layers come: until then each one's place in the orders below is
// kept and its accessor answers null. Main thread only.

#include "core/foundation/TPoint.h"
#include "game/core/level/TLevelSession.h"

#include <cstdint>
#include <memory>

namespace OC50 {
class TDataReading;
}

class THintHolder;
class TTrophyHolder;

class TAppLevelSession : public TLevelSession {
public:
    // The trophy counters the developer keys step.
    enum ETrophyCounter : int32_t {
        kDrinkCounter,
        kJuiceCounter,
        kCustomerCounter,
        kMonkeyCounter,
        kSaluteCounter,
        kTipsCounter,
        kTrophyCounterCount,
    };

    // The creator GameInit installs.
    static TLevelSession* Make();
    // The instance as the running session; null outside a level.
    static TAppLevelSession* Get();

    TAppLevelSession();
    ~TAppLevelSession() override;

    // One frame of the level.
    void Update();
    // The time is up, the room is empty and every effect, hint and trophy panel is over.
    bool IsLevelOver() const;
    // Seconds of game time played; past the level time and kLevelEndGraceSeconds whatever holds
    // the level (its clock, guests, items, effects, hints) ends at once. Trophy panels run on
    // their own short clock.
    double GetPlayTime() const { return m_playTime; }
    // 2 expert value reached, 1 goal reached, else 0.
    int32_t GetResult() const;
    bool AreAllTasksDone() const;
    bool IsHintShown() const;
    bool IsHintQueueEmpty() const;
    void SetMousePosition(const OC50::TPoint& point) { m_mousePosition = point; }
    const OC50::TPoint& GetMousePosition() const { return m_mousePosition; }
    // Offered to the hints, then the characters, items and stations, until one takes it;
    // nothing while input is blocked or the level has ended.
    void OnMouseDown(const OC50::TPoint& point);
    void SetPaused(bool pause) override;
    void OnTaskCompleted(const TLevelTask& task) override;

    // Developer operations; each does nothing without the holder it needs.
    void RestartTimer();
    void EndTime();
    void ReachGoal();
    void ReachExpert();
    void FillBonus();
    void CompleteNextTask();
    void ChangeCustomersMood(int32_t n);
    void ShowNextTrophy();
    void ShowPreviousTrophy();
    void StepDrinkCounter() { StepTrophyCounter(kDrinkCounter); }
    void StepJuiceCounter() { StepTrophyCounter(kJuiceCounter); }
    void StepCustomerCounter() { StepTrophyCounter(kCustomerCounter); }
    void StepMonkeyCounter() { StepTrophyCounter(kMonkeyCounter); }
    void StepSaluteCounter() { StepTrophyCounter(kSaluteCounter); }
    void StepTipsCounter() { StepTrophyCounter(kTipsCounter); }
    // The session's trophy holder; null while it has none (or a stand-in of the counters).
    TTrophyHolder* GetTrophies() const;
    // The session's own hint holder, also while a test listens to the hint events in its place.
    THintHolder* GetHints() const { return m_hints; }

    // The developer keys' trophy order: 0 after 28 (and at first), 28 before 0.
    static int32_t NextDebugTrophy(int32_t index);
    static int32_t PreviousDebugTrophy(int32_t index);
    // The counter's next threshold: the first below the first threshold or at the last, else
    // the next one up.
    static int32_t NextTrophyCounterStep(ETrophyCounter counter, int32_t value);

    // Commits the preference database (the level's progress), when there is one.
    static void CommitProgress();

private:
    void StepTrophyCounter(ETrophyCounter counter);
    // A goal or expert value above all the level's guests and monkeys can pay is named at the
    // start: the level could not be won.
    void NameMarksOutOfReach();
    // The grace is over: whatever still holds the level ends at once, named in one line.
    void EndWhatHoldsTheLevel();
    void WriteWhatHoldsTheLevel() const;
    // Names what the level's files hold that none of the level's readers asked for.
    void NameUnknownNamesOfTheLevel();

    // Owned; the hint interface of the session points at it unless a listener took its place.
    THintHolder* m_hints = nullptr;
    OC50::TPoint m_mousePosition{0, 0};
    // The trophy the developer keys X and Z show next; none shown yet.
    int32_t m_debugTrophyIndex = 29;
    double m_playTime = 0.0;
    bool m_graceEnded = false;
    // What the level's readers asked of the data files, from the session's start to the level's
    // end: the configuration files are read by parts, some only when a guest, a station or an
    // effect first needs them.
    std::unique_ptr<OC50::TDataReading> m_reading;
};

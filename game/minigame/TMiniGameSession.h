#pragma once
// The play of one mini-game level: its scenery, its fruits and its effects, the level's clock
// (a tick sound once under five seconds), the score, the pointer, the tutorial hints of the first
// mini-game level, and the end test. At most one exists; the mini-game window makes one at each
// level's show and ends it after the level's fade-out, and everything else reaches it through
// GetInstance. The mini-game's moving images hand it their ghosts, fruit and piasters while it
// lives. Main thread only.

#include "core/foundation/TPoint.h"
#include "game/core/runtime/game_lua.h"
#include "game/core/level/TInstanceSerial.h"
#include "game/effects/flying/TFXHandOver.h"

#include <cstddef>
#include <cstdint>
#include <deque>
#include <memory>

class TMiniGameEffectHolder;
class TMiniGameEnvironment;
class TMiniGameObjectHolder;
class TTimedHint;
#include "game/core/data/data_element.h"

class TMiniGameSession : public TFXMiniGameReceiver, public OC50::TLuaBindable {
public:
    using TCreator = TMiniGameSession* (*)();

    // What Create makes the session with; null (the start) for a plain session.
    static void SetCreator(TCreator creator);
    // Ends the running session, then makes a new one, which is the instance while its parts are
    // built.
    static void Create();
    // Ends the running session; nothing without one.
    static void Destroy();
    // Null outside a level, and while the session is being deleted.
    static TMiniGameSession* GetInstance() { return sInstance; }
    // The Lua function it binds while its tutorial hints are loaded.
    static TGameGlobals<TMiniGameSession> LuaGlobals();
    // No other session of the run has it.
    uint64_t GetSerial() const { return m_serial.Get(); }

    // One frame of play in the window's gameplay state.
    void Update();
    // A click: a hint's button panel first, else the level start is cut short and the fruits get
    // the click (while the level is not finished).
    void OnMouseDown(const OC50::TPoint& point);
    // The time is up, no fruit flies and no listed effect runs.
    bool IsLevelOver() const;
    // A tutorial hint is shown at most this many seconds of the UI timer (the level's time stands
    // still meanwhile); then it goes as if dismissed, named once. Past the level time and
    // kLevelEndGraceSeconds of play whatever holds the level (its stopped time, fruits, effects)
    // ends at once.
    static constexpr double kMaxHintSeconds = 30.0;
    double GetPlayTime() const { return m_playTime; }
    // The first mini-game level, while the current player has not switched the tutorials off.
    static bool AreTutorialsEnabled();

    // Null while the session is being deleted.
    TMiniGameObjectHolder* GetObjectHolder() const { return m_objectHolder.get(); }
    TMiniGameEffectHolder* GetEffectHolder() const { return m_effectHolder.get(); }
    TMiniGameEnvironment* GetEnvironment() const { return m_environment.get(); }

    int32_t GetScore() const { return m_score; }
    void SetScore(int32_t score) { m_score = score; }
    // The piasters one full glass earns; held at the int range's ends.
    void AddScore(int32_t piasters) override;

    // Time left over level time; 0 for a level without time.
    float GetTimeRatio() const;
    // The clock counts in double, so a long level runs at the right rate.
    float GetElapsedTime() const { return float(m_levelTime - m_timeLeft); }
    float GetLevelTime() const { return float(m_levelTime); }
    float GetTimeLeft() const { return float(m_timeLeft); }
    void ClearTimeLeft() { m_timeLeft = 0.0; }
    void ResetTimeLeft() { m_timeLeft = m_levelTime; }
    bool IsFinished() const { return m_finished; }

    void SetMousePosition(const OC50::TPoint& point) { m_mousePosition = point; }
    const OC50::TPoint& GetMousePosition() const { return m_mousePosition; }

    // The level's element while the session is built, for its parts; null after.
    TDataElement GetLevelElement() const { return m_levelElement; }

    bool IsHintQueueEmpty() const { return m_hintQueue.empty(); }
    size_t GetHintQueueSize() const { return m_hintQueue.size(); }
    bool HasCurrentHint() const { return m_currentHint != nullptr; }
    TTimedHint* GetCurrentHint() const { return m_currentHint.get(); }
    bool IsHintRequested() const { return m_hintRequested; }
    bool IsTimerFrozen() const { return m_timerFrozen; }
    // The tutorial fruit passed its activation point (heard only while the tutorials are on).
    void RequestTutorialHint();
    // The tutorial fruit was clicked while its hint was asked for: "hint01" ends.
    void OnTutorialObjectClicked();
    // The tutorial fruit left before it asked for its hint: the tutorial ends (named once), so
    // the waves it locked play on.
    void OnTutorialFruitLost();
    // "MiniGameHintButtonClick": the shown hint's panel is dismissed.
    void MiniGameHintButtonClick();

    // The ghosts of the mini-game's moving images go to the effect holder, a collected fruit to
    // the object holder.
    void AddEffect(TFXGameEffect* effect) override;
    void OnObjectCollected() override;

protected:
    TMiniGameSession();
    ~TMiniGameSession() override;

private:
    TMiniGameSession(const TMiniGameSession&) = delete;
    TMiniGameSession& operator=(const TMiniGameSession&) = delete;

    // The tutorial hints' queue and the shown hint, run in each frame of play.
    void LoadHints();
    void UpdateHints();
    void DeleteHints();
    // The tutorial's end: the fruits free and moving, the time running.
    void ReleaseTutorial();
    // The grace is over: the fruits and effects still there end at once, named in one line.
    void EndWhatHoldsTheLevel();
    // At the level's result, every part it reads having been read: what its files hold that no
    // reader asked for is named.
    void NameUnknownNamesOfTheLevel();
    // The result, once, as soon as the level is over, however it came to be over.
    void FinishIfOver();
    // Every name asked of a data file from the session's start to its result.
    std::unique_ptr<OC50::TDataReading> m_reading;

    std::unique_ptr<TMiniGameEnvironment> m_environment;
    std::unique_ptr<TMiniGameObjectHolder> m_objectHolder;
    std::unique_ptr<TMiniGameEffectHolder> m_effectHolder;
    OC50::TPoint m_mousePosition{0, 0};
    bool m_finished = false;
    int32_t m_score = 0;
    double m_levelTime = 0.0;
    double m_timeLeft = 0.0;
    double m_playTime = 0.0;
    bool m_graceEnded = false;
    double m_hintSeconds = 0.0;
    bool m_timerFrozen = false;
    bool m_tickPending = true;
    bool m_hintRequested = false;
    bool m_hintsBound = false;
    std::deque<std::unique_ptr<TTimedHint>> m_hintQueue;
    std::unique_ptr<TTimedHint> m_currentHint;
    TDataElement m_levelElement = nullptr;
    TInstanceSerial m_serial;

    static TMiniGameSession* sInstance;
    static TCreator sCreator;
};

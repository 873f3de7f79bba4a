#pragma once
// The level being played, as the objects of the level see it: the bar's equipment for the
// level, the holders that make up the level, whether the level has ended, whether input is
// blocked, and its pause. One session at a time, from the level window's "show" to the end of
// its fade-out. The game's composition root derives the running session from this class (it
// builds, drives and deletes the holders) and installs its creator at start-up; the lower
// layers reach it through GetInstance. Main thread only.

#include "game/core/level/TInstanceSerial.h"
#include "game/core/player/TStoreState.h"

#include <cstdint>
#include <functional>
#include <vector>

// The one rule of every level and mini-game level: it ends at the latest when it has been played
// (on the game timer) its level time and this grace, whatever its files and scripts hold. Each
// thing its end waits for has a bound of its own well inside it; at the grace whatever is left
// ends at once, named in one "Warning: " line.
constexpr double kLevelEndGraceSeconds = 120.0;

// The holders of the game world and effects; their layers define them.
class TWorldEnvironment;
class TStationHolder;
class TCharacterHolder;
class TItemHolder;
class TOrdersHolder;
class TEffectHolder;
class TPathGraph;
class THintEvents;
class TTrophyCounters;
class TTaskHolder;
struct TLevelTask;

class TLevelSession {
public:
    using TCreator = TLevelSession* (*)();

    // The running session's creator; without one Create makes no session.
    static void SetCreator(TCreator creator);
    // DestroyInstance, then a new session, which is the instance while it is built.
    static void Create();
    // Null outside a level.
    static TLevelSession* GetInstance();
    // Deletes the instance, if any; the instance stays reachable while its holders go.
    static void DestroyInstance();

    virtual ~TLevelSession();
    TLevelSession(const TLevelSession&) = delete;
    TLevelSession& operator=(const TLevelSession&) = delete;

    // No other session of the run has it.
    uint64_t GetSerial() const { return m_serial.Get(); }
    TStoreState& GetStoreState() { return m_storeState; }
    // Each null while its holder is not built yet or is already deleted, so holders that reach
    // a sibling while the session is built or deleted find none rather than a dead one.
    TWorldEnvironment* GetWorldEnvironment() const { return m_worldEnvironment; }
    TStationHolder* GetStationHolder() const { return m_stationHolder; }
    TCharacterHolder* GetCharacterHolder() const { return m_characterHolder; }
    TItemHolder* GetItemHolder() const { return m_itemHolder; }
    TOrdersHolder* GetOrdersHolder() const { return m_ordersHolder; }
    TTaskHolder* GetTaskHolder() const { return m_taskHolder; }
    TEffectHolder* GetEffectHolder() const { return m_effectHolder; }
    TPathGraph* GetPathGraph() const { return m_pathGraph; }
    THintEvents* GetHintHolder() const { return m_hintHolder; }
    TTrophyCounters* GetTrophyHolder() const { return m_trophyHolder; }

    // Set once, when the level ends and its result is recorded.
    bool HasLevelEnded() const { return m_levelEnded; }
    // Set while a trophy panel is queued or shown: no clicks, no highlights.
    void SetInputBlocked(bool blocked) { m_inputBlocked = blocked; }
    bool IsInputBlocked() const { return m_inputBlocked; }

    // A counted pause of the game timer, then the task holder's pause; the running session adds
    // the world's holders after it.
    virtual void SetPaused(bool pause);
    // The task holder completed a task: the hint holder hears of it (source kind 6, no record);
    // the running session shows its effect first.
    virtual void OnTaskCompleted(const TLevelTask& task);

protected:
    // All zero and null; resets the time scale, starts the world's music and becomes the
    // instance, so the holders built next reach the session.
    TLevelSession();

    // The bar's equipment for the current level: the level element's at the first level of a
    // world, else the field-wise maximum of it and the level's stored level and store states;
    // stored as the level state of the next level. An empty level stores nothing.
    void LoadStoreState();

    TStoreState m_storeState;
    TWorldEnvironment* m_worldEnvironment = nullptr;
    TStationHolder* m_stationHolder = nullptr;
    TCharacterHolder* m_characterHolder = nullptr;
    TItemHolder* m_itemHolder = nullptr;
    TOrdersHolder* m_ordersHolder = nullptr;
    // Owned: a session deleted with it still set deletes it.
    TTaskHolder* m_taskHolder = nullptr;
    TEffectHolder* m_effectHolder = nullptr;
    TPathGraph* m_pathGraph = nullptr;
    THintEvents* m_hintHolder = nullptr;
    TTrophyCounters* m_trophyHolder = nullptr;
    bool m_levelEnded = false;
    bool m_inputBlocked = false;

    // The session owns what `slot` points at: EndOwned deletes it, clearing the slot first so that
    // a sibling reaching it from a destructor finds none.
    template <class T>
    void Own(T*& slot) {
        OnEnd([&slot] {
            T* held = slot;
            slot = nullptr;
            delete held;
        });
    }
    // A step of EndOwned of the session's own.
    void OnEnd(std::function<void()> end) { m_ends.push_back(std::move(end)); }
    // What the session owns goes, in the order it was given; the deriving session calls it first
    // in its destructor, while it is still whole for the holders that reach it.
    void EndOwned();

private:
    std::vector<std::function<void()>> m_ends;
    TInstanceSerial m_serial;
    static TLevelSession* sInstance;
    static TCreator sCreator;
};

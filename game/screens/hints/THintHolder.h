#pragma once
// The tutorial of a level: the hint scripts of "config/hints/level%02d.xml" (the level number
// with two digits), run one after the other in file order. The level session makes one with
// itself, steps it every frame of play, offers it every click of the level first and waits for
// its running script before the level can end; the world's objects and the task holder report
// their events to it through the session's hint interface. The player's "tutorialsoff" set to 1
// stops it for good: the running hint goes at once, its finish actions run, everything the hints
// may have locked is unlocked and the queue is dropped. So is it once the level's time is up and
// no guest is left: no hint can be met then, and the level must end. A hint action that holds the
// level's clock lets go after kMaxClockHoldSeconds (named once). While it lives it binds the Lua
// global "ButtonClick", the default command of a hint's button. Main thread only.

#include "game/core/runtime/game_lua.h"
#include "game/core/hints/THintEvents.h"

#include <cstddef>
#include <cstdint>
#include <deque>
#include <memory>

class THintScript;

class THintHolder : public THintEvents, public OC50::TLuaBindable {
public:
    // Game seconds the hints may hold the level's clock at a stretch.
    static constexpr double kMaxClockHoldSeconds = 60.0;

    // Binds "ButtonClick", then loads the current level's hints.
    THintHolder();
    // Drops every script, then unbinds "ButtonClick".
    ~THintHolder() override;

    // The Lua function it binds while it lives.
    static TGameGlobals<THintHolder> LuaGlobals();
    THintHolder(const THintHolder&) = delete;
    THintHolder& operator=(const THintHolder&) = delete;

    // Queues a script per hint of the file's "root" the level knows (the first of each name),
    // unless the tutorials are off; a missing file is a level without hints.
    void Load();
    // One frame of play: stops everything while the tutorials are off; else steps the running
    // script and deletes it once done; then, without one, the next queued script becomes the
    // running one (stepped from the next frame on).
    void Update();
    // Ends every hint at once and unlocks whatever hints lock.
    void Stop();
    // Lua "ButtonClick": dismisses the running script's panel while it shows with a button, and
    // then answers true.
    bool ButtonClick();
    // Every click of the level: ButtonClick's dismissal; answers whether the click goes no
    // further. A bubble that asks for an action in the level (THintScript::AsksAction: "Bring it
    // its fruit, then click OK") lets it go on, so the click that closes it also does what it
    // was aimed at.
    bool OnLevelClick();
    // A click on a place the hints locked: the running bubble swells and the wrong-click sound
    // plays, so the click is seen to be turned away.
    void OnLockedClick();
    // To the running script only; dropped without one.
    void OnObjectEvent(int32_t sourceKind, const void* record) override;
    // A running script, also one still waiting for its start conditions.
    bool HasActiveHint() const { return m_current != nullptr; }
    bool IsQueueEmpty() const { return m_queue.empty(); }

    THintScript* GetCurrent() const { return m_current.get(); }
    size_t GetQueueSize() const { return m_queue.size(); }

private:
    // The time is up and no guest or monkey is left.
    static bool IsLevelWindingUp();
    // The clock held too long is resumed.
    void BoundClockHold();

    std::deque<std::unique_ptr<THintScript>> m_queue;
    std::unique_ptr<THintScript> m_current;
    double m_clockHeld = 0.0;
};

#pragma once
// The tutorial that a screen outside the levels runs (the collections, the store): timed hints
// of one element of a hint file, run one at a time in document order. The owner steps it every
// frame and reacts to the name of each hint as it starts and as it ends; the player's
// "tutorialsoff" set to 1 ends it for good. Whatever a hint held of the screen is the owner's to
// give back once the queue is idle: a file may lack the hint whose end would have. Main thread
// only.

#include "core/foundation/TString.h"

#include <cstddef>
#include <cstdint>
#include <deque>
#include <memory>

#include "game/core/data/data_element.h"
#include "game/screens/hints/hint_names.h"
class TTimedHint;

// The current player's "tutorialsoff" is 1.
bool AreTutorialsOff();

class TTimedHintQueue {
public:
    // What one frame did, for the owner's reaction.
    enum EEvent : int32_t {
        kNothing = 0,
        // A hint became the running one (not shown before its start delay has run out).
        kStarted = 1,
        // The running hint's panel is gone; the hint was deleted.
        kDone = 2,
        // The tutorials were switched off with hints left: the running one and the queue are gone.
        kStopped = 3,
    };
    struct TStep {
        EEvent event = kNothing;
        OC50::TString name;
    };

    TTimedHintQueue();
    ~TTimedHintQueue();
    TTimedHintQueue(const TTimedHintQueue&) = delete;
    TTimedHintQueue& operator=(const TTimedHintQueue&) = delete;

    // One hint per name the owner knows, appended in the order ReadKnownHints gives: the first of
    // each name the file gives, and a hint without a bubble for each it lacks (so the owner's
    // reactions to it still come); a null parent adds none. A hint button without its own action
    // runs `buttonAction`, the owner's dismiss. The names stay with the queue for its clicks.
    void Load(TDataElement parent, const char* buttonAction, THintNames names);
    // One frame: with the tutorials off nothing starts and everything goes; else the next hint
    // starts when none runs, or the running one is stepped and deleted once done.
    TStep Update();
    // A click of the screen: the running hint's panel, while shown with a button, is dismissed;
    // answers whether the click goes no further: it does go on when the hint asks the player for
    // another action (the names mark it), which the click may be.
    bool Click();
    // The hint button's Lua function: the running hint's panel, when there is one, is dismissed.
    void Dismiss();
    // Hides the running hint when it has that name; answers whether it did.
    bool HideRunning(const char* name);
    // Hides and deletes the running hint when it has that name (the next one starts at the next
    // Update, with no done event for this one); answers whether it did.
    bool EndRunning(const char* name);
    // The hints still waiting go; the running one plays on.
    void DropQueued();
    // The waiting hints of that name go; answers whether there were any.
    bool DropQueued(const char* name);
    void Clear();

    TTimedHint* GetRunning() const { return m_running.get(); }
    bool IsRunning(const char* name) const;
    bool IsQueueEmpty() const { return m_queue.empty(); }
    // Nothing runs and nothing waits: the tutorial is over, or was never there.
    bool IsIdle() const { return !m_running && m_queue.empty(); }
    size_t GetQueueSize() const { return m_queue.size(); }

private:
    std::deque<std::unique_ptr<TTimedHint>> m_queue;
    std::unique_ptr<TTimedHint> m_running;
    THintNames m_names;
};

#pragma once

// The engine's blackboard of named values: the game says what it is doing (level, score,
// pause...) and every change is offered to a chain of handlers (metrics, portal, plug-in
// modules), which may take it, rewrite what a reader gets and answer the game's questions:
// restart, jump to the menu, mute. Main thread only.

#include "core/foundation/TString.h"

#include <map>

class TGameStateHandler;

namespace OC50 {

class TGameState {
public:
    // The game state, made on the first call once the platform singleton exists; null before.
    static TGameState* GetInstance();
    static void DestroyInstance();

    // Appends a handler; the game state owns it from now on. Handlers added before the game
    // state exists wait in the list.
    static void AddHandler(TGameStateHandler* handler);
    static std::size_t HandlerCount();

    // A name with "++" in front counts the shortened name up by one, whatever the value.
    void SetState(const TString& name, const TString& value);
    void SetState(const TString& name, int value);
    // The stored value (empty for a new name, then stored as empty) as the handlers pass it on.
    TString GetState(const TString& name);

    bool QueryMuteGame();
    static bool QueryRestartMode();
    static bool QueryJumpToMenu();

    virtual ~TGameState();

private:
    TGameState() = default;
    TGameState(const TGameState&) = delete;
    TGameState& operator=(const TGameState&) = delete;

    std::map<TString, TString> m_values;
    float m_savedVolume = 0.0f;
};

} // namespace OC50

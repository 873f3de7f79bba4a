#pragma once

// The interface of a game-state handler, and of the plug-in modules (".qzmod") that supply
// one. A module is an ELF shared object, built with the same compiler as the engine, that
// includes only this header and exports two plain C functions:
//
//   extern "C" TGameStateHandler* CreateHandler();
//   extern "C" void DestroyHandler(TGameStateHandler* handler);
//
// The engine calls the handler through its virtual functions and destroys it only through
// DestroyHandler, so the module frees what the module allocated. Texts passed in are valid
// during the call only; the text GetState answers must stay valid until the next call on the
// same handler (the engine copies it at once).
//
// This header stands alone (no engine types) and stays in the global namespace: modules are
// compiled against it.

class TGameStateHandler {
public:
    TGameStateHandler() = default;
    TGameStateHandler(const TGameStateHandler&) = delete;
    TGameStateHandler& operator=(const TGameStateHandler&) = delete;
    virtual ~TGameStateHandler() = default;

    // True takes the change: no later handler sees it.
    virtual bool SetState(const char* name, const char* value) = 0;
    // What a reader of the value gets; the base answers it unchanged.
    virtual const char* GetState(const char* name, const char* value) {
        (void)name;
        return value;
    }
    virtual bool QueryRestartMode() { return false; }
    virtual bool QueryJumpToMenu() { return false; }
    virtual bool QueryMuteGame() { return false; }
    // Never asked by the engine.
    virtual bool QueryUnused() { return false; }
    // The game state ends; the handler is deleted right after.
    virtual void Finish() { m_finished = true; }

    bool IsFinished() const { return m_finished; }

protected:
    bool m_finished = false;
};

// The two exports of a game-state module.
extern "C" {
typedef TGameStateHandler* (*TCreateHandlerFunction)();
typedef void (*TDestroyHandlerFunction)(TGameStateHandler* handler);
}

// A stand-in game-state module. It records every change it is offered, answers the game's
// questions as the changes "wantrestart", "wantmenu" and "wantmute" told it, takes the change
// "consume" and rewrites what a reader of "rewrite" gets. Built three times: as it is, with a
// "CreateHandler" that makes no handler, and without "DestroyHandler".
#include "core/shell/TGameStateHandler.h"

#include <cstring>
#include <string>

namespace {

int gLive = 0;
int gDestroyed = 0;

class Recorder : public TGameStateHandler {
public:
    bool SetState(const char* name, const char* value) override {
        m_log += std::string(name) + "=" + value + "\n";
        const bool on = std::strcmp(value, "0") != 0;
        if (std::strcmp(name, "wantrestart") == 0)
            m_restart = on;
        else if (std::strcmp(name, "wantmenu") == 0)
            m_menu = on;
        else if (std::strcmp(name, "wantmute") == 0)
            m_mute = on;
        return std::strcmp(name, "consume") == 0;
    }
    const char* GetState(const char* name, const char* value) override {
        if (std::strcmp(name, "modulelog") == 0)
            m_answer = m_log;
        else if (std::strcmp(name, "rewrite") == 0)
            m_answer = std::string("module:") + value;
        else
            return value;
        return m_answer.c_str();
    }
    bool QueryRestartMode() override { return m_restart; }
    bool QueryJumpToMenu() override { return m_menu; }
    bool QueryMuteGame() override { return m_mute; }

private:
    std::string m_log;
    std::string m_answer;
    bool m_restart = false;
    bool m_menu = false;
    bool m_mute = false;
};

} // namespace

#define QZ_EXPORT extern "C" __attribute__((visibility("default")))

QZ_EXPORT TGameStateHandler* CreateHandler() {
#ifdef QZ_TEST_GAMESTATE_NULL_HANDLER
    return nullptr;
#else
    ++gLive;
    return new Recorder;
#endif
}

#ifndef QZ_TEST_GAMESTATE_NO_DESTROY
QZ_EXPORT void DestroyHandler(TGameStateHandler* handler) {
    --gLive;
    ++gDestroyed;
    delete handler;
}
#endif

// For the tests: how many handlers live and how many went through DestroyHandler.
QZ_EXPORT int TestLiveHandlers() { return gLive; }
QZ_EXPORT int TestDestroyedHandlers() { return gDestroyed; }

#pragma once
// The mini-game's HUD over the play: the status panel (score, glass, count) and the timer panel,
// both sprites of the sprite holder's first set, refreshed from the running session every frame.
// The mini-game window owns it for one level. Main thread only.

#include <memory>

class TMiniGameStatusPanel;
class TMiniGameTimerPanel;

class TMiniGameHud {
public:
    // The status panel, then the timer panel.
    TMiniGameHud();
    ~TMiniGameHud();
    TMiniGameHud(const TMiniGameHud&) = delete;
    TMiniGameHud& operator=(const TMiniGameHud&) = delete;

    // Nothing without a session. The glass and its count stay hidden while the glass of the
    // level's start is still flying in.
    void Update();

    TMiniGameStatusPanel* GetStatusPanel() const { return m_status.get(); }
    TMiniGameTimerPanel* GetTimerPanel() const { return m_timer.get(); }

private:
    std::unique_ptr<TMiniGameStatusPanel> m_status;
    std::unique_ptr<TMiniGameTimerPanel> m_timer;
};

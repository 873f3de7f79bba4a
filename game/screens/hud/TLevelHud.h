#pragma once
// The level's HUD: the status and timer panels over the bar, refreshed from the level's task
// holder every timer step of the level window. Main thread only.

#include <memory>

class TStatusPanel;
class TTimerPanel;

class TLevelHud {
public:
    TLevelHud();
    ~TLevelHud();
    TLevelHud(const TLevelHud&) = delete;
    TLevelHud& operator=(const TLevelHud&) = delete;

    // Nothing without a running level and its task holder.
    void Update();

    TStatusPanel* GetStatusPanel() const { return m_statusPanel.get(); }
    TTimerPanel* GetTimerPanel() const { return m_timerPanel.get(); }

private:
    std::unique_ptr<TStatusPanel> m_statusPanel;
    std::unique_ptr<TTimerPanel> m_timerPanel;
};

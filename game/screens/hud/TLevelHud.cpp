/*
 * Owns the two panels and, on each Update, pushes the task holder's current numbers into them,
 * keeping no copy of its own. Either allocation may yield null, so each panel is tested before
 * use.
 */
#include "game/screens/hud/TLevelHud.h"

#include "game/core/level/TLevelSession.h"
#include "game/core/level/TTaskHolder.h"
#include "game/screens/hud/TStatusPanel.h"
#include "game/screens/hud/TTimerPanel.h"

#include <new>

TLevelHud::TLevelHud()
    : m_statusPanel(new (std::nothrow) TStatusPanel()), m_timerPanel(new (std::nothrow) TTimerPanel()) {}

TLevelHud::~TLevelHud() {
    // The status panel goes first.
    m_statusPanel.reset();
    m_timerPanel.reset();
}

void TLevelHud::Update() {
    TLevelSession* session = TLevelSession::GetInstance();
    TTaskHolder* tasks = session ? session->GetTaskHolder() : nullptr;
    if (!tasks)
        return;
    if (m_timerPanel) {
        m_timerPanel->SetTimeLeft(tasks->GetTimeLeftFraction());
        m_timerPanel->SetTimeElapsed(tasks->GetTimeElapsed());
    }
    // The timer panel has had its values by now, so a missing status panel costs only its own.
    if (!m_statusPanel)
        return;
    const double earned = tasks->GetEarned();
    const double goal = tasks->GetGoal();
    const double expert = tasks->GetExpert();
    // Earned equal to the goal already counts as reached: with goal 100 and expert 150, earning
    // 100 starts the expert bar at 0 and earning 120 puts it at 20 / 50 = 0.4.
    if (earned < goal) {
        m_statusPanel->SetMode(TStatusPanel::kBelowGoal);
        m_statusPanel->SetGoal(tasks->GetGoal());
        m_statusPanel->SetProgress(goal > 0.0 ? float(earned / goal) : 0.0f);
    } else {
        m_statusPanel->SetMode(TStatusPanel::kGoalReached);
        m_statusPanel->SetGoal(tasks->GetExpert());
        // An expert value at or below the goal is reached with the goal: the whole bar.
        m_statusPanel->SetProgress(expert > goal ? float((earned - goal) / (expert - goal)) : 2.0f);
    }
    m_statusPanel->SetScore(tasks->GetEarned());
    m_statusPanel->SetPiasters(tasks->GetPiasters());
    m_statusPanel->SetTasks(tasks->GetTasks());
}

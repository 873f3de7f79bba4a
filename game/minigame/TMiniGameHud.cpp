/*
 * Polls the running session and passes its time, score, count and glass state on to the two owned
 * panels, so a change shows at the next Update and not at the click that caused it.
 */
#include "game/minigame/TMiniGameHud.h"

#include "game/minigame/TMiniGameEffectHolder.h"
#include "game/minigame/TMiniGameObjectHolder.h"
#include "game/minigame/TMiniGameSession.h"
#include "game/minigame/TMiniGameStatusPanel.h"
#include "game/minigame/TMiniGameTimerPanel.h"

TMiniGameHud::TMiniGameHud()
    : m_status(std::make_unique<TMiniGameStatusPanel>()), m_timer(std::make_unique<TMiniGameTimerPanel>()) {}

TMiniGameHud::~TMiniGameHud() {
    m_status.reset();
    m_timer.reset();
}

void TMiniGameHud::Update() {
    const TMiniGameSession* session = TMiniGameSession::GetInstance();
    if (!session)
        return;
    m_timer->SetTimeLeft(session->GetTimeRatio());
    m_timer->SetTimeElapsed(session->GetElapsedTime());
    m_status->SetScore(session->GetScore());
    // Without an object holder the panel keeps the count it was last given.
    if (const TMiniGameObjectHolder* objects = session->GetObjectHolder())
        m_status->SetCount(objects->GetCollectedCount(), objects->GetGoalPoints());
    const TMiniGameEffectHolder* effects = session->GetEffectHolder();
    // A missing effect holder hides the glass as well.
    m_status->SetGlassVisible(effects && effects->IsGlassEffectOver());
}

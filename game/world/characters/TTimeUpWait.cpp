/*
 * Adds up frame time only while the running level reports no time left, and answers whether the
 * sum has passed the limit.
 */
#include "game/world/characters/TTimeUpWait.h"

#include "game/core/level/TLevelSession.h"
#include "game/core/level/TTaskHolder.h"

bool TTimeUpWait::Step(float seconds) {
    TLevelSession* session = TLevelSession::GetInstance();
    const TTaskHolder* tasks = session ? session->GetTaskHolder() : nullptr;
    // The negated test also drops a frame time that is no number, which would otherwise spoil the
    // sum for good.
    if (!tasks || tasks->GetTimeLeftFraction() > 0.0f || !(seconds > 0.0f))
        return false;
    m_waited += seconds;
    return m_waited > kSeconds;
}

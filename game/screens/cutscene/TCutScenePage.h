#pragma once
// One page of a cut scene: its pictures, in document order, and the time it stays. Main thread
// only.

#include "game/screens/cutscene/TCutSceneObject.h"

#include <list>
#include <memory>

#include "game/core/data/data_element.h"

class TCutScenePage {
public:
    // "duration" (missing or not finite: 0) and one picture per child element.
    explicit TCutScenePage(TDataElement element);
    ~TCutScenePage();
    TCutScenePage(const TCutScenePage&) = delete;
    TCutScenePage& operator=(const TCutScenePage&) = delete;

    // Every picture, then the time; the page is done once its time has gone below 0.
    void Update(float seconds);

    bool IsDone() const { return m_done; }
    float GetTimeLeft() const { return m_timeLeft; }
    const std::list<std::unique_ptr<TCutSceneObject>>& GetObjects() const { return m_objects; }

private:
    bool m_done = false;
    float m_timeLeft = 0.0f;
    std::list<std::unique_ptr<TCutSceneObject>> m_objects;
};

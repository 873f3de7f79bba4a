#pragma once
// One hint of a level's tutorial: it waits for its start conditions, shows its panel and runs its
// start actions, waits for its finish conditions, hides its panel and runs its finish actions.
// An event reaches only the first remaining condition of the list it waits on, so event
// conditions are met in file order; polled ones may be met in any order. It is done once its
// panel has faded out and gone, also when a click dismissed the panel early: the finish actions
// that have not run then run. Main thread only.

#include <cstdint>
#include <deque>
#include <memory>
#include <vector>

#include "game/core/data/data_element.h"
class TPanelHint;
class THintAction;
class THintCondition;

class THintScript {
public:
    enum EState : int32_t { kWaiting = 0, kRunning = 1, kFinished = 2 };

    using TConditions = std::vector<std::unique_ptr<THintCondition>>;
    using TActions = std::deque<std::unique_ptr<THintAction>>;

    // The script's element: "panel", "start_conditions", "start_actions", "finish_conditions",
    // "finish_actions", each optional.
    explicit THintScript(TDataElement element);
    ~THintScript();
    THintScript(const THintScript&) = delete;
    THintScript& operator=(const THintScript&) = delete;

    // The panel (a missing "panel" makes an empty one) and the four lists, in document order.
    void Load(TDataElement element);
    void OnObjectEvent(int32_t sourceKind, const void* record);
    // Shows the panel and runs the start actions.
    void Start();
    // Hides the panel and runs the finish actions.
    void Finish();
    // The panel, then the start conditions while waiting, then the finish conditions while
    // running (also in the frame that started it).
    void Update();
    bool IsDone() const { return !m_panel; }
    // Running, it still waits for something the player does in the level (a finish condition on a
    // guest, a monkey, the waiter, a station, an item or a task): its bubble asks for that action,
    // whatever its button says.
    bool AsksAction() const;

    int32_t GetState() const { return m_state; }
    TPanelHint* GetPanel() const { return m_panel.get(); }
    const TConditions& GetStartConditions() const { return m_startConditions; }
    const TConditions& GetFinishConditions() const { return m_finishConditions; }
    const TActions& GetStartActions() const { return m_startActions; }
    const TActions& GetFinishActions() const { return m_finishActions; }

private:
    // Polls each condition, drops the satisfied ones; true when none is left.
    static bool UpdateConditions(TConditions& conditions);
    // Each action at most once, front first.
    static void RunActions(TActions& actions);

    int32_t m_state = kWaiting;
    std::unique_ptr<TPanelHint> m_panel;
    TConditions m_startConditions;
    TActions m_startActions;
    TConditions m_finishConditions;
    TActions m_finishActions;
};

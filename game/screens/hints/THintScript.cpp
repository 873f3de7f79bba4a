/*
 * Steps one hint from waiting to running to finished. Each frame Update moves the panel on, polls
 * the conditions the state waits on, and calls Start or Finish once that list is empty. The lists
 * are used up as they go, met conditions erased and actions popped, so an empty one has nothing
 * left to wait for or do. Destroying the panel is what makes IsDone true, and Start and Finish do
 * nothing without it.
 */
#include "game/screens/hints/THintScript.h"

#include "game/screens/hints/THintAction.h"
#include "game/screens/hints/THintCondition.h"
#include "game/screens/hints/TPanelHint.h"

#include "game/core/data/data_element.h"
#include "game/core/data/data_ranges.h"

#include <type_traits>

namespace {

bool IsNoKind(const THintCondition& condition) { return condition.GetKind() == THintCondition::kOther; }
bool IsNoKind(const THintAction& action) { return action.GetKind() == THintAction::kNoHintAction; }

// Every child is an entry of its kind. A child of no kind (a misspelt name) is named and left out:
// an action of it does nothing, and a condition of it stays in the list, never met, so the hint
// waits where its file meant it to wait rather than running on.
template <class TList, class TEntry>
void LoadHintList(TDataElement script, const char* name, TList& list) {
    // A missing element leaves the list empty, and an empty condition list counts as met: a hint
    // without start conditions starts at its first Update.
    TDataElement parent = script ? FirstOfName(script, name) : nullptr;
    for (TDataElement child = parent ? parent->FirstChildElement() : nullptr; child;
         child = child->NextSiblingElement()) {
        auto entry = std::make_unique<TEntry>(child);
        if (IsNoKind(*entry)) {
            WarnUnknownElement(child);
            LeaveOutElement(child);
            if constexpr (std::is_same_v<TEntry, THintAction>)
                continue;
        }
        list.push_back(std::move(entry));
    }
}

} // namespace

THintScript::THintScript(TDataElement element) { Load(element); }

THintScript::~THintScript() {
    m_startConditions.clear();
    m_startActions.clear();
    m_finishConditions.clear();
    m_finishActions.clear();
    m_panel.reset();
}

void THintScript::Load(TDataElement element) {
    m_panel = std::make_unique<TPanelHint>(element ? element->FirstChildElement("panel") : nullptr);
    LoadHintList<TConditions, THintCondition>(element, "start_conditions", m_startConditions);
    LoadHintList<TActions, THintAction>(element, "start_actions", m_startActions);
    LoadHintList<TConditions, THintCondition>(element, "finish_conditions", m_finishConditions);
    LoadHintList<TActions, THintAction>(element, "finish_actions", m_finishActions);
}

void THintScript::OnObjectEvent(int32_t sourceKind, const void* record) {
    TConditions* pending = m_state == kWaiting ? &m_startConditions
                           : m_state == kRunning ? &m_finishConditions
                                                 : nullptr;
    // The list may be empty before the first Update acts on it, and front() of an empty vector is
    // undefined.
    if (pending && !pending->empty())
        pending->front()->OnObjectEvent(sourceKind, record);
}

void THintScript::Start() {
    if (!m_panel)
        return;
    m_panel->Show();
    RunActions(m_startActions);
    // Set after the actions, so an event that a start action raises at once does not reach the
    // finish conditions.
    m_state = kRunning;
}

void THintScript::Finish() {
    if (!m_panel)
        return;
    m_panel->Hide();
    RunActions(m_finishActions);
    m_state = kFinished;
}

void THintScript::Update() {
    if (m_panel) {
        m_panel->Update();
        if (m_panel->IsFinished()) {
            m_panel.reset();
            // After Finish the list is already empty and this runs nothing; after an early
            // dismissal the finish actions run here.
            RunActions(m_finishActions);
        }
    }
    if (m_state == kWaiting && UpdateConditions(m_startConditions))
        Start();
    if (m_state == kRunning && UpdateConditions(m_finishConditions))
        Finish();
}

bool THintScript::AsksAction() const {
    if (m_state != kRunning)
        return false;
    for (const std::unique_ptr<THintCondition>& condition : m_finishConditions) {
        const int32_t kind = condition->GetKind();
        // A met condition stays listed until the next poll erases it, hence the IsSatisfied test.
        if (kind != THintCondition::kTime && kind != THintCondition::kOther && !condition->IsSatisfied())
            return true;
    }
    return false;
}

// Goes through the whole list rather than stopping at the first unmet condition, so the later ones
// are updated meanwhile. An empty list answers true at once.
bool THintScript::UpdateConditions(TConditions& conditions) {
    for (auto it = conditions.begin(); it != conditions.end();) {
        (*it)->Update();
        if ((*it)->IsSatisfied())
            it = conditions.erase(it);
        else
            ++it;
    }
    return conditions.empty();
}

void THintScript::RunActions(TActions& actions) {
    while (!actions.empty()) {
        // Off the queue before it runs, so it runs once whatever it sets off.
        std::unique_ptr<THintAction> action = std::move(actions.front());
        actions.pop_front();
        action->Execute();
    }
}

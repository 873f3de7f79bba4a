/*
 * Runs timed hints one at a time and reports each start, end and stop to the owner through the
 * step that Update returns. The running hint is held apart from the queue, and the next is taken
 * only when there is none. One Update reports at most one event, so a hint's end and the next
 * one's start come in separate calls.
 */
#include "game/screens/hints/TTimedHintQueue.h"

#include "core/shell/TPrefsDB.h"
#include "game/core/player/TPlayerSettings.h"
#include "game/screens/hints/TPanelHint.h"
#include "game/screens/hints/TTimedHint.h"

#include "game/core/data/data_element.h"

#include <algorithm>

namespace {

constexpr int kTimedHintCurrentPlayer = -2;

} // namespace

bool AreTutorialsOff() {
    TPlayerSettings* settings = TPlayerSettings::GetInstance();
    OC50::TPrefsDB* prefs = settings ? settings->GetPrefsDB() : nullptr;
    // Without settings or preferences the tutorials count as on; only the value 1 turns them off.
    return prefs && prefs->GetInt("tutorialsoff", 0, kTimedHintCurrentPlayer) == 1;
}

TTimedHintQueue::TTimedHintQueue() = default;

TTimedHintQueue::~TTimedHintQueue() { Clear(); }

// Appends to what is already queued, but the names given last replace the earlier ones for Click.
void TTimedHintQueue::Load(TDataElement parent, const char* buttonAction, THintNames names) {
    m_names = names;
    for (const TKnownHint& hint : ReadKnownHints(parent, names))
        m_queue.push_back(TTimedHint::Make(hint, buttonAction));
}

TTimedHintQueue::TStep TTimedHintQueue::Update() {
    TStep step;
    if (AreTutorialsOff()) {
        // Also between two hints: the one that ended may have left a lock for the next to undo.
        if (m_running || !m_queue.empty())
            step.event = kStopped;
        if (m_running) {
            m_running->Hide();
            // The name is read before Clear destroys the hint. With everything cleared, the next
            // Update reports no second stop.
            step.name = m_running->GetName();
        }
        Clear();
        return step;
    }
    if (!m_running) {
        if (m_queue.empty())
            return step;
        m_running = std::move(m_queue.front());
        m_queue.pop_front();
        step.event = kStarted;
        step.name = m_running->GetName();
        // Returns before stepping the hint, so the owner hears of the start before any delay runs.
        return step;
    }
    m_running->Update();
    if (m_running->IsDone()) {
        step.event = kDone;
        step.name = m_running->GetName();
        m_running.reset();
    }
    return step;
}

bool TTimedHintQueue::Click() {
    TPanelHint* panel = m_running ? m_running->GetPanel() : nullptr;
    if (!panel || !panel->IsShown() || !panel->HasButton())
        return false;
    panel->Dismiss();
    // False lets the click go on, though the bubble has been dismissed. The hint still exists
    // here, as Dismiss only starts the fade.
    return !HintAsksAction(m_names, m_running->GetName().CStr());
}

void TTimedHintQueue::Dismiss() {
    if (TPanelHint* panel = m_running ? m_running->GetPanel() : nullptr)
        panel->Dismiss();
}

bool TTimedHintQueue::IsRunning(const char* name) const { return m_running && m_running->GetName() == name; }

bool TTimedHintQueue::HideRunning(const char* name) {
    if (!IsRunning(name))
        return false;
    m_running->Hide();
    return true;
}

bool TTimedHintQueue::EndRunning(const char* name) {
    if (!HideRunning(name))
        return false;
    // Drops the hint without its fade, so Update reports no kDone for it and can start the next
    // one straight away.
    m_running.reset();
    return true;
}

void TTimedHintQueue::DropQueued() { m_queue.clear(); }

bool TTimedHintQueue::DropQueued(const char* name) {
    const auto named = [name](const std::unique_ptr<TTimedHint>& hint) { return hint->GetName() == name; };
    const auto from = std::remove_if(m_queue.begin(), m_queue.end(), named);
    // Compared before the erase, which invalidates the iterator. The running hint is not looked
    // at.
    const bool dropped = from != m_queue.end();
    m_queue.erase(from, m_queue.end());
    return dropped;
}

void TTimedHintQueue::Clear() {
    m_running.reset();
    m_queue.clear();
}

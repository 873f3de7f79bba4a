#pragma once
// One hint of the queues that the store, the collections and the mini-game run outside a level's
// hint scripts: a hint panel shown once its start delay has run out and, when it has a button,
// hidden again once its finish delay has run out (a hint without a button stays until its owner
// hides it). Its name is its element's, by which the owner tells its hints apart. The delays
// count on the UI timer. Main thread only.

#include "core/foundation/TString.h"

#include <cstdint>
#include <memory>

#include "game/core/data/data_element.h"
#include "game/screens/hints/hint_names.h"
class TPanelHint;

class TTimedHint {
public:
    enum EState : int32_t { kWaiting = 0, kShown = 1, kHidden = 2 };

    // The hint's element: its first "panel" child (none gives an empty panel), "start_delay" and
    // "finish_delay" in seconds. A button without its own action runs the owner's: outside a
    // level no "ButtonClick" is bound.
    TTimedHint(TDataElement element, const char* buttonAction);
    // A hint its file lacks: no bubble, done at its first step, so its owner's reactions to its
    // start and end still come, in their place.
    explicit TTimedHint(const OC50::TString& name);
    // The hint a tutorial reads (ReadKnownHints): of its element, or without a bubble.
    static std::unique_ptr<TTimedHint> Make(const TKnownHint& hint, const char* buttonAction);
    ~TTimedHint();
    TTimedHint(const TTimedHint&) = delete;
    TTimedHint& operator=(const TTimedHint&) = delete;

    // One frame of the UI timer: the panel, then the start delay, then the finish delay.
    void Update();
    void Show();
    // Fades the panel out.
    void Hide();
    // Null once the panel has faded out and was deleted.
    TPanelHint* GetPanel() const { return m_panel.get(); }
    const OC50::TString& GetName() const { return m_name; }
    // The panel is gone (or there never was one): the owner deletes the hint.
    bool IsDone() const { return !m_panel; }

    int32_t GetState() const { return m_state; }

private:
    int32_t m_state = kWaiting;
    std::unique_ptr<TPanelHint> m_panel;
    OC50::TString m_name;
    float m_startDelay = 0.0f;
    float m_finishDelay = 0.0f;
};

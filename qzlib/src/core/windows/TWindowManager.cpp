/*
 * Runs the window system of one application: a stack of modal windows, a list of windows shown
 * over them, the focus, a message queue and the windows' script. Platform events enter through
 * HandleEvent and are routed to tracked windows, windows on top, the focus or the top modal, while
 * Update runs tasks and Draw paints the layers. Windows are rarely deleted on the spot:
 * SafeDestroyWindow queues them, and the queue is emptied only where no dispatch or drawing
 * further up the call stack can still be using them. The busy count mBusy, raised by TBusy
 * objects, tells when that is so. Each modal is also a child of the one below it, so walking
 * GetParent from the top modal follows the stack down to the root.
 */
#include "core/windows/TWindowManager.h"

#include "core/windows/game_state_lua.h"

#include <algorithm>

#include "core/foundation/TAssetManager.h"
#include "core/foundation/TTaskList.h"
#include "core/foundation/log.h"
#include "core/render/TRenderer.h"
#include "core/shell/TPlatform.h"
#include "core/shell/TPlatformData.h"
#include "core/shell/TWindowEvent.h"
#include "core/windows/TFlashHost.h"
#include "core/windows/TLuaConsole.h"
#include "core/windows/TLuaFunction.h"
#include "core/windows/TLuaMemory.h"
#include "core/windows/TMessage.h"
#include "core/windows/TModalWindow.h"
#include "core/windows/TScreen.h"
#include "core/windows/TWindowScript.h"
#include "core/windows/TXSellWindow.h"
#include "core/windows/TWindowSpider.h"

namespace OC50 {

namespace {
// Fallback for Instance() while the platform has no manager of its own to offer. The first manager
// constructed claims it, and later ones leave it alone.
TWindowManager* gInstance = nullptr;

// Both bits (0x300 together) must be set before a window on top is offered mouse events, so
// callers compare with the whole mask instead of testing for nonzero.
constexpr uint32_t kLiveBits = TWindow::kEnabled | TWindow::kVisible;

// Erases the entry holding the window; false when there is none.
bool EraseWindow(std::deque<TWindow*>& list, const TWindow* window) {
    auto found = std::find(list.begin(), list.end(), window);
    if (found == list.end()) return false;
    list.erase(found);
    return true;
}

bool Holds(const std::deque<TWindow*>& list, const TWindow* window) {
    return std::find(list.begin(), list.end(), window) != list.end();
}

// Copies the pointers so that a caller can loop while handlers add or remove windows. A copied
// pointer may dangle by the time it is reached, so callers check it against the live list before
// using it.
std::vector<TWindow*> Snapshot(const TQzLinkList<TWindow*>& list) {
    std::vector<TWindow*> copy;
    copy.reserve(list.Size());
    auto end = list.End();
    for (auto it = list.Begin(); !it->Equals(*end); it->Next())
        if (TWindow* const* slot = it->Get()) copy.push_back(*slot);
    return copy;
}

std::vector<TWindow*> Snapshot(const std::deque<TWindow*>& list) {
    return std::vector<TWindow*>(list.begin(), list.end());
}

// Accepts the name or the serial text. The latter is padded to eight characters, so serial 26
// matches only as six spaces followed by "1a".
bool NamedAs(const TWindow* window, const TString& name) {
    return window->GetName() == name || window->GetIdString() == name;
}

const void* Ptr(const void* p) {
    return p;
}
} // namespace

void DestroyWindowSafely(TWindow* window) {
    if (!window) return;
    if (TWindowManager* manager = TWindowManager::Instance())
        manager->SafeDestroyWindow(window);
    else
        delete window;  // without a manager there is no later safe point
}

TWindowManager::TWindowManager() {
    if (!gInstance) gInstance = this;
}

// Shutdown runs while gInstance is still set, so code called from window destructors can still
// reach this manager through it.
TWindowManager::~TWindowManager() {
    Shutdown();
    if (gInstance == this) gInstance = nullptr;
}

TWindowManager* TWindowManager::Instance() {
    if (TPlatform* platform = TPlatform::GetInstance())
        if (TWindowManager* manager = platform->GetWindowManager()) return manager;
    return gInstance;
}

// ---- modal stack

void TWindowManager::SetRootWindow(TScreen* screen) {
    if (!screen) return;
    // Set before the push so that everything PushModal calls already sees the new root.
    mRoot = screen;
    PushModal(screen);
    if (TRenderer* renderer = TRenderer::PeekInstance()) {
        // Before the device has a viewport the display-mode code sizes the screen itself.
        const TRect& viewport = renderer->GetImpl()->GetViewport();
        if (viewport.GetWidth() > 0 && viewport.GetHeight() > 0)
            screen->SetSize(viewport.GetWidth(), viewport.GetHeight());
    }
    // PushModal has already called OnAttached once; this second call comes after the screen has
    // taken the viewport's size, so the screen's override has to cope with both.
    screen->OnAttached();
}

// Makes a modal the top of the stack. The old top's tracked windows are told that the mouse left
// and its clock is paused, then focus and script move to the new modal, and only then does it hear
// OnAttached. A modal already on the stack is logged and left where it is.
void TWindowManager::PushModal(TModalWindow* modal) {
    if (!modal) return;
    if (std::find(mModals.begin(), mModals.end(), modal) != mModals.end()) {
        WriteLog(TString::Format("Warning: PushModal[%p:%s] is already on the modal stack", Ptr(modal),
                                 modal->GetName()));
        return;
    }
    TModalWindow* old = GetTopModal();
    if (old && !old->GetTracked().IsEmpty()) {
        // An OnMouseLeave handler may untrack or destroy other windows in the copy, so IsTracked,
        // which needs only the address, is asked before the window is dereferenced.
        for (TWindow* window : Snapshot(old->GetTracked()))
            if (old->IsTracked(window) && window->GetParentModal()) window->OnMouseLeave();
    }
    mModals.push_back(modal);
    if (old) {
        // This link builds the parent chain that DoPopModal, ForgetTracking and OnWindowDestroyed
        // climb to reach the lower modals.
        old->AddChild(modal, false);
        if (old->GetClock()) old->GetClock()->Pause();
    }
    SetFocus(modal);
    if (mScript) mScript->SetTopModal(modal);
    modal->OnAttached();
    // A modal of zero width takes the size of the modal below it. The first modal on the stack has
    // no such parent and keeps its size.
    if (modal->GetWidth() == 0 && modal->GetParent())
        modal->SetSize(modal->GetParent()->GetWidth(), modal->GetParent()->GetHeight());
    Invalidate();
}

// Takes the top modal off the stack and queues it for deletion. The clock of the modal below stays
// paused: DoPopModal and RestartKeptFullScript call ResumeTopClock once they have popped all they
// want.
void TWindowManager::PopModal() {
    if (mModals.empty()) {
        WriteLog("ERROR: PopModal on an empty modal stack");
        return;
    }
    TModalWindow* modal = mModals.back();
    // Without the root nothing could take input or draw again.
    if (modal == mRoot && !mShuttingDown) {
        WriteLog(TString::Format("Warning: PopModal leaves the root window[%p:%s] on the modal stack", Ptr(modal),
                                 modal->GetName()));
        return;
    }
    if (TWindow* parent = modal->GetParent()) parent->RemoveChild(modal);
    // This only queues the modal, so the object stays valid for the steps below that delete its
    // tasks and visit its children.
    SafeDestroyWindow(modal);
    mModals.pop_back();
    modal->DeleteTasks();
    if (modal == mRoot) mRoot = nullptr;
    if (TModalWindow* top = GetTopModal()) {
        if (mScript) mScript->SetTopModal(top);
        SetFocus(top);
    } else if (mScript) {
        mScript->SetTopModal(nullptr);
    }
    // The children are visited last, when the new top already has the focus and the script knows
    // about it.
    TModalPoppedSpider popped;
    modal->ApplySpider(popped, false);
    Invalidate();
    // Makes DrawModals stop after the layer it is drawing, as the rest of its copied layers may no
    // longer be on the stack.
    mStackChanged = true;
}

// Pops modals down to and including the named one. With root, menu and options stacked, "menu"
// removes options and then menu. The chain is searched first, so an unknown name pops nothing,
// though the top clock is still resumed.
void TWindowManager::DoPopModal(const TString& name) {
    bool found = false;
    for (TWindow* w = GetTopModal(); w && !found; w = w->GetParent()) found = NamedAs(w, name);
    while (found) {
        TModalWindow* top = GetTopModal();
        if (!top) break;
        const bool last = NamedAs(top, name);
        PopModal();
        if (last || GetTopModal() == top) break;  // done, or the root refused to go
    }
    ResumeTopClock();
}

void TWindowManager::ResumeTopClock() {
    if (TModalWindow* top = GetTopModal())
        if (top->GetClock()) top->GetClock()->Resume();
}

// ---- windows on top

bool TWindowManager::IsCoveredByModal(const TWindow* window) const {
    // Only the modal that owns the window is looked up. With root, menu and dialog stacked, a
    // window of menu is covered and one of dialog is not. A null window, or one whose modal is not
    // on the stack, counts as uncovered.
    const TModalWindow* own = window ? window->GetParentModal() : nullptr;
    const auto at = std::find(mModals.begin(), mModals.end(), own);
    return at != mModals.end() && at + 1 != mModals.end();
}

bool TWindowManager::AddTopWindow(TWindow* window) {
    if (!window) return false;
    // Listed twice, the window would be deleted twice at shutdown.
    EraseWindow(mTopWindows, window);
    // The front entry is offered the mouse first, and adding a listed window again moves it there.
    // The window stays listed whatever OnAttached returns.
    mTopWindows.push_front(window);
    return window->OnAttached();
}

bool TWindowManager::RemoveTopWindow(TWindow* window) {
    // Only unlists the window; deleting it is then up to the caller.
    return window && EraseWindow(mTopWindows, window);
}

bool TWindowManager::IsTopWindow(const TWindow* window) const {
    return window && Holds(mTopWindows, window);
}

// ---- focus

bool TWindowManager::SetFocus(TWindow* window) {
    TWindow* previous = mFocus;
    // Stored before the handler runs, so a SetFocus made inside OnSetFocus has the last word. The
    // result compares the final focus with the earlier one, so focusing the same window again
    // normally answers false although its handler ran.
    mFocus = window;
    if (window) window->OnSetFocus(previous);
    return mFocus != previous;
}

// ---- deferred destruction

bool TWindowManager::IsPendingDestruction(const TWindow* window) const {
    return window && Holds(mPending, window);
}

// Only the head of a doomed subtree is in the queue; its descendants still point up to it.
// Climbing the parents therefore catches a button inside a queued dialog, which
// IsPendingDestruction would miss.
bool TWindowManager::IsInPendingSubtree(const TWindow* window) const {
    if (mPending.empty()) return false;
    for (const TWindow* w = window; w; w = w->GetParent())
        if (Holds(mPending, w)) return true;
    return false;
}

// Takes over the window: it is detached from its parent and deleted at a later safe point. The
// root is refused except during Shutdown, and a second call for the same window is logged without
// queueing it again.
void TWindowManager::SafeDestroyWindow(TWindow* window) {
    if (!window) return;
    if (window == mRoot && !mShuttingDown) {
        WriteLog(TString::Format("Warning: SafeDestroyWindow refuses the root window[%p:%s]", Ptr(window),
                                 window->GetName()));
        return;
    }
    if (IsPendingDestruction(window)) {
        WriteLog(TString::Format("Warning:: Calling SafeDestroyWindow twice on the same window[%p:%s]", Ptr(window),
                                 window->GetName()));
    } else {
        // Left in its parent the window would be deleted a second time with the parent.
        if (TWindow* parent = window->GetParent()) parent->RemoveChild(window);
        mPending.push_back(window);
    }
    for (TMessage* message : mMessages) {
        // Climbing from each target also catches messages addressed to descendants of the window.
        // They stay in the queue with their data zeroed.
        for (TWindow* w = message->GetTarget(); w; w = w->GetParent()) {
            if (w == window) {
                message->SetData(0);
                break;
            }
        }
    }
    ForgetTracking(window);
}

void TWindowManager::DeletePendingWindows() {
    // Something up the stack may still run on behalf of these windows.
    if (mBusy > 0) return;
    DeletePendingNow();
}

void TWindowManager::SafePoint() {
    // HandleEvent and Update call this while holding one busy level themselves, so a count of 1
    // means nothing else is running. A count of 2 means they were entered from another dispatch or
    // a drawing, and the deletion waits.
    if (mBusy <= 1) DeletePendingNow();
}

void TWindowManager::DeletePendingNow() {
    if (mPending.empty()) return;
    // Windows queued by a destructor on the way are deleted in the same walk.
    while (!mPending.empty()) {
        TWindow* window = mPending.front();
        // Removed from the queue before the delete, because destructors may add or erase entries;
        // no iterator is kept across the delete for the same reason.
        mPending.pop_front();
        if (TWindow* parent = window->GetParent()) parent->RemoveChild(window);
        delete window;
    }
    Invalidate();
}

void TWindowManager::ForgetTracking(TWindow* window) {
    // Climbs the whole parent chain of the top modal, passing over ancestors that are not modals,
    // so lower modals drop the window too.
    for (TWindow* w = GetTopModal(); w; w = w->GetParent())
        if (w->IsKindOf(TModalWindow::ClassId())) static_cast<TModalWindow*>(w)->RemoveTracked(window);
}

// Removes every reference the manager holds to a window that is going away: focus, tracking,
// default focus, queues, message targets, modal stack and root. Many calls find nothing, since
// windows deleted through the queue were unlisted earlier.
void TWindowManager::OnWindowDestroyed(TWindow* window) {
    if (!window) return;
    if (mFocus == window) SetFocus(nullptr);
    ForgetTracking(window);
    if (mScript) mScript->OnWindowDestroyed(window);
    for (TWindow* w = GetTopModal(); w && w->IsKindOf(TModalWindow::ClassId()); w = w->GetParent()) {
        auto* modal = static_cast<TModalWindow*>(w);
        if (modal->GetDefaultFocus() == window) modal->SetDefaultFocus(nullptr);
    }
    // A window deleted by other hands must not be reached again through the manager.
    EraseWindow(mPending, window);
    EraseWindow(mTopWindows, window);
    for (TMessage* message : mMessages)
        if (message->GetTarget() == window) message->SetData(0);
    // PopModal has already unstacked the windows it queues, so this finds only a modal that is
    // deleted while still on the stack.
    auto stacked = std::find(mModals.begin(), mModals.end(), window);
    if (stacked != mModals.end()) {
        mModals.erase(stacked);
        mStackChanged = true;
        if (mScript) mScript->SetTopModal(GetTopModal());
    }
    if (mRoot == window) mRoot = nullptr;
}

void TWindowManager::Shutdown() {
    // Lets PopModal and SafeDestroyWindow accept the root, which they otherwise refuse; without it
    // the loop below would stop with the root still stacked.
    mShuttingDown = true;
    while (!mModals.empty()) {
        const size_t before = mModals.size();
        PopModal();
        if (mModals.size() == before) break;
    }
    DeletePendingNow();
    std::vector<TWindow*> tops = Snapshot(mTopWindows);
    // Emptied before the deletes, so the list never holds a window whose destructor is already
    // running.
    mTopWindows.clear();
    for (TWindow* window : tops) delete window;
    std::deque<TMessage*> messages;
    messages.swap(mMessages);
    for (TMessage* message : messages) delete message;
    mShuttingDown = false;
}

bool TWindowManager::OnMouseHover(TWindow*, const TPoint&) {
    return false;
}

// ---- event dispatch

void TWindowManager::HandleEvent(const TWindowEvent& event) {
    // Held for the whole dispatch, so windows destroyed by a handler are only queued and the
    // pointers used further down stay valid.
    TBusy busy(*this);
    TPlatform* platform = TPlatform::GetInstance();
    if (TAssetManager* assets = platform ? platform->GetAssetManager() : TAssetManager::GetInstance())
        assets->Update();
    // Messages queued earlier go out first, so the event meets the windows as those messages leave
    // them. The safe point follows, before any window pointer is taken for routing.
    DeliverMessages();
    if (event.kind == TWindowEvent::Close && mScript) mScript->Resume(0);
    SafePoint();

    // Read only now, because the messages and the resumed script may have pushed or popped modals.
    // With an empty stack the event is dropped.
    TModalWindow* top = GetTopModal();
    if (!top) return;
    switch (event.kind) {
    case TWindowEvent::LeftDown:
    case TWindowEvent::Button:
    case TWindowEvent::LeftUp:
    case TWindowEvent::Move:
    case TWindowEvent::Hover: RouteMouse(event, top); break;
    case TWindowEvent::Leave: RouteLeave(top); break;
    case TWindowEvent::KeyDown:
    case TWindowEvent::KeyUp:
    case TWindowEvent::Char: RouteKey(event, top); break;
    case TWindowEvent::Activate: break;
    default:
        DeliverMessages();
        top->HandleEvent(event, false);
        break;
    }
}

// Offers a mouse event in three stages: the windows tracked by the top modal, the windows on top,
// then the window under the point in the top modal. The first to handle it ends the routing.
// Returns from the tracked stage leave posted messages for the next delivery pass.
void TWindowManager::RouteMouse(const TWindowEvent& event, TModalWindow* top) {
    const TPoint p = event.point;
    TWindowEvent ev = event;

    if (!top->GetTracked().IsEmpty()) {
        const std::vector<TWindow*> snapshot = Snapshot(top->GetTracked());
        top->SetTrackedChanged(false);
        for (TWindow* w : snapshot) {
            // A window that left the list meanwhile may be gone: only the pointer is compared.
            if (!top->IsTracked(w)) continue;
            // A window that remains tracked after OnMouseLeave still receives the event below,
            // although the point lies outside it.
            if (!w->GetGlobalRect().Contains(p)) {
                w->OnMouseLeave();
                if (!top->IsTracked(w)) {
                    if (GetTopModal() != top) break;
                    continue;
                }
            }
            ev.point = p;
            w->ScreenToClient(ev.point);
            if (w->HandleEvent(ev, false)) return;
            if (GetTopModal() != top) return;
            // Windows that left the list are skipped above; those added are not in the snapshot.
            if (top->IsTrackedChanged()) top->SetTrackedChanged(false);
        }
        ev.point = p;
    }

    for (TWindow* w : Snapshot(mTopWindows)) {
        if (!IsTopWindow(w) || (w->GetFlags() & kLiveBits) != kLiveBits) continue;
        TPoint q = p;
        w->ScreenToClient(q);
        // The search takes a point relative to the listed window, the handler one relative to the
        // window found. With the listed window at (100,50) and a child at (10,5) in it, screen
        // point (115,60) is searched as (15,10) and handled by the child as (5,5).
        TWindow* target = w->FindWindowAt(q, -1);
        TWindowEvent copy = event;
        copy.point = p;
        target->ScreenToClient(copy.point);
        if (target->HandleEvent(copy, false)) {
            DeliverMessages();
            return;
        }
    }

    TPoint q = p;
    top->ScreenToClient(q);
    TWindow* target = top->FindWindowAt(q, -1);
    ev.point = p;
    target->ScreenToClient(ev.point);
    // Only an unhandled release posts this, so the press and the moves of the same click add no
    // message of their own.
    if (!target->HandleEvent(ev, false) && event.kind == TWindowEvent::LeftUp)
        PostMessage(new TMessage(TMessage::kPressAnyKey, "mouse:up", 0));
    DeliverMessages();
}

void TWindowManager::RouteLeave(TModalWindow* top) {
    if (!top->GetTracked().IsEmpty()) {
        const std::vector<TWindow*> snapshot = Snapshot(top->GetTracked());
        top->SetTrackedChanged(false);
        for (TWindow* w : snapshot) {
            // A leave handler can untrack windows later in the copy, or change the top modal,
            // which ends the loop.
            if (!top->IsTracked(w)) continue;
            w->OnMouseLeave();
            if (GetTopModal() != top) break;
            if (top->IsTrackedChanged()) top->SetTrackedChanged(false);
        }
    }
    DeliverMessages();
}

void TWindowManager::RouteKey(const TWindowEvent& event, TModalWindow* top) {
    TWindow* focus = mFocus;
    if (!focus) {
        top->HandleEvent(event, false);
        DeliverMessages();
        return;
    }
    if (!focus->HandleEvent(event, false) && event.kind == TWindowEvent::KeyDown) {
        // Negative codes are turned into a name by GetKeyName, the others are passed as a number:
        // -3 takes the "key:" form, 65 the "raw:" form. Without a focus window no such message is
        // posted.
        const TString name = event.code < 0 ? TString("key:") + GetKeyName(event.code)
                                            : TString("raw:") + TString(static_cast<uint32_t>(event.code));
        PostMessage(new TMessage(TMessage::kPressAnyKey, name, 0));
    }
    DeliverMessages();
}

// ---- frame

bool TWindowManager::Update(float) {
    TPlatform* platform = TPlatform::GetInstance();
    if (!platform) return false;
    // Has to come before the busy object below, since a restart is refused while mBusy is above
    // zero.
    RestartKeptFullScript();
    TBusy busy(*this);
    if (TTaskList* tasks = platform->GetTaskList()) tasks->RunAll(0);
    DeliverMessages();
    if (TModalWindow* top = GetTopModal()) top->RunTasks(0);
    SafePoint();
    return true;
}

bool TWindowManager::IsRenderDeviceAvailable() const {
    TPlatform* platform = TPlatform::GetInstance();
    return platform && platform->GetData() && platform->IsDeviceAvailable();
}

void TWindowManager::Draw() {
    mStackChanged = false;
    if (!GetTopModal()) return;
    TBusy busy(*this);
    if (IsRenderDeviceAvailable()) {
        TPlatform::GetInstance()->GetTaskList()->RunAll(1);
        if (TModalWindow* top = GetTopModal()) top->RunTasks(1);
    }
    // Cleared again because the tasks may have popped a modal. DrawModals reads the stack afresh,
    // so such a pop need not cost this frame its windows; only one during the drawing should stop
    // it.
    mStackChanged = false;
    TRenderer* renderer = TRenderer::PeekInstance();
    if (!renderer || !renderer->BeginDraw()) return;
    renderer->RequestDepthClear(1.0f);
    // Cleared before the drawing, so that a redraw flagged while the windows draw is kept for the
    // next frame.
    mRedraw = false;
    DrawModals();
    for (TWindow* window : Snapshot(mTopWindows))
        if (IsTopWindow(window)) window->DrawTree(0);
    // A movie shows over everything, as the player's window did over the device.
    if (TFlashHost* movie = mScript ? mScript->GetMovieHost() : nullptr) movie->Draw();
    renderer->EndDraw(1);
}

void TWindowManager::DrawModals() {
    if (mStackChanged || !IsRenderDeviceAvailable()) return;
    TModalWindow* top = GetTopModal();
    if (!top) return;
    TBusy busy(*this);
    if (mTopModalOnly) {
        top->DrawTree(0);
        return;
    }
    size_t lowest = 0;
    const TRect screen = mRoot ? mRoot->GetGlobalRect() : TRect();
    if (mRoot) {
        lowest = std::find(mModals.begin(), mModals.end(), mRoot) - mModals.begin();
        if (lowest == mModals.size()) lowest = 0;
    }
    // Searches from the top down for an opaque modal that covers the root's rectangle, and starts
    // the drawing there. With root, menu and dialog stacked and only menu opaque and full size,
    // lowest becomes 1 and root is not drawn. The decrement in the condition lets the unsigned
    // index reach lowest without wrapping.
    for (size_t i = mModals.size(); i-- > lowest;) {
        const TModalWindow* modal = mModals[i];
        // Without a root the screen rectangle says nothing about coverage, so all modals are
        // drawn.
        if (!mRoot || !(modal->GetFlags() & TWindow::kOpaque)) continue;
        const TRect r = modal->GetGlobalRect();
        if (r.left <= screen.left && r.top <= screen.top && r.right >= screen.right && r.bottom >= screen.bottom) {
            lowest = i;
            break;
        }
    }
    // A pop during the drawing changes the stack: draw from a copy and stop at the change.
    const std::vector<TModalWindow*> layers(mModals.begin() + static_cast<std::ptrdiff_t>(lowest), mModals.end());
    for (TModalWindow* modal : layers) {
        if (!IsRenderDeviceAvailable()) return;
        modal->DrawTree(0);
        if (mStackChanged) return;
    }
}

// ---- messages

void TWindowManager::PostMessage(TMessage* message) {
    // Takes ownership and only queues; DeliverMessages does the sending. A message for a window in
    // a doomed subtree is deleted at once.
    if (!message) return;
    if (TWindow* target = message->GetTarget(); target && IsInPendingSubtree(target)) {
        WriteLog(TString::Format("Warning: message[%s] for window[%p:%s], which is being destroyed, is dropped",
                                 message->GetName(), Ptr(target), target->GetName()));
        delete message;
        return;
    }
    mMessages.push_back(message);
}

void TWindowManager::DeliverMessages() {
    TBusy busy(*this);
    // Each delivery may run a script: the deliveries draw on the frame's script time, and what
    // is left when it is spent waits for the next frame.
    const TLuaBudget::TFrame frame;
    // What was queued when the pass began, then at most kPostedDuringADeliveryPass more: a
    // dialog that answers each message with another would keep the frame from ever ending.
    std::size_t left = mMessages.size() + kPostedDuringADeliveryPass;
    while (!mMessages.empty() && left > 0 && !TLuaBudget::FrameSpent()) {
        --left;
        TMessage* message = mMessages.front();
        // Taken off before delivery, because a handler can start a nested delivery pass, which
        // would otherwise send the same message again.
        mMessages.pop_front();
        DeliverMessage(message);
    }
}

void TWindowManager::DeliverMessage(TMessage* message) {
    if (!message) return;
    TBusy busy(*this);
    // Sets the current script round for this delivery and restores the former one on every return.
    // If a message of round 7 triggers the delivery of one of round 4, the value goes back to 7
    // afterwards.
    struct TRound {
        int& round;
        int kept;
        TRound(int& r, int now) : round(r), kept(r) { round = now; }
        ~TRound() { round = kept; }
    } round(mDeliveringScriptRound, message->GetScriptRound());
    if (message->GetType() == TMessage::kQuitNow) {
        delete message;
        if (TPlatform* platform = TPlatform::GetInstance()) platform->PostQuitMessage(0);
        return;
    }
    if (TWindow* target = message->GetTarget()) {
        // PostMessage made the same test, but the target or one of its ancestors may have been
        // queued for destruction since.
        if (IsInPendingSubtree(target)) {
            WriteLog(TString::Format("Warning: message[%s] for window[%p:%s], which is being destroyed, is dropped",
                                     message->GetName(), Ptr(target), target->GetName()));
            delete message;
            return;
        }
        target->SendMessage(message);
        return;
    }
    // A message without a target goes to the focus window, or to the top modal when nothing has
    // the focus. SendMessage takes ownership; with no receiver at all the message is deleted here.
    if (TWindow* receiver = mFocus ? mFocus : GetTopModal()) {
        receiver->SendMessage(message);
        return;
    }
    delete message;
}

// Takes ownership of both objects: they go to the script's queue, or are deleted together when
// there is no script.
void TWindowManager::OnScriptMessage(TMessage* message, TLuaFunction* command) {
    if (mScript) {
        mScript->QueueMessage(message, command);
        return;
    }
    WriteLog(TString::Format(
        "TWindowManager::OnScriptMessage dumps message[%p] command[%p] without processing [no script]",
        Ptr(message), Ptr(command)));
    delete message;
    delete command;
}

// ---- window script

void TWindowManager::SetScript(TWindowScript* script) {
    // Remembered so that setting the same script again does not add it to the platform's tasks
    // twice. The previous script is not deleted here, and null just detaches it.
    TWindowScript* previous = mScript;
    mScript = script;
    if (!mScript) return;
    if (TModalWindow* top = GetTopModal()) mScript->PushWindow(top);
    if (lua_State* L = mScript->GetOwnState()) {
        LuaBindMember(L, "SetTopModalOnly", this, &TWindowManager::SetTopModalOnly);
        LuaBindMember(L, "DoPopModal", this, &TWindowManager::DoPopModal);
        BindGameStateFunctions(L);
    }
    mScript->AddWindowType("XSellWindow", TXSellWindow::ClassId());
    if (script != previous)
        if (TPlatform* platform = TPlatform::GetInstance()) platform->AddTask(script);
}

void TWindowManager::DoLuaString(TWindow* context, const TString& code) {
    if (!mScript) {
        WriteLog("ERROR: TWindowManager::DoLuaString without a window script");
        return;
    }
    // The code runs with the given window as the script's current one, and the pop puts the former
    // one back.
    mScript->PushWindow(context);
    mScript->DoLuaString(code, -1);
    mScript->PopWindow();
}

void TWindowManager::StartScript(TScriptStarter starter) {
    // Kept beyond this call because RestartKeptFullScript runs it on each replacement script. With
    // no script yet it is only stored; SetScript does not run it.
    mScriptStarter = std::move(starter);
    if (mScript && mScriptStarter) mScriptStarter(*mScript);
}

// Replaces the windows' script when its memory stays full even after a collection, keeping only
// the root window, the windows on top and the script flag. Answers false, changing nothing, when
// no restart is due or one is not possible at this moment.
bool TWindowManager::RestartKeptFullScript() {
    TLuaMemory* memory = mScript ? TLuaMemory::Of(mScript->GetOwnState()) : nullptr;
    // Inside a dispatch, a draw or a run on the state, Lua or windows of the old script are
    // still on the stack.
    if (!memory || !memory->IsKeptFull() || mBusy > 0 || memory->IsInRun()) return false;
    // The shift by 20 turns bytes into whole MiB, rounding down: 67108864 is printed as 64.
    WriteLog(TString::FormatPrintf("Warning: %sthe windows' script state keeps %zu MiB of its %zu MiB after a "
                                   "full collection; the scripts' data is dropped and the windows' script starts "
                                   "again",
                                   memory->FilledAt().c_str(), memory->GetUsed() >> 20, memory->GetCap() >> 20));
    // The screens go with the script that built them (a level in progress with its window), and
    // so does what was queued for them or for it.
    while (!mModals.empty() && GetTopModal() != mRoot) {
        const size_t before = mModals.size();
        PopModal();
        if (mModals.size() == before) break;
    }
    ResumeTopClock();
    // Done while mScript still points to the old script, because OnWindowDestroyed reports each
    // deleted window to it.
    DeletePendingNow();
    std::deque<TMessage*> messages;
    messages.swap(mMessages);
    for (TMessage* message : messages) delete message;

    TWindowScript* old = mScript;
    const bool flag = old->GetScriptFlag();
    // Cleared first, so nothing reaches the old script through the manager while it is taken out
    // of the task list and deleted. It also makes SetScript see a different script and add the new
    // one as a task.
    mScript = nullptr;
    if (TPlatform* platform = TPlatform::GetInstance()) platform->RemoveTask(old);
    auto* script = new TWindowScript;
    script->SetScriptFlag(flag);
    // The console is moved to the new script before the old one is deleted, so it is not left
    // pointing at a dead script.
    LuaConsole().Rebind(old, script);
    delete old;
    SetScript(script);
    // Runs last, when SetScript has bound the functions and added the window type that the
    // starting script may use.
    if (mScriptStarter) mScriptStarter(*script);
    return true;
}

bool TWindowManager::SetScriptFlag(bool on) {
    return mScript ? mScript->SetScriptFlag(on) : false;
}

bool TWindowManager::AddWindowType(const TString& name, TClassId creator) {
    // A type offered before SetScript is refused with a log entry and not remembered for a later
    // script.
    if (!mScript) {
        WriteLog(TString::Format("ERROR: AddWindowType('%s') without a window script", name));
        return false;
    }
    mScript->AddWindowType(name, creator);
    return true;
}

} // namespace OC50

#pragma once

#include <cstddef>
#include <deque>
#include <functional>
#include <vector>

#include "core/foundation/TClassId.h"
#include "core/foundation/TPoint.h"
#include "core/foundation/TString.h"
#include "core/windows/lua_binding.h"

namespace OC50 {

class TWindow;
class TModalWindow;
class TScreen;
class TMessage;
class TLuaFunction;
class TWindowScript;
struct TWindowEvent;

// Owner of the top of the window tree: the root screen, the stack of modal windows, the windows
// on top of everything, the focus, the windows waiting to be deleted and the queue of window
// messages. It routes input events into the tree, runs the frame update and draws the tree.
// Main thread only.
//
// Windows are never deleted while code may still run on their behalf: a window handed to
// SafeDestroyWindow leaves the tree at once and is deleted at the next safe point (the start of
// an event dispatch, the end of an update), never inside a dispatch, update, draw or message
// delivery that is still running further up the stack.
class TWindowManager : public TLuaBindable {
public:
    TWindowManager();
    TWindowManager(const TWindowManager&) = delete;
    TWindowManager& operator=(const TWindowManager&) = delete;
    ~TWindowManager() override;

    // The platform's manager; before the platform exists (tools, tests) the first live manager.
    static TWindowManager* Instance();

    // ---- modal stack

    // Makes the screen the root and the first modal, sized to the renderer's viewport when a
    // renderer exists.
    void SetRootWindow(TScreen* screen);
    TScreen* GetRootWindow() const { return mRoot; }
    void PushModal(TModalWindow* modal);
    // Removes the top modal and queues it for deletion. The root stays until Shutdown.
    void PopModal();
    // Pops modals down to and including the one with that name or identity text (never the
    // root), then resumes the clock of the modal left on top.
    void DoPopModal(const TString& name);
    TModalWindow* GetTopModal() const { return mModals.empty() ? nullptr : mModals.back(); }
    std::size_t GetModalCount() const { return mModals.size(); }
    // What a script may push onto the stack: a loop of pushes would leave modals without end,
    // each taking every click.
    static constexpr std::size_t kMostModalsForScripts = 32;
    bool IsStackChanged() const { return mStackChanged; }
    // Whether a modal of the stack lies over the window's own modal. Windows on top of
    // everything, and windows of no modal on the stack, are never covered.
    bool IsCoveredByModal(const TWindow* window) const;
    void SetTopModalOnly(bool on) { mTopModalOnly = on; }
    bool IsTopModalOnly() const { return mTopModalOnly; }

    // ---- windows on top of everything (owned by the manager)

    // Puts the window in front of the list and answers its OnAttached.
    bool AddTopWindow(TWindow* window);
    // Takes it out without deleting it; false when it was not there.
    bool RemoveTopWindow(TWindow* window);
    bool IsTopWindow(const TWindow* window) const;

    // ---- focus

    // Answers whether the focus window differs afterwards. No window is told it lost the focus.
    bool SetFocus(TWindow* window);
    TWindow* GetFocus() const { return mFocus; }

    // ---- deferred destruction

    // Queues a window for deletion (a window still in a parent is taken out first). Queued
    // messages for it or its subtree lose their target; it leaves every tracked list.
    void SafeDestroyWindow(TWindow* window);
    // Deletes the queued windows; called from inside a dispatch, update, draw or delivery it
    // leaves them for the next safe point.
    void DeletePendingWindows();
    bool IsPendingDestruction(const TWindow* window) const;
    // From the window destructor: forgets the window everywhere the manager holds it.
    void OnWindowDestroyed(TWindow* window);
    // Takes the window out of the tracked lists of every modal on the stack.
    void ForgetTracking(TWindow* window);
    // Pops every modal (the root too), deletes the queued windows, the windows on top and the
    // queued messages.
    void Shutdown();

    void Invalidate() { mRedraw = true; }
    // Marks the live manager's screen for redraw; nothing without one.
    static void InvalidateInstance() {
        if (TWindowManager* manager = Instance()) manager->Invalidate();
    }
    bool NeedsRedraw() const { return mRedraw; }
    void ClearRedraw() { mRedraw = false; }
    void SetMoviePlaying(bool on) { mMoviePlaying = on; }
    bool IsMoviePlaying() const { return mMoviePlaying; }

    // No hover handling is installed.
    bool OnMouseHover(TWindow* window, const TPoint& point);

    // ---- events, frame, messages

    // Routes one input event into the tree: tracked windows, windows on top, the top modal or
    // the focus window. An unhandled left-button release and an unhandled key press with a focus
    // window reach the scripts as "mouse:up", "key:<name>" or "raw:<character>".
    void HandleEvent(const TWindowEvent& event);
    // Runs the platform's per-frame tasks, delivers messages, runs the top modal's tasks and
    // deletes the queued windows. The seconds are not used. False without the platform.
    bool Update(float seconds);
    // Runs the draw-pass tasks and draws the modal stack and the windows on top in one frame.
    void Draw();
    void DrawModals();

    // Owns the message from here on. One addressed to a window queued for deletion is dropped.
    void PostMessage(TMessage* message);
    // Delivers the queued messages, and those posted meanwhile up to kPostedDuringADeliveryPass;
    // the rest wait for a later pass.
    void DeliverMessages();
    static constexpr std::size_t kPostedDuringADeliveryPass = 10000;
    // What a script may post while this many messages wait is refused: messages a script posts
    // (and answers with more) are work queued for the game that must stay bounded.
    static constexpr std::size_t kMostWaitingForScripts = 1024;
    // A script's message answered with another, and that with another, this many times over: the
    // next answer is refused, so two dialogs (or one) echoing messages cannot keep the game busy.
    static constexpr int kMostScriptRounds = 8;
    // The script round of the message being delivered (0: none, or the engine's).
    int GetDeliveringScriptRound() const { return mDeliveringScriptRound; }
    void DeliverMessage(TMessage* message);
    size_t GetQueuedMessageCount() const { return mMessages.size(); }

    // A message no window handled goes to the window script; without one it is logged and
    // deleted. Owns the message (and the command) from here on.
    void OnScriptMessage(TMessage* message, TLuaFunction* command);

    // ---- window script

    // Attaches the script (null detaches). With the platform present the script becomes a task
    // of the platform's per-frame list, which owns it from then on.
    void SetScript(TWindowScript* script);
    TWindowScript* GetScript() const { return mScript; }
    // Runs Lua text in the window script with the window as its current window.
    void DoLuaString(TWindow* context, const TString& code);
    // Registers a window type with the script; false without a script.
    bool AddWindowType(const TString& name, TClassId creator);
    // Forwards to the script; false without one.
    bool SetScriptFlag(bool on);
    // What the game gives its window script once the engine has made it: its window types,
    // natives and main loop. Kept and run at once on the script attached; run again on each
    // script made by RestartKeptFullScript.
    using TScriptStarter = std::function<void(TWindowScript&)>;
    void StartScript(TScriptStarter starter);
    // When a run has left the script's state kept full, no script and none of the game's own
    // screens could run in it again: with one line, every modal is closed, the script is deleted
    // and a new one made and started. Only at a safe point outside any Lua call (the start of a
    // frame's update). True when it started the script again.
    bool RestartKeptFullScript();

private:
    // A modal pushed over another pauses the one below (its timers stand still); whatever pops
    // down to it starts it again.
    void ResumeTopClock();
    // Marks a dispatch, update, draw or delivery on the stack.
    class TBusy {
    public:
        explicit TBusy(TWindowManager& manager) : mManager(manager) { ++mManager.mBusy; }
        ~TBusy() { --mManager.mBusy; }
        TBusy(const TBusy&) = delete;
        TBusy& operator=(const TBusy&) = delete;

    private:
        TWindowManager& mManager;
    };

    // Deletes the queued windows when only the caller's own TBusy is on the stack.
    void SafePoint();
    void DeletePendingNow();
    bool IsInPendingSubtree(const TWindow* window) const;
    void RouteMouse(const TWindowEvent& event, TModalWindow* top);
    void RouteLeave(TModalWindow* top);
    void RouteKey(const TWindowEvent& event, TModalWindow* top);
    bool IsRenderDeviceAvailable() const;

    TScreen* mRoot = nullptr;
    bool mStackChanged = false;
    std::vector<TModalWindow*> mModals;  // bottom first
    std::deque<TWindow*> mPending;       // in the order handed over
    std::deque<TWindow*> mTopWindows;    // the most recently added first
    bool mMoviePlaying = false;
    bool mTopModalOnly = false;
    bool mRedraw = true;
    TWindow* mFocus = nullptr;
    TWindowScript* mScript = nullptr;
    TScriptStarter mScriptStarter;
    std::deque<TMessage*> mMessages;     // oldest first
    int mDeliveringScriptRound = 0;
    int mBusy = 0;
    bool mShuttingDown = false;
};

// Hands a window to the manager's deletion queue, or deletes it at once when no manager exists.
void DestroyWindowSafely(TWindow* window);

} // namespace OC50

#pragma once

#include <vector>

#include "core/foundation/TClassId.h"
#include "core/foundation/TPoint.h"
#include "core/foundation/TQzLinkList.h"
#include "core/foundation/TString.h"

namespace OC50 {

class TWindow;
class TModalWindow;
class TScreen;
class TMessage;
class TLuaFunction;
class TWindowScript;

// Owner of the top of the window tree: the root screen, the stack of modal windows, the focus
// and the windows waiting to be deleted at a safe moment. Main thread only.
class TWindowManager {
public:
    TWindowManager();
    TWindowManager(const TWindowManager&) = delete;
    TWindowManager& operator=(const TWindowManager&) = delete;
    virtual ~TWindowManager();

    // The live manager, or null before one exists (the first one made serves until it dies).
    static TWindowManager* Instance();

    // Makes the screen the root and the first modal. The caller sizes it.
    void SetRootWindow(TScreen* screen);
    TScreen* GetRootWindow() const { return mRoot; }
    void PushModal(TModalWindow* modal);
    // Removes the top modal and queues it for deletion; nothing on an empty stack.
    void PopModal();
    TModalWindow* GetTopModal() const { return mModals.empty() ? nullptr : mModals.back(); }

    // Answers whether the focus window differs afterwards.
    bool SetFocus(TWindow* window);
    TWindow* GetFocus() const { return mFocus; }

    // The caller has taken the window out of its parent; it is deleted at the next safe point.
    void SafeDestroyWindow(TWindow* window);
    void DeletePendingWindows();
    bool IsPendingDestruction(const TWindow* window) const;
    // From the window destructor: forgets the window as focus, tracked and default focus window.
    void OnWindowDestroyed(TWindow* window);
    // Takes the window out of the tracked lists of every modal on the stack.
    void ForgetTracking(TWindow* window);
    // Pops every modal and deletes the queued windows.
    void Shutdown();

    void Invalidate() { mRedraw = true; }
    bool NeedsRedraw() const { return mRedraw; }
    void ClearRedraw() { mRedraw = false; }

    // No hover handling is installed.
    bool OnMouseHover(TWindow* window, const TPoint& point);

    // A message no window handled goes to the window script; without one it is logged and
    // deleted. Owns the message (and the command) from here on.
    void OnScriptMessage(TMessage* message, TLuaFunction* command);

    // The script stays owned by whoever made it.
    void SetScript(TWindowScript* script);
    TWindowScript* GetScript() const { return mScript; }
    // Registers a window type with the script; false without a script.
    bool AddWindowType(const TString& name, TClassId creator);

private:
    TScreen* mRoot = nullptr;
    std::vector<TModalWindow*> mModals;  // bottom first
    TQzLinkList<TWindow*> mPending;
    TWindow* mFocus = nullptr;
    TWindowScript* mScript = nullptr;
    bool mRedraw = true;
    bool mDeleting = false;
};

// Hands a window to the manager's deletion queue, or deletes it at once when no manager exists.
void DestroyWindowSafely(TWindow* window);

} // namespace OC50

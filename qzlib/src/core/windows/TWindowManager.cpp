#include "core/windows/TWindowManager.h"

#include <algorithm>

#include "core/foundation/log.h"
#include "core/windows/TLuaFunction.h"
#include "core/windows/TMessage.h"
#include "core/windows/TModalWindow.h"
#include "core/windows/TScreen.h"
#include "core/windows/TWindowScript.h"
#include "core/windows/TWindowSpider.h"

namespace OC50 {

namespace {
TWindowManager* gInstance = nullptr;

// Erases the first entry holding the window; false when there is none.
bool EraseWindow(TQzLinkList<TWindow*>& list, const TWindow* window) {
    auto end = list.End();
    for (auto it = list.Begin(); !it->Equals(*end); it->Next()) {
        if (TWindow** slot = it->Get(); slot && *slot == window) {
            list.Erase(*it);
            return true;
        }
    }
    return false;
}
} // namespace

void DestroyWindowSafely(TWindow* window) {
    if (!window) return;
    if (gInstance)
        gInstance->SafeDestroyWindow(window);
    else
        delete window;  // without a manager there is no later safe point
}

TWindowManager::TWindowManager() {
    if (!gInstance) gInstance = this;
}

TWindowManager::~TWindowManager() {
    Shutdown();
    if (gInstance == this) gInstance = nullptr;
}

TWindowManager* TWindowManager::Instance() {
    return gInstance;
}

void TWindowManager::SetRootWindow(TScreen* screen) {
    if (!screen) return;
    mRoot = screen;
    PushModal(screen);
    screen->OnAttached();
}

void TWindowManager::PushModal(TModalWindow* modal) {
    if (!modal) return;
    if (std::find(mModals.begin(), mModals.end(), modal) != mModals.end()) {
        WriteLog(TString::Format("Warning: PushModal[%p:%s] is already on the modal stack",
                                 static_cast<const void*>(modal), modal->GetName()));
        return;
    }
    TModalWindow* old = GetTopModal();
    if (old && !old->GetTracked().IsEmpty()) {
        std::vector<TWindow*> tracked;
        auto end = old->GetTracked().End();
        for (auto it = old->GetTracked().Begin(); !it->Equals(*end); it->Next())
            if (TWindow* const* slot = it->Get()) tracked.push_back(*slot);
        for (TWindow* window : tracked)
            if (window->GetParentModal()) window->OnMouseLeave();
    }
    mModals.push_back(modal);
    if (old) {
        old->AddChild(modal, false);
        if (old->GetClock()) old->GetClock()->Pause();
    }
    SetFocus(modal);
    if (mScript) mScript->SetTopModal(modal);
    modal->OnAttached();
    if (modal->GetWidth() == 0 && modal->GetParent())
        modal->SetSize(modal->GetParent()->GetWidth(), modal->GetParent()->GetHeight());
    Invalidate();
}

void TWindowManager::PopModal() {
    if (mModals.empty()) return;
    TModalWindow* modal = mModals.back();
    if (TWindow* parent = modal->GetParent()) parent->RemoveChild(modal);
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
    TModalPoppedSpider popped;
    modal->ApplySpider(popped, false);
    Invalidate();
}

bool TWindowManager::SetFocus(TWindow* window) {
    TWindow* previous = mFocus;
    mFocus = window;
    if (window) window->OnSetFocus(previous);
    return mFocus != previous;
}

bool TWindowManager::IsPendingDestruction(const TWindow* window) const {
    auto end = mPending.End();
    for (auto it = mPending.Begin(); !it->Equals(*end); it->Next())
        if (TWindow* const* slot = it->Get(); slot && *slot == window) return true;
    return false;
}

void TWindowManager::SafeDestroyWindow(TWindow* window) {
    if (!window) return;
    if (IsPendingDestruction(window))
        WriteLog(TString::Format("Warning:: Calling SafeDestroyWindow twice on the same window[%p:%s]",
                                 static_cast<const void*>(window), window->GetName()));
    else
        mPending.PushBack(window);
    ForgetTracking(window);
}

void TWindowManager::DeletePendingWindows() {
    if (mPending.IsEmpty()) return;
    // Windows queued by a destructor on the way are deleted in the same walk.
    while (!mPending.IsEmpty()) {
        TWindow* window = mPending.Front();
        mPending.PopFront();
        delete window;
    }
    Invalidate();
}

void TWindowManager::ForgetTracking(TWindow* window) {
    for (TWindow* w = GetTopModal(); w; w = w->GetParent())
        if (w->IsKindOf(TModalWindow::ClassId())) static_cast<TModalWindow*>(w)->RemoveTracked(window);
}

void TWindowManager::OnWindowDestroyed(TWindow* window) {
    if (!window) return;
    if (mFocus == window) SetFocus(nullptr);
    ForgetTracking(window);
    for (TWindow* w = GetTopModal(); w && w->IsKindOf(TModalWindow::ClassId()); w = w->GetParent()) {
        auto* modal = static_cast<TModalWindow*>(w);
        if (modal->GetDefaultFocus() == window) modal->SetDefaultFocus(nullptr);
    }
    // A window deleted by other hands while queued or stacked must not be reached again.
    EraseWindow(mPending, window);
    mModals.erase(std::remove(mModals.begin(), mModals.end(), window), mModals.end());
    if (mRoot == window) mRoot = nullptr;
}

void TWindowManager::Shutdown() {
    while (!mModals.empty()) PopModal();
    DeletePendingWindows();
}

bool TWindowManager::OnMouseHover(TWindow*, const TPoint&) {
    return false;
}

void TWindowManager::OnScriptMessage(TMessage* message, TLuaFunction* command) {
    if (mScript) {
        mScript->QueueMessage(message, command);
        return;
    }
    WriteLog(TString::Format("TWindowManager::OnScriptMessage dumps message[%p] command[%p] without processing [no script]",
                             static_cast<const void*>(message), static_cast<const void*>(command)));
    delete message;
    delete command;
}

void TWindowManager::SetScript(TWindowScript* script) {
    mScript = script;
    if (mScript)
        if (TModalWindow* top = GetTopModal()) mScript->PushWindow(top);
}

bool TWindowManager::AddWindowType(const TString& name, TClassId creator) {
    if (!mScript) {
        WriteLog(TString::Format("ERROR: AddWindowType('%s') without a window script", name));
        return false;
    }
    mScript->AddWindowType(name, creator);
    return true;
}

} // namespace OC50

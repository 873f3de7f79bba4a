#include "core/windows/TModalWindow.h"

#include <algorithm>

#include "core/windows/TWindowManager.h"

namespace OC50 {

namespace {
// Creator-shaped, so a registry that calls class ids as creators learns there is no creator.
TWindow* ModalClassTag() {
    return reinterpret_cast<TWindow*>(reinterpret_cast<void*>(&ModalClassTag));
}
} // namespace

TClassId TModalWindow::ClassId() {
    return reinterpret_cast<TClassId>(&ModalClassTag);
}

TModalWindow::TModalWindow() : mTasks(std::make_unique<TTaskList>()), mClock(TClock::Create()) {
    SetConstructionFlags(kModal);
}

TModalWindow::~TModalWindow() {
    // The timers of this layer end with it; their windows are told through the tasks.
    mTasks.reset();
}

const char* TModalWindow::GetClassName() const {
    return "TModalWindow";
}

bool TModalWindow::IsKindOf(TClassId id) const {
    return id == ClassId() || TWindow::IsKindOf(id);
}

bool TModalWindow::IsA(TClassId id) const {
    return IsKindOf(id);
}

bool TModalWindow::OnAttached() {
    if (mClock) mClock->Resume();
    return true;
}

void TModalWindow::OnSetFocus(TWindow* previous) {
    TWindow::OnSetFocus(previous);
    if (mDefaultFocus)
        if (TWindowManager* manager = TWindowManager::Instance()) manager->SetFocus(mDefaultFocus);
}

void TModalWindow::AddTracked(TWindow* window) {
    if (window && !IsTracked(window)) mTracked.PushBack(window);
}

void TModalWindow::RemoveTracked(TWindow* window) {
    if (!window) return;
    auto end = mTracked.End();
    for (auto it = mTracked.Begin(); !it->Equals(*end); it->Next()) {
        TWindow** slot = it->Get();
        if (slot && *slot == window) {
            mTracked.Erase(*it);
            mTrackedChanged = true;
            window->OnMouseLeave();
            return;
        }
    }
}

bool TModalWindow::IsTracked(const TWindow* window) const {
    auto end = mTracked.End();
    for (auto it = mTracked.Begin(); !it->Equals(*end); it->Next())
        if (const TWindow* const* slot = it->Get(); slot && *slot == window) return true;
    return false;
}

void TModalWindow::SetCoverChild(TWindow* child, bool covers) {
    auto found = std::find(mCoverChildren.begin(), mCoverChildren.end(), child);
    if (covers && found == mCoverChildren.end()) mCoverChildren.push_back(child);
    if (!covers && found != mCoverChildren.end()) mCoverChildren.erase(found);
    const bool opaque = !mCoverChildren.empty();
    if (opaque != ((GetFlags() & kOpaque) != 0)) ModifyFlags(kOpaque, opaque);
}

void TModalWindow::AddTask(TTask* task) {
    if (mTasks && task) mTasks->Add(task);
}

void TModalWindow::RunTasks(int pass) {
    if (mTasks) mTasks->RunAll(pass);
}

void TModalWindow::DeleteTasks() {
    if (mTasks) mTasks->DeleteAll();
}

void TModalWindow::SetDefaultFocus(TWindow* window) {
    mDefaultFocus = window;
    TWindowManager* manager = TWindowManager::Instance();
    if (window && manager && manager->GetFocus() == this) manager->SetFocus(window);
}

} // namespace OC50

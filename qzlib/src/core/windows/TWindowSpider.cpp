/*
 * Implements the visits that windows apply to their direct children. Each one answers true, so no
 * visitor cuts the walk short, and deeper levels are reached only where a visit applies a spider
 * to the child in turn.
 */
#include "core/windows/TWindowSpider.h"

#include <algorithm>

#include "core/windows/TModalWindow.h"
#include "core/windows/TWindow.h"
#include "core/windows/TWindowManager.h"

namespace OC50 {

TWindowSpider::~TWindowSpider() = default;

bool ChildrenDelete::Visit(TWindow* child) {
    mWindow->RemoveChild(child);
    if (mManager)
        mManager->SafeDestroyWindow(child);
    else
        DestroyWindowSafely(child);
    return true;
}

bool TLeaveSpider::Visit(TWindow* child) {
    // Only the notice depends on tracking; the descent below goes on under an untracked child too.
    if (mModal->IsTracked(child)) child->OnMouseLeave();
    child->ApplySpider(*this, false);
    return true;
}

bool GetLargest::Visit(TWindow* child) {
    mRight = std::max(mRight, child->GetRect().right);
    mBottom = std::max(mBottom, child->GetRect().bottom);
    return true;
}

bool TWindowClearFlags::Visit(TWindow* child) {
    // Bits outside the mask are dropped: flags 7 with mask 5 leave 5.
    child->SetFlags(child->GetFlags() & mMask);
    if (mRecursive) child->ApplySpider(*this, false);
    return true;
}

} // namespace OC50

bool TModalPoppedSpider::Visit(OC50::TWindow* child) {
    TModalPoppedSpider below;
    child->ApplySpider(below, false);
    child->OnModalPopped();
    return true;
}

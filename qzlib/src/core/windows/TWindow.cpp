/*
 * Maintains a tree of windows: ownership of children, rectangles relative to the parent, placement
 * from a description, input, messages, timers and drawing. The child list runs from front to back,
 * so hit tests walk it forwards and DrawTree walks it backwards. Upward walks generally end at a
 * window flagged kModal, which also holds the tracking and cover records and the timer tasks of
 * the windows below it. Init runs with children still to come and PostChildrenInit after them,
 * which lets a placement that lacked a size or a parent extent be settled in the second pass.
 * Changes of geometry, visibility or the tree call InvalidateInstance on the window manager.
 */
#include "core/windows/TWindow.h"

#include <algorithm>
#include <atomic>
#include <climits>
#include <cmath>
#include <vector>

#include "core/foundation/log.h"
#include "core/render/TRenderer.h"
#include "core/shell/TWindowEvent.h"
#include "core/windows/TImage.h"
#include "core/windows/TLuaMessageWrapper.h"
#include "core/windows/TMessage.h"
#include "core/windows/TModalWindow.h"
#include "core/windows/TScreen.h"
#include "core/windows/TText.h"
#include "core/windows/TWindowManager.h"
#include "core/windows/TWindowSpider.h"
#include "core/windows/TWindowStyle.h"

namespace OC50 {

namespace {

std::atomic<uint32_t> gSerialCounter{0};
// A one-shot switch shared by all windows: the next Char event that reaches HandleEvent clears it
// and is dropped.
bool gSwallowNextChar = false;

// Clip rectangles of the subtree being drawn; the outermost is the root screen.
std::vector<TRect> gClipStack;

// Coordinates are summed in 64 bits and clamped here, since signed overflow is undefined:
// 2147483647 + 10 stays 2147483647.
int32_t Saturate(int64_t value) {
    return static_cast<int32_t>(std::clamp<int64_t>(value, INT32_MIN, INT32_MAX));
}

bool IsEmptyRect(const TRect& r) {
    return r.right <= r.left || r.bottom <= r.top;
}

bool IsMouseKind(int32_t kind) {
    return kind == TWindowEvent::LeftDown || kind == TWindowEvent::Button || kind == TWindowEvent::LeftUp ||
           kind == TWindowEvent::Move || kind == TWindowEvent::Hover;
}

bool HasBoth(uint32_t flags) {
    return (flags & (TWindow::kEnabled | TWindow::kVisible)) == (TWindow::kEnabled | TWindow::kVisible);
}

// A description's integer: the number truncated toward zero, kept inside the int range.
int64_t ReadInt(const TWindowStyle& style, const char* key, int64_t defaultValue) {
    const double value = style.GetFloat(key, static_cast<double>(defaultValue));
    // NaN passes through clamp unchanged and has no integer value, so it counts as a missing key.
    // Otherwise clamping comes before the cast, which would be undefined for numbers out of range;
    // -12.9 gives -12.
    if (std::isnan(value)) return defaultValue;
    return static_cast<int64_t>(std::trunc(std::clamp<double>(value, INT32_MIN, INT32_MAX)));
}

// The innermost clip wins. Before the first one is pushed the root screen's rectangle is the
// limit, and with no screen there is practically none.
TRect CurrentClip() {
    if (!gClipStack.empty()) return gClipStack.back();
    if (TWindowManager* manager = TWindowManager::Instance())
        if (TScreen* root = manager->GetRootWindow()) return root->GetGlobalRect();
    return TRect(INT32_MIN, INT32_MIN, INT32_MAX, INT32_MAX);
}

// The cover bookkeeping of a window and of every window below it, for a modal they leave.
void UncoverSubtree(TModalWindow* modal, TWindow* window) {
    modal->SetCoverChild(window, false);
    const TWindow::TChildList& children = window->GetChildren();
    auto end = children.End();
    for (auto it = children.Begin(); !it->Equals(*end); it->Next())
        if (TWindow* const* slot = it->Get()) UncoverSubtree(modal, *slot);
}

} // namespace

// A class id is the address of that class's static Create, so casting it back gives the function
// that makes the window. A zero id gives null.
TWindow* GetWindowCreator(TClassId id) {
    if (!id) return nullptr;
    auto creator = reinterpret_cast<TWindowCreator>(id);
    TWindow* made = creator();
    if (reinterpret_cast<void*>(made) == reinterpret_cast<void*>(creator)) return nullptr;
    return made;
}

// ---- TWindowAnim

TWindowAnim::TWindowAnim(TWindow* window) : TAnimTask(nullptr), mWindow(window) {}

TWindowAnim::~TWindowAnim() {
    // Window and task point at each other, and whichever goes first clears the other's pointer.
    // The comparison protects a newer task that the window may have by then.
    if (mWindow && mWindow->mAnim == this) mWindow->mAnim = nullptr;
}

bool TWindowAnim::Animate() {
    // A task whose window is gone or has detached it has nothing left to run and returns false.
    if (!mWindow) return false;
    return mWindow->OnTimer();
}

// ---- construction and class

TWindow* TWindow::Create() {
    return new TWindow();
}

TClassId TWindow::ClassId() {
    return reinterpret_cast<TClassId>(&TWindow::Create);
}

TWindow::TWindow() : mChildren(std::make_unique<TChildList>()) {
    // Relaxed order is enough, as the counter only has to hand out distinct numbers and guards no
    // other data.
    mSerial = gSerialCounter.fetch_add(1, std::memory_order_relaxed);
    // The low byte of the serial also sits in the top byte of the flags: serial 0x1FF puts 0xFF
    // there.
    mFlags = kEnabled | kVisible | ((mSerial & 0xFFu) << 24);
}

TWindow::~TWindow() {
    if (mAnim) {
        // The task is cut off rather than deleted, because it was handed to the modal's task list.
        mAnim->SetWindow(nullptr);
        mAnim = nullptr;
    }
    TWindowManager::InvalidateInstance();
    // The children lose their way up below, so the whole subtree leaves the cover record here.
    if (TModalWindow* modal = GetParentModal()) UncoverSubtree(modal, this);
    // The window owns its children. Each leaves the list before its deletion, so the list does not
    // hold a pointer to a destroyed window.
    while (!mChildren->IsEmpty()) {
        TWindow* child = mChildren->Front();
        mChildren->PopFront();
        // The child must not reach up into a window that is half destroyed.
        child->mParent = nullptr;
        delete child;
    }
    if (TWindowManager* manager = TWindowManager::Instance()) manager->OnWindowDestroyed(this);
}

const char* TWindow::GetClassName() const {
    return "TWindow";
}

bool TWindow::IsKindOf(TClassId id) const {
    // The end of the chain: a derived class compares its own id and then asks its base.
    return id == ClassId();
}

bool TWindow::IsA(TClassId id) const {
    return IsKindOf(id);
}

// ---- virtual operations with nothing to do in the base

bool TWindow::OnAttached() {
    // An override that returns false makes AddChild take the window out again and destroy it.
    return true;
}
void TWindow::Draw() {}
void TWindow::PostDraw() {}
void TWindow::OnModalPopped() {}
void TWindow::SetScroll(float, float) {}
bool TWindow::OnMessage(TMessage*) {
    // False means not handled here and in the input methods below, so SendMessage and HandleEvent
    // carry on to other windows.
    return false;
}
bool TWindow::OnTimer() {
    return false;
}
bool TWindow::OnMouseDown(const TPoint&) {
    return false;
}
bool TWindow::OnMouseButton(const TPoint&, int) {
    return false;
}
bool TWindow::OnMouseUp(const TPoint&) {
    return false;
}
bool TWindow::OnMouseMove(const TPoint&) {
    return false;
}
bool TWindow::OnMouseLeave() {
    return false;
}
bool TWindow::Reserved21() {
    return false;
}
bool TWindow::OnChar(TString) {
    return false;
}
bool TWindow::OnKeyDown(int8_t, int) {
    return false;
}
bool TWindow::OnKeyUp(int8_t) {
    return false;
}
bool TWindow::OnMouseHover(const TPoint& point) {
    TWindowManager* manager = TWindowManager::Instance();
    return manager && manager->OnMouseHover(this, point);
}
void TWindow::OnSetFocus(TWindow*) {}
void TWindow::OnKillFocus(TWindow*) {}
void TWindow::OnFlagsChanged() {}

void TWindow::TrackMouse(bool on) {
    TModalWindow* modal = GetParentModal();
    // Tracking is kept by the modal, so a window without one above it cannot be tracked and the
    // call does nothing.
    if (!modal) return;
    if (on)
        modal->AddTracked(this);
    else
        modal->RemoveTracked(this);
}

// ---- initialisation from a description

void TWindow::Init(TWindowStyle& style) {
    // FindWindowAt reports a window that still has this flag, so an overriding Init has to call
    // this one.
    SetFlags(mFlags & ~kPendingInit);
    mName = style.GetString("name", "");
    // Not forced: a centred or far-aligned window with size 0 stays unplaced until
    // PostChildrenInit, when its size may be known.
    ApplyAlign(style, false);
}

void TWindow::PostChildrenInit(TWindowStyle& style) {
    if (!(mFlags & kPendingPostChildrenInit))
        WriteLog(TString::Format("TWindow[%p:%s:%s]::PostChildrenInit()", static_cast<const void*>(this),
                                 GetClassName(), mName));
    SetFlags(mFlags & ~kPendingPostChildrenInit);
    // Fitting comes first because centring and far alignment work from the final size.
    if (style.GetBool("fit", false)) FitToChildren();
    ApplyAlign(style, true);
}

// ---- children

bool TWindow::HasChild(const TWindow* child) const {
    auto end = mChildren->End();
    for (auto it = mChildren->Begin(); !it->Equals(*end); it->Next())
        if (TWindow* const* slot = it->Get(); slot && *slot == child) return true;
    return false;
}

// On success this window owns the child. A null child or one that would close a loop is refused
// and left alone, whereas a child whose OnAttached fails is destroyed, so the caller must not use
// it afterwards.
bool TWindow::AddChild(TWindow* child, bool attach) {
    if (!child) {
        WriteLog(TString::Format("ERROR: AddChild[%p:%s] was given no window", static_cast<const void*>(this), mName));
        return false;
    }
    // Starting at this window also catches a window added to itself. A loop in the parent links
    // would keep the upward walks from ending.
    for (const TWindow* w = this; w; w = w->mParent) {
        if (w == child) {
            WriteLog(TString::Format("ERROR: AddChild[%p:%s] refuses window[%p:%s], which would hold itself",
                                     static_cast<const void*>(this), mName, static_cast<const void*>(child),
                                     child->mName));
            return false;
        }
    }
    // In two child lists a window would be deleted twice: it leaves its old parent first.
    if (child->mParent && child->mParent != this) child->mParent->RemoveChild(child);
    // A new child goes to the front and so lies above its siblings; adding a present child again
    // keeps its place.
    if (!HasChild(child)) {
        mChildren->PushFront(child);
        child->SetParent(this);
    }
    // The size stays the same, but the call renews the cover record now that the parent, and
    // perhaps a modal, can be reached.
    child->SetSize(child->GetWidth(), child->GetHeight());
    if (attach && !child->OnAttached()) {
        // Parent link and list entry go before the destruction, so neither side can reach the
        // other during it.
        child->SetParent(nullptr);
        auto end = mChildren->End();
        for (auto it = mChildren->Begin(); !it->Equals(*end); it->Next()) {
            if (TWindow** slot = it->Get(); slot && *slot == child) {
                mChildren->Erase(*it);
                // The iterator stood on the erased entry and must not be moved on.
                break;
            }
        }
        DestroyWindowSafely(child);
        return false;
    }
    return true;
}

// Only unlinks: the child stays alive and the caller becomes responsible for it. A window that is
// not a child is ignored.
void TWindow::RemoveChild(TWindow* child) {
    if (!child) return;
    auto end = mChildren->End();
    for (auto it = mChildren->Begin(); !it->Equals(*end); it->Next()) {
        TWindow** slot = it->Get();
        if (!slot || *slot != child) continue;
        TWindowManager::InvalidateInstance();
        // The modal is found through the parent links, so its records must be cleared before
        // SetParent cuts them.
        if (TModalWindow* modal = child->GetParentModal()) {
            modal->RemoveTracked(child);
            UncoverSubtree(modal, child);
        }
        child->SetParent(nullptr);
        mChildren->Erase(*it);
        return;
    }
}

TWindow* TWindow::SetParent(TWindow* parent) {
    TWindow* old = mParent;
    // Sets the link alone; the child lists are the caller's business.
    mParent = parent;
    return old;
}

TModalWindow* TWindow::GetParentModal() const {
    // The walk begins at the parent, so a modal does not find itself. The nearest window flagged
    // kModal decides: if it is not a TModalWindow the answer is null, even with another modal
    // further up.
    for (TWindow* w = mParent; w; w = w->mParent) {
        if (w->mFlags & kModal)
            return w->IsKindOf(TModalWindow::ClassId()) ? static_cast<TModalWindow*>(w) : nullptr;
    }
    return nullptr;
}

// ---- flags

void TWindow::SetFlags(uint32_t flags) {
    const uint32_t old = mFlags;
    // Taken before the change, so that the end can tell a window that has just stopped being live
    // from one that was not live before.
    const bool wasLive = IsEnabledAndVisible();
    if (const uint32_t fixed = (old ^ flags) & kFixedFlags; fixed != 0)
        WriteLog(TString::Format(
            "Warning: SetFlags[%p:%s] will ignore your attempt to change these unchangeable flags: %08x",
            static_cast<const void*>(this), mName, fixed));
    // Fixed bits come from the old value and changeable ones from the new. With changeable bits
    // 0110, old 1100 and new 0011 give 1000 | 0010 = 1010.
    mFlags = (old & ~kChangeableFlags) | (flags & kChangeableFlags);
    if (mFlags != old) OnFlagsChanged();
    if ((mFlags ^ old) & kVisible) TWindowManager::InvalidateInstance();
    TModalWindow* modal = GetParentModal();
    if (!modal) return;
    UpdateCover();
    if (wasLive && !IsEnabledAndVisible()) {
        TLeaveSpider leave(modal);
        ApplySpider(leave, false);
        // The spider visits the windows below, not this one, so its own leave call is made here.
        if (modal->IsTracked(this)) OnMouseLeave();
    }
}

void TWindow::ModifyFlags(uint32_t mask, bool set) {
    SetFlags(set ? (mFlags | mask) : (mFlags & ~mask));
}

bool TWindow::IsEnabledAndVisible() const {
    for (const TWindow* w = this; w; w = w->mParent) {
        // The nearest modal has the last word, so the state of windows above it does not matter. A
        // chain that meets no modal counts as not live.
        if (w->mFlags & kModal) return HasBoth(w->mFlags);
        if (!HasBoth(w->mFlags)) return false;
    }
    return false;
}

bool TWindow::IsLive() const {
    for (const TWindow* w = this; w; w = w->mParent) {
        if (!HasBoth(w->mFlags)) return false;
        if (w->mFlags & kModal) return true;
    }
    // Unlike IsEnabledAndVisible, a chain without a modal is live here, which lets hit tests work
    // in a tree that has none.
    return true;
}

TString TWindow::GetIdString() const {
    // Hexadecimal, padded with spaces to eight characters: serial 255 gives six spaces and ff.
    return TString::Format("%8x", mSerial);
}

void TWindow::UpdateCover() {
    TModalWindow* modal = GetParentModal();
    if (!modal) return;
    bool covers = false;
    // An opaque window covers the modal when its visible part contains the modal's whole
    // rectangle. Otherwise false is recorded, which also withdraws an earlier cover.
    if (mFlags & kOpaque) covers = GetVisibleRect().Contains(modal->GetGlobalRect());
    modal->SetCoverChild(this, covers);
}

// ---- geometry

void TWindow::SetPosition(int x, int y) {
    const int64_t width = GetWidth();
    const int64_t height = GetHeight();
    // The window keeps its size unless the far edge would pass the int range: x = 2147483600 with
    // width 100 ends at 2147483647 and is 47 wide.
    mRect = TRect(x, y, Saturate(x + width), Saturate(y + height));
    TWindowManager::InvalidateInstance();
}

void TWindow::SetSize(int width, int height) {
    // A negative size would make a rectangle that holds nothing and breaks the measures.
    mRect.right = Saturate(static_cast<int64_t>(mRect.left) + std::max(width, 0));
    mRect.bottom = Saturate(static_cast<int64_t>(mRect.top) + std::max(height, 0));
    TWindowManager::InvalidateInstance();
    UpdateCover();
}

TRect TWindow::GetGlobalRect() const {
    if (!mParent) return mRect;
    // Offsets add up along the parent chain: a parent at 100 and a child at 20 with width 50 give
    // 120 to 170.
    const TRect parent = mParent->GetGlobalRect();
    const int64_t left = static_cast<int64_t>(parent.left) + mRect.left;
    const int64_t top = static_cast<int64_t>(parent.top) + mRect.top;
    return TRect(Saturate(left), Saturate(top), Saturate(left + GetWidth()), Saturate(top + GetHeight()));
}

TRect TWindow::GetVisibleRect() const {
    TRect rect = GetGlobalRect();
    if (IsKindOf(TScreen::ClassId())) return rect;
    // A modal, like a window without a parent, is cut by the root screen instead of by its parent.
    // Other windows are cut by each ancestor in turn until a modal or the screen ends the
    // recursion.
    if (IsKindOf(TModalWindow::ClassId()) || !mParent) {
        TWindowManager* manager = TWindowManager::Instance();
        if (TScreen* root = manager ? manager->GetRootWindow() : nullptr) rect.Intersection(rect, root->GetVisibleRect());
    } else {
        rect.Intersection(rect, mParent->GetVisibleRect());
    }
    rect.left = std::max(rect.left, 0);
    rect.top = std::max(rect.top, 0);
    return rect;
}

void TWindow::ClientToScreen(TPoint& point) const {
    const TRect g = GetGlobalRect();
    point = TPoint(Saturate(static_cast<int64_t>(point.x) + g.left), Saturate(static_cast<int64_t>(point.y) + g.top));
}

void TWindow::ScreenToClient(TPoint& point) const {
    const TRect g = GetGlobalRect();
    point = TPoint(Saturate(static_cast<int64_t>(point.x) - g.left), Saturate(static_cast<int64_t>(point.y) - g.top));
}

void TWindow::ClientToParent(TPoint& point) const {
    // A single step up the chain, unlike ClientToScreen, which adds the offsets of all ancestors.
    point = TPoint(Saturate(static_cast<int64_t>(point.x) + mRect.left),
                   Saturate(static_cast<int64_t>(point.y) + mRect.top));
}

void TWindow::ParentToClient(TPoint& point) const {
    point = TPoint(Saturate(static_cast<int64_t>(point.x) - mRect.left),
                   Saturate(static_cast<int64_t>(point.y) - mRect.top));
}

// ---- search and messages

TWindow* TWindow::FindChild(const TString& name, int depth) const {
    // The window itself is tested first, then its subtrees from front to back, and the first match
    // wins. Depth 1 reaches the direct children, while a negative depth moves away from 0 and so
    // does not limit the search.
    if (mName == name) return const_cast<TWindow*>(this);
    if (depth == 0) return nullptr;
    auto end = mChildren->End();
    for (auto it = mChildren->Begin(); !it->Equals(*end); it->Next()) {
        TWindow* const* slot = it->Get();
        if (!slot) continue;
        if (TWindow* found = (*slot)->FindChild(name, depth - 1)) return found;
    }
    return nullptr;
}

// Takes ownership of the message: it is deleted once handled or when nobody takes it, or else
// passed to the window manager. The caller must not touch it after the call.
void TWindow::SendMessage(TMessage* message) {
    if (!message) return;
    for (TWindow* w = this; w; w = w->mParent) {
        if (w->OnMessage(message)) {
            delete message;
            return;
        }
        if (!(w->mFlags & kModal)) continue;
        if (w->IsKindOf(TModalWindow::ClassId())) {
            // The modal itself has already declined, so its default focus window gets a chance
            // before the script does.
            if (TWindow* focus = static_cast<TModalWindow*>(w)->GetDefaultFocus()) {
                TMessage* offered = message;
                // A wrapper over a value that holds no message is offered as itself.
                if (message->IsKindOf(TLuaMessageWrapper::ClassId()))
                    if (TMessage* held = static_cast<TLuaMessageWrapper*>(message)->GetWrappedMessage()) offered = held;
                if (focus->OnMessage(offered)) {
                    // What is deleted is the message that was sent, not the wrapped one that may
                    // have been offered in its place.
                    delete message;
                    return;
                }
            }
        }
        if (TWindowManager* manager = TWindowManager::Instance()) {
            manager->OnScriptMessage(message, nullptr);
        } else {
            WriteLog(TString::Format("Warning: message[%p:%s] reached modal window[%p:%s] with no window manager",
                                     static_cast<const void*>(message), message->GetName(),
                                     static_cast<const void*>(w), w->mName));
            delete message;
        }
        return;
    }
    delete message;
}

// ---- timer

TWindowAnim* TWindow::GetWindowAnim() {
    if (mAnim) return mAnim;
    // A modal runs its own timer. GetParentModal starts above the window and would give it an
    // outer modal or none.
    TModalWindow* owner =
        IsKindOf(TModalWindow::ClassId()) ? static_cast<TModalWindow*>(this) : GetParentModal();
    if (!owner) {
        WriteLog(TString::Format("ERROR: Window[%p:%s] has no modal window to run its timer",
                                 static_cast<const void*>(this), mName));
        return nullptr;
    }
    mAnim = new TWindowAnim(this);
    owner->AddTask(mAnim);
    // The timer follows the modal's clock rather than one of its own.
    mAnim->SetClock(owner->GetClock());
    return mAnim;
}

bool TWindow::SetTimer(int period, int mode) {
    TWindowAnim* anim = GetWindowAnim();
    if (!anim) return false;
    // A negative period counts as 0, since -1 converted to unsigned would be 4294967295. A later
    // call reschedules the same task.
    anim->Schedule(static_cast<uint32_t>(std::max(period, 0)), mode);
    return true;
}

TWindowAnim* TWindow::DetachWindowAnim() {
    TWindowAnim* anim = mAnim;
    // Both links are cut, so the old task finds no window when it runs, and the next SetTimer
    // makes a new one.
    if (anim) anim->SetWindow(nullptr);
    mAnim = nullptr;
    return anim;
}

// ---- visitors

void TWindow::ApplySpider(TWindowSpider& spider, bool reverse) {
    TChildIter it = reverse ? mChildren->RBegin() : mChildren->Begin();
    TChildIter end = reverse ? mChildren->REnd() : mChildren->End();
    while (!it->Equals(*end)) {
        TWindow** slot = it->Get();
        TWindow* child = slot ? *slot : nullptr;
        // Moving on first lets the visitor take the visited child out of the list.
        it->Next();
        if (child == nullptr) continue;
        // False from the visitor ends the walk. Only direct children are visited; a visitor that
        // wants deeper levels calls ApplySpider on the child.
        if (!spider.Visit(child)) return;
    }
}

void TWindow::DeleteChildren() {
    ChildrenDelete spider(this, TWindowManager::Instance());
    ApplySpider(spider, false);
}

// ---- placement

void TWindow::ApplyAlign(TWindowStyle& style, bool force) {
    // The axes are settled separately, so one can be placed while the other still waits for a size
    // or a parent extent.
    ApplyAlignX(style, force);
    ApplyAlignY(style, force);
}

namespace {

// One axis of a description: its keys, its bits of "align" and the window's current extent.
struct AlignAxis {
    const char* posKey;
    const char* sizeKey;
    // Each axis has its own bits in the one align number, 1 and 2 across, 4 and 8 down: 9 centres
    // across and aligns to the far edge down.
    int centreBit;
    int farBit;
    int64_t currentSize;
    int64_t parentExtent;
};

// Where a described axis lands; false when it stays as it is (a relative placement in a parent
// with no extent yet, or an empty size that is not forced).
bool PlaceFromStyle(const TWindowStyle& style, bool force, bool hasParent, const AlignAxis& axis,
                           int64_t& p, int64_t& s) {
    p = ReadInt(style, axis.posKey, 0);
    s = ReadInt(style, axis.sizeKey, axis.currentSize);
    int64_t align = ReadInt(style, "align", -1);
    // A negative number has to become 0 first, because -1 has every bit set and would read as
    // centred and far at once.
    if (align < 0) align = 0;
    const bool centre = (align & axis.centreBit) != 0;
    const bool far = (align & axis.farBit) != 0;
    const bool relative = s < 0 || s >= TWindow::kFirstFarEdgeCode || p >= TWindow::kFirstCenterCode || centre || far;
    // Against an extent of 0 the result would be wrong for good, as a nonzero coordinate is kept
    // by later passes.
    if (hasParent && relative && axis.parentExtent == 0) return false;
    if (!force && s == 0 && (centre || far || p >= TWindow::kFirstCenterCode)) return false;
    TWindow::PlaceAxis(p, s, hasParent, axis.parentExtent, centre, far);
    return true;
}

} // namespace

void TWindow::ApplyAlignX(TWindowStyle& style, bool force) {
    int64_t x = 0;
    int64_t w = 0;
    const AlignAxis axis{"x", "w", 1, 2, GetWidth(), mParent ? mParent->GetWidth() : 0};
    if (!PlaceFromStyle(style, force, mParent != nullptr, axis, x, w)) return;
    // Zero stands for not yet set: a position or size that is already nonzero is kept, so the
    // second pass fills only what the first left open. ApplyAlignY follows the same rule.
    SetPosition(mRect.left != 0 ? mRect.left : Saturate(x), mRect.top);
    SetSize(GetWidth() != 0 ? GetWidth() : Saturate(w), GetHeight());
}

void TWindow::ApplyAlignY(TWindowStyle& style, bool force) {
    int64_t y = 0;
    int64_t h = 0;
    const AlignAxis axis{"y", "h", 4, 8, GetHeight(), mParent ? mParent->GetHeight() : 0};
    if (!PlaceFromStyle(style, force, mParent != nullptr, axis, y, h)) return;
    SetPosition(mRect.left, mRect.top != 0 ? mRect.top : Saturate(y));
    SetSize(GetWidth(), GetHeight() != 0 ? GetHeight() : Saturate(h));
}

// Turns p and s from a description's codes into plain coordinates in the parent. Values near
// kCenter and kMax are offsets from the parent's centre and far edge.
void TWindow::PlaceAxis(int64_t& p, int64_t& s, bool hasParent, int64_t parentExtent, bool centre, bool far) {
    const bool centred = p >= kFirstCenterCode && p < kFirstFarEdgeCode;
    // A centre-coded position is left alone here, as ResolveCoord takes half the size off by
    // itself and the shift would count twice.
    if (!centred) {
        if (centre) {
            if (s == 0) return;
            // The position names the middle: p = 100 with s = 40 starts at 80.
            p -= s / 2;
        } else if (far) {
            if (s == 0) return;
            // The position names the far edge: p = 100 with s = 40 starts at 60.
            p -= s;
        }
    }
    if (!hasParent) return;
    // A far-edge size says where the window ends. In a parent of 200, p = 20 and s = kMax - 10
    // give 200 - 10 - 20 = 170, so it ends at 190.
    if (s >= kFirstFarEdgeCode) {
        if (p >= kFirstCenterCode)
            ResolveCoordAndSize(p, s, parentExtent);
        else
            s = parentExtent + (s - kMax) - p;
        return;
    }
    if (s >= 0) {
        ResolveCoord(p, s, parentExtent);
        return;
    }
    // A negative size extends back from the position: p = 100 with s = -30 becomes p = 70 and s =
    // 30.
    s = -s;
    if (s >= kFirstFarEdgeCode) {
        // Reaching to the far edge from before the position has no sensible reading: the size
        // is taken as reaching from the position to the far edge, as a positive one would.
        if (p >= kFirstCenterCode)
            ResolveCoordAndSize(p, s, parentExtent);
        else
            s = parentExtent + (s - kMax) - p;
        return;
    }
    ResolveCoord(p, s, parentExtent);
    p -= s;
}

void TWindow::ResolveCoord(int64_t& p, int64_t ownSize, int64_t parentExtent) {
    // In a parent of 200, kMax - 10 gives 190, and kCenter + 5 with size 40 gives 80 + 5 = 85.
    // Plain coordinates stay as they are.
    if (p >= kFirstFarEdgeCode)
        p = parentExtent + (p - kMax);
    else if (p >= kFirstCenterCode)
        p = (parentExtent - ownSize) / 2 + (p - kCenter);
}

void TWindow::ResolveCoordAndSize(int64_t& p, int64_t& s, int64_t parentExtent) {
    if (p >= kFirstFarEdgeCode) {
        p = parentExtent + (p - kMax);
        // Uses the position just resolved: in a parent of 200, kMax - 50 and kMax - 10 give p =
        // 150 and s = 40.
        s = parentExtent + (s - kMax) - p;
    } else if (p >= kFirstCenterCode) {
        const int64_t c = p - kCenter;
        const int64_t m = s - kMax;
        const int64_t h = m / 2;
        if (c >= 0) {
            // The window is as large as the parent allows around the shifted centre. With parent
            // 200, c = 10 and m = -20, p = 30 and s = 160: it ends at 190 around 110.
            p = 2 * c - h;
            s = parentExtent + m - 2 * c;
        } else {
            // The mirrored case: c = -10 and m = -20 give p = 10 and s = 160, ending at 170 around
            // 90.
            p = -h;
            s = parentExtent + m + 2 * c;
        }
    } else {
        s = parentExtent + (s - kMax) - p;
    }
}

void TWindow::FitToChildren() {
    GetLargest largest(GetWidth(), GetHeight());
    ApplySpider(largest, false);
    SetSize(largest.GetRight(), largest.GetBottom());
}

// ---- input

void TWindow::SetSwallowNextChar(bool on) {
    gSwallowNextChar = on;
}

bool TWindow::IsSwallowingNextChar() {
    return gSwallowNextChar;
}

// Offers the event to this window, then to the sibling behind it at that point, then to the
// parent, until one handles it or a modal window stops it. The point is in this window's own
// coordinates for mouse events.
bool TWindow::HandleEvent(const TWindowEvent& event, bool keepFocus) {
    bool handled = false;
    switch (event.kind) {
    case TWindowEvent::LeftDown: handled = OnMouseDown(event.point); break;
    case TWindowEvent::Button: handled = OnMouseButton(event.point, event.code); break;
    case TWindowEvent::LeftUp: handled = OnMouseUp(event.point); break;
    case TWindowEvent::Move: handled = OnMouseMove(event.point); break;
    case TWindowEvent::Hover: handled = OnMouseHover(event.point); break;
    case TWindowEvent::KeyDown:
        handled = OnKeyDown(static_cast<int8_t>(event.code & 0xFF), static_cast<int>(event.modifiers));
        break;
    case TWindowEvent::KeyUp: handled = OnKeyUp(static_cast<int8_t>(event.code & 0xFF)); break;
    case TWindowEvent::Char:
        if (gSwallowNextChar) {
            gSwallowNextChar = false;
            return true;
        }
        handled = OnChar(event.code > 0 ? TString(static_cast<uint32_t>(event.code)) : TString());
        break;
    default: break;
    }

    if (event.kind == TWindowEvent::LeftDown && !keepFocus) {
        TWindow* focusable = nullptr;
        // The nearest focusable window at or above the clicked one gets the focus. If the focus
        // really moves, the click ends here even when OnMouseDown did not handle it.
        for (TWindow* w = this; w; w = w->mParent) {
            if ((w->mFlags & kFocusable) && w->IsEnabledAndVisible()) {
                focusable = w;
                break;
            }
        }
        TWindowManager* manager = TWindowManager::Instance();
        if (focusable && manager && manager->GetFocus() != focusable && manager->SetFocus(focusable)) return true;
    }

    if (handled) return true;
    // An event does not leave its modal layer.
    if (mFlags & kModal) return false;

    TWindowEvent copy = event;
    const bool mouse = IsMouseKind(event.kind);
    if (mouse) ClientToParent(copy.point);
    if (!mParent) return false;

    // Whatever lies behind this window under the pointer gets the event next.
    TChildIter it = mParent->mChildren->Begin();
    TChildIter end = mParent->mChildren->End();
    for (; !it->Equals(*end); it->Next())
        if (TWindow** slot = it->Get(); slot && *slot == this) break;
    // Stepping past this window leaves the iterator on the siblings behind it, so the ones in
    // front are not asked again.
    if (!it->Equals(*end)) it->Next();
    TWindow* behind = mParent->ChildAtPointFrom(copy.point, std::move(it));
    // ChildAtPointFrom returns the parent itself when no sibling lies under the point.
    if (behind != mParent) {
        TPoint screen = copy.point;
        mParent->ClientToScreen(screen);
        TPoint inBehind = screen;
        behind->ScreenToClient(inBehind);
        // The search goes down to the deepest window under the pointer, so the event starts again
        // from the bottom of that subtree.
        TWindow* target = behind->FindWindowAt(inBehind, -1);
        copy.point = screen;
        if (mouse) target->ScreenToClient(copy.point);
        return target->HandleEvent(copy, keepFocus);
    }
    return mParent->HandleEvent(copy, keepFocus);
}

TWindow* TWindow::FindWindowAt(const TPoint& point, int depth) {
    if (mFlags & kPendingInit) {
        WriteLog(TString::Format("ERROR: %s[%s][%p] being used before TWindow::Init() was called in the base "
                                 "class. Are you forgetting to call the base class?",
                                 GetClassName(), mName, static_cast<const void*>(this)));
        // Cleared after the report, so a window is logged for this at most once unless the flag is
        // set again.
        mFlags &= ~kPendingInit;
    }
    if (mFlags & kPendingPostChildrenInit) {
        WriteLog(TString::Format("ERROR: %s[%s][%p] being used before TWindow::PostChildrenInit() was called in "
                                 "the base class. Are you forgetting to call the base class?",
                                 GetClassName(), mName, static_cast<const void*>(this)));
        mFlags &= ~kPendingPostChildrenInit;
    }
    // Null is possible only at depth 0. Deeper searches return this window when no child is hit,
    // even for a point outside it.
    if (depth == 0) return GetClientRect().Contains(point) ? this : nullptr;
    TWindow* child = ChildAtPoint(point);
    if (child == this) return this;
    const TPoint inChild(Saturate(static_cast<int64_t>(point.x) - child->mRect.left),
                         Saturate(static_cast<int64_t>(point.y) - child->mRect.top));
    // A negative depth is kept at -1, which means down to the deepest window.
    return child->FindWindowAt(inChild, depth < 0 ? -1 : depth - 1);
}

TWindow* TWindow::ChildAtPoint(const TPoint& point) const {
    return ChildAtPointFrom(point, mChildren->Begin());
}

TWindow* TWindow::ChildAtPointFrom(const TPoint& point, TChildIter from) const {
    if (from) {
        auto end = mChildren->End();
        for (; !from->Equals(*end); from->Next()) {
            TWindow* const* slot = from->Get();
            // Child rectangles are in this window's coordinates, as the point is. The first hit is
            // the frontmost child, because the list starts at the front.
            if (slot && (*slot)->IsLive() && (*slot)->mRect.Contains(point)) return *slot;
        }
    }
    return const_cast<TWindow*>(this);
}

// ---- drawing

bool TWindow::DrawTree(int pass) {
    if (!(mFlags & kVisible)) return false;
    // Inside a frame the renderer's clip stack is the clip, and each window draws in its own
    // viewport; outside one (and before the first display mode) the tree keeps its own.
    TRenderer* renderer = TRenderer::PeekInstance();
    const bool drawing = renderer && renderer->IsDrawing() && !renderer->GetData()->clipStack.empty();
    const TRect global = GetGlobalRect();
    TRect clip;
    clip.Intersection(drawing ? renderer->GetClipRect() : CurrentClip(), global);
    // An empty clip ends the whole subtree, since the clips of children lie inside this one. The
    // result is still true: the window is visible, just not in view.
    if (IsEmptyRect(clip)) return true;
    gClipStack.push_back(clip);
    if (drawing) {
        renderer->PushViewport(global);
        renderer->PushClipRect(clip);
    }
    Draw();
    // Drawn from back to front, so that front windows paint over those behind them.
    TChildIter it = mChildren->RBegin();
    TChildIter end = mChildren->REnd();
    while (!it->Equals(*end)) {
        TWindow** slot = it->Get();
        TWindow* child = slot ? *slot : nullptr;
        it->Next();
        // Modal children are not drawn as part of their parent's subtree.
        if (child && !(child->mFlags & kModal)) child->DrawTree(pass);
    }
    PostDraw();
    // Uses the value taken before the pushes, so pushes and pops match even if the renderer's
    // state changed while the subtree was drawn.
    if (drawing) {
        renderer->PopViewport();
        renderer->PopClipRect();
    }
    gClipStack.pop_back();
    return true;
}

std::weak_ptr<void> TWindow::GetLifeToken() {
    // Made on first request. The weak pointer expires when the window's own reference goes with
    // it, which lets a holder check that the window still exists.
    if (!mLifeToken) mLifeToken = std::make_shared<char>(0);
    return mLifeToken;
}

// ---- casts

TText* CastToText(TWindow* window) {
    // The class check makes the static cast valid; null and windows of other classes give null.
    return window && window->IsKindOf(TText::ClassId()) ? static_cast<TText*>(window) : nullptr;
}

TImage* CastToImage(TWindow* window) {
    return window && window->IsKindOf(TImage::ClassId()) ? static_cast<TImage*>(window) : nullptr;
}

} // namespace OC50

#pragma once

#include <cstdint>
#include <memory>

#include "core/foundation/TAnimTask.h"
#include "core/foundation/TClassId.h"
#include "core/foundation/TQzLinkList.h"
#include "core/foundation/TRect.h"
#include "core/foundation/TString.h"

namespace OC50 {

class TWindow;
class TModalWindow;
class TWindowStyle;
class TWindowSpider;
class TMessage;
class TText;
class TImage;
class TButton;
struct TWindowEvent;

// Makes a new window of one class. A window class's id is the address of its creator.
using TWindowCreator = TWindow* (*)();

// Calls a registered class id as a creator: the new window, or null when the id belongs to a
// class without a creator (its id function answers its own address).
TWindow* GetWindowCreator(TClassId id);

// A window's timer: a timed task in its modal window's task list, on that modal's clock.
class TWindowAnim : public TAnimTask {
public:
    explicit TWindowAnim(TWindow* window);
    ~TWindowAnim() override;

    // No window left: false, so the list deletes the task. Else the window's OnTimer.
    bool Animate() override;

    TWindow* GetWindow() const { return mWindow; }
    void SetWindow(TWindow* window) { mWindow = window; }

private:
    TWindow* mWindow = nullptr;
};

// A node of the window tree: a rectangle in its parent's coordinates, a name, flag bits and an
// ordered list of children (front first). Windows live on the main thread only.
class TWindow {
public:
    using TChildList = TQzLinkList<TWindow*>;
    using TChildIter = TChildList::TIterator;

    static constexpr uint32_t kModal = 0x1;
    static constexpr uint32_t kFocusable = 0x2;
    static constexpr uint32_t kBeginGroup = 0x8;
    static constexpr uint32_t kEnabled = 0x100;
    static constexpr uint32_t kVisible = 0x200;
    static constexpr uint32_t kOpaque = 0x1000;
    static constexpr uint32_t kPendingInit = 0x2000;
    static constexpr uint32_t kPendingPostChildrenInit = 0x4000;
    static constexpr uint32_t kSendToParent = 0x10000;
    static constexpr uint32_t kClose = 0x20000;
    static constexpr uint32_t kDefault = 0x40000;
    static constexpr uint32_t kCancel = 0x80000;
    static constexpr uint32_t kChangeableFlags = 0x00FFFF08;
    static constexpr uint32_t kFixedFlags = 0xFF0000F7;

    // Position and size encodings of window descriptions, named as the dialog scripts name them:
    // a value within kCodeReach of kCenter is an offset from the centre, one from
    // kMax - kCodeReach up an offset from the far edge (kMax puts it on the edge).
    static constexpr int kCenter = 80000;
    static constexpr int kMax = 160000;
    static constexpr int kCodeReach = 40000;
    static constexpr int kFirstCenterCode = kCenter - kCodeReach;
    static constexpr int kFirstFarEdgeCode = kMax - kCodeReach;

    static TWindow* Create();
    static TClassId ClassId();

    TWindow();
    TWindow(const TWindow&) = delete;
    TWindow& operator=(const TWindow&) = delete;

    virtual const char* GetClassName() const;
    virtual bool IsKindOf(TClassId id) const;
    virtual bool IsA(TClassId id) const;
    // Deletes the children; the caller has already taken this window out of its parent.
    virtual ~TWindow();

    // Called once the window is attached and live; false makes AddChild undo the attach.
    virtual bool OnAttached();
    // Every override calls the base first.
    virtual void Init(TWindowStyle& style);
    virtual void PostChildrenInit(TWindowStyle& style);
    virtual void Draw();
    virtual void PostDraw();
    // Puts the child in front of its siblings. False when the child refused the attach (it is
    // then queued for deletion) or cannot be added (null, this window or one of its ancestors:
    // logged, the child is left as it was).
    virtual bool AddChild(TWindow* child, bool attach);
    // Takes a child out of the list without deleting it; others are ignored.
    virtual void RemoveChild(TWindow* child);
    virtual void OnModalPopped();
    virtual void SetScroll(float position, float second);
    // True: handled (the sender deletes the message).
    virtual bool OnMessage(TMessage* message);
    // The timer step; false ends the timer task.
    virtual bool OnTimer();
    virtual void TrackMouse(bool on);
    virtual bool OnMouseDown(const TPoint& point);
    virtual bool OnMouseButton(const TPoint& point, int button);
    virtual bool OnMouseUp(const TPoint& point);
    virtual bool OnMouseMove(const TPoint& point);
    virtual bool OnMouseLeave();
    virtual bool Reserved21();
    virtual bool OnChar(TString character);
    virtual bool OnKeyDown(int8_t key, int modifiers);
    virtual bool OnKeyUp(int8_t key);
    virtual bool OnMouseHover(const TPoint& point);
    virtual void OnSetFocus(TWindow* previous);
    virtual void OnKillFocus(TWindow* next);
    virtual void OnFlagsChanged();

    // Flags.
    uint32_t GetFlags() const { return mFlags; }
    // Changes only the changeable bits; an attempt on a fixed bit is logged.
    void SetFlags(uint32_t flags);
    void ModifyFlags(uint32_t mask, bool set);
    void AddFlags(uint32_t mask) { ModifyFlags(mask, true); }
    void ClearFlags(uint32_t mask) { ModifyFlags(mask, false); }
    void SetEnabled(bool on) { ModifyFlags(kEnabled, on); }
    void SetVisible(bool on) { ModifyFlags(kVisible, on); }
    bool IsEnabledAndVisible() const;

    TString GetName() const { return mName; }
    void SetName(const TString& name) { mName = name; }
    uint32_t GetSerial() const { return mSerial; }
    // The serial as "%8x": how messages and the modal stack name a window.
    TString GetIdString() const;

    TWindow* GetParent() const { return mParent; }
    TWindow* SetParent(TWindow* parent);
    TModalWindow* GetParentModal() const;
    const TChildList& GetChildren() const { return *mChildren; }
    bool HasChild(const TWindow* child) const;

    // Geometry. Sizes and positions saturate at the int range instead of wrapping.
    const TRect& GetRect() const { return mRect; }
    void SetPosition(int x, int y);
    void SetSize(int width, int height);
    int GetWidth() const { return mRect.GetWidth(); }
    int GetHeight() const { return mRect.GetHeight(); }
    TRect GetClientRect() const { return TRect(0, 0, GetWidth(), GetHeight()); }
    TRect GetGlobalRect() const;
    TRect GetVisibleRect() const;
    void ClientToScreen(TPoint& point) const;
    void ScreenToClient(TPoint& point) const;
    void ClientToParent(TPoint& point) const;
    void ParentToClient(TPoint& point) const;

    // This window when it bears the name, else the first match among the children (front to
    // rear) searched with depth - 1. Depth 0: this window only; negative: the whole subtree.
    TWindow* FindChild(const TString& name, int depth) const;

    // Offers the message up the tree; owns it from here on.
    void SendMessage(TMessage* message);

    // Timer. A window with no modal window to run its timer gets none (logged, null).
    TWindowAnim* GetWindowAnim();
    bool SetTimer(int period, int mode);
    TWindowAnim* DetachWindowAnim();

    // Visits the direct children, front to rear (or rear to front with reverse).
    void ApplySpider(TWindowSpider& spider, bool reverse);
    void DeleteChildren();

    // Placement from a description.
    void ApplyAlign(TWindowStyle& style, bool force);
    void ApplyAlignX(TWindowStyle& style, bool force);
    void ApplyAlignY(TWindowStyle& style, bool force);
    void FitToChildren();
    // Resolves one axis: p and s are the encoded position and size, parentExtent the parent's
    // width or height. Without a parent only the alignment is applied.
    static void PlaceAxis(int64_t& p, int64_t& s, bool hasParent, int64_t parentExtent, bool centre, bool far);
    static void ResolveCoord(int64_t& p, int64_t ownSize, int64_t parentExtent);
    static void ResolveCoordAndSize(int64_t& p, int64_t& s, int64_t parentExtent);

    // Input.
    bool HandleEvent(const TWindowEvent& event, bool keepFocus);
    TWindow* FindWindowAt(const TPoint& point, int depth);
    TWindow* ChildAtPoint(const TPoint& point) const;
    TWindow* ChildAtPointFrom(const TPoint& point, TChildIter from) const;
    // Whether the window and its ancestors up to its modal window take input.
    bool IsLive() const;
    // The next character event that reaches any window is consumed once this is set.
    static void SetSwallowNextChar(bool on);
    static bool IsSwallowingNextChar();

    // Draws the subtree; false when the window is hidden.
    bool DrawTree(int pass);

    // Expires when the window is deleted; what TWindowHandle checks.
    std::weak_ptr<void> GetLifeToken();

protected:
    // Constructors of derived classes set the fixed bits directly.
    void SetConstructionFlags(uint32_t bits) { mFlags |= bits; }

private:
    void UpdateCover();

    TWindow* mParent = nullptr;
    std::unique_ptr<TChildList> mChildren;
    TRect mRect;
    TString mName;
    uint32_t mFlags = 0;
    uint32_t mSerial = 0;
    TWindowAnim* mAnim = nullptr;
    std::shared_ptr<void> mLifeToken;  // made when first asked for

    friend class TWindowAnim;
};

// Safe down-casts: the window itself when it is of the class, else null.
TText* CastToText(TWindow* window);
TImage* CastToImage(TWindow* window);

} // namespace OC50

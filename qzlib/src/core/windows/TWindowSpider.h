#pragma once

#include <cstdint>

namespace OC50 {

class TWindow;
class TModalWindow;
class TWindowManager;

// A visitor that a window applies to its direct children (TWindow::ApplySpider).
class TWindowSpider {
public:
    TWindowSpider() = default;
    TWindowSpider(const TWindowSpider&) = delete;
    TWindowSpider& operator=(const TWindowSpider&) = delete;
    virtual ~TWindowSpider();
    // True: go on with the next child.
    virtual bool Visit(TWindow* child) = 0;
};

// Takes each child out of the window and queues it for deletion.
class ChildrenDelete : public TWindowSpider {
public:
    ChildrenDelete(TWindow* window, TWindowManager* manager) : mWindow(window), mManager(manager) {}
    bool Visit(TWindow* child) override;

private:
    TWindow* mWindow;
    TWindowManager* mManager;
};

// Tells every window of a subtree that the modal tracks that the pointer left it.
class TLeaveSpider : public TWindowSpider {
public:
    explicit TLeaveSpider(TModalWindow* modal) : mModal(modal) {}
    bool Visit(TWindow* child) override;

private:
    TModalWindow* mModal;
};

// The largest right and bottom edge among the children, starting from the window's own size.
class GetLargest : public TWindowSpider {
public:
    GetLargest(int width, int height) : mRight(width), mBottom(height) {}
    bool Visit(TWindow* child) override;
    int GetRight() const { return mRight; }
    int GetBottom() const { return mBottom; }

private:
    int mRight;
    int mBottom;
};

// Keeps only the masked flag bits of each child (and of their subtrees when recursive).
class TWindowClearFlags : public TWindowSpider {
public:
    TWindowClearFlags(uint32_t keepMask, bool recursive) : mMask(keepMask), mRecursive(recursive) {}
    bool Visit(TWindow* child) override;

private:
    uint32_t mMask;
    bool mRecursive;
};

} // namespace OC50

// Tells every window below a popped modal, deepest first, that its layer is gone.
class TModalPoppedSpider : public OC50::TWindowSpider {
public:
    bool Visit(OC50::TWindow* child) override;
};

#pragma once

#include <memory>

#include "core/windows/TWindow.h"

namespace OC50 {

// A window kept for later that may be deleted meanwhile: Get answers null once it is.
class TWindowHandle {
public:
    TWindowHandle() = default;
    explicit TWindowHandle(TWindow* window) { Set(window); }

    void Set(TWindow* window) {
        mWindow = window;
        mLife = window ? window->GetLifeToken() : std::weak_ptr<void>();
    }
    void Reset() { Set(nullptr); }
    TWindow* Get() const { return mWindow && !mLife.expired() ? mWindow : nullptr; }

private:
    TWindow* mWindow = nullptr;
    std::weak_ptr<void> mLife;
};

} // namespace OC50

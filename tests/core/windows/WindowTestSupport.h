#pragma once

// Shared pieces of the window tree tests: a window that records what happens to it, and a
// screen under a live window manager.

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "core/shell/TWindowEvent.h"
#include "core/windows/TModalWindow.h"
#include "core/windows/TScreen.h"
#include "core/windows/TWindow.h"
#include "core/windows/TWindowManager.h"

namespace qztest {

// What happened, in order, as "name:event" lines.
using Journal = std::vector<std::string>;

// A window that writes each call into a journal and answers as told.
class Probe : public OC50::TWindow {
public:
    Probe(Journal& journal, std::string name, OC50::TRect rect = OC50::TRect()) : mJournal(journal), mTag(std::move(name)) {
        SetName(mTag.c_str());
        SetPosition(rect.left, rect.top);
        SetSize(rect.GetWidth(), rect.GetHeight());
    }
    ~Probe() override {
        mJournal.push_back(mTag + ":deleted");
    }

    bool handleMouse = false;
    bool handleKeys = false;
    bool handleMessages = false;
    bool attach = true;
    int timerSteps = 0;  // OnTimer answers true until this many steps were made
    OC50::TPoint lastPoint;

    bool OnAttached() override { return Note("attached", attach); }
    void Draw() override { Note("draw", true); }
    bool OnMouseDown(const OC50::TPoint& p) override { lastPoint = p; return Note("down", handleMouse); }
    bool OnMouseUp(const OC50::TPoint& p) override { lastPoint = p; return Note("up", handleMouse); }
    bool OnMouseMove(const OC50::TPoint& p) override { lastPoint = p; return Note("move", handleMouse); }
    bool OnMouseLeave() override { return Note("leave", false); }
    bool OnKeyDown(int8_t key, int) override { return Note("key " + std::to_string(key), handleKeys); }
    bool OnChar(OC50::TString c) override { return Note(std::string("char ") + c.CStr(), handleKeys); }
    bool OnMessage(OC50::TMessage*) override { return Note("message", handleMessages); }
    bool OnTimer() override {
        Note("timer", true);
        return --timerSteps > 0;
    }
    void OnModalPopped() override { Note("popped", true); }
    void OnSetFocus(OC50::TWindow*) override { Note("focus", true); }

private:
    bool Note(const std::string& what, bool answer) {
        mJournal.push_back(mTag + ":" + what);
        return answer;
    }

    Journal& mJournal;
    std::string mTag;
};

// A window manager with an 800 x 600 screen as its root.
class ScreenWorld {
public:
    ScreenWorld() {
        screen = new OC50::TScreen();
        manager.SetRootWindow(screen);
        screen->SetSize(800, 600);
    }

    OC50::TWindowManager manager;
    OC50::TScreen* screen = nullptr;
};

inline OC50::TWindowEvent MakeEvent(int kind, OC50::TPoint point = OC50::TPoint(), int code = 0) {
    OC50::TWindowEvent event;
    event.kind = kind;
    event.point = point;
    event.code = code;
    return event;
}

} // namespace qztest

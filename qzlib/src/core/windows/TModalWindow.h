#pragma once

#include <map>
#include <memory>
#include <vector>

#include "core/foundation/TClock.h"
#include "core/foundation/TQzLinkList.h"
#include "core/foundation/TTaskList.h"
#include "core/windows/TWindow.h"

namespace OC50 {

class TTask;

// A window that starts a modal layer: input and messages rising through the tree stop here.
// It keeps the windows that track the mouse in its layer, the layer's timers and tasks on a
// clock of its own, and the window that takes the focus when the modal gets it.
class TModalWindow : public TWindow {
public:
    static TClassId ClassId();

    TModalWindow();
    ~TModalWindow() override;

    const char* GetClassName() const override;
    bool IsKindOf(TClassId id) const override;
    bool IsA(TClassId id) const override;
    // Resumes the clock; the first resume starts it at 0.
    bool OnAttached() override;
    // Grows to the extent of the children first.
    void PostChildrenInit(TWindowStyle& style) override;
    // Close requests pop the modal they name; "http=" links are opened.
    bool OnMessage(TMessage* message) override;
    // A press that no child took gives the focus back to the default focus window.
    bool OnMouseDown(const TPoint& point) override;
    // Passes the focus on to the default focus window.
    void OnSetFocus(TWindow* previous) override;
    // Enter runs the default button's command, Escape the cancel button's; unless that closed
    // the dialog, a default-action message follows.
    bool OnChar(TString character) override;
    // A registered hot key presses its button; the character of the same stroke is swallowed.
    bool OnKeyDown(int8_t key, int modifiers) override;

    // Binds a key name ("ctrl-S", "F1", "@a" for any modifiers) to a button below the modal;
    // an empty button name removes the key.
    virtual void RegisterHotKey(const TString& key, const TString& button);
    // The canonical form of a key name: modifiers as "shift-", "ctrl-", "alt-" in that order,
    // a one-character key upper-cased, a longer one lower-cased.
    static TString NormalizeHotKey(const TString& key);
    // Presses the named button below the modal (logged when there is none).
    void PressHotKey(const TString& button);

    // Appends a window once; the change flag is left alone.
    void AddTracked(TWindow* window);
    // Takes a tracked window out, sets the change flag and tells the window the pointer left.
    void RemoveTracked(TWindow* window);
    bool IsTracked(const TWindow* window) const;
    const TQzLinkList<TWindow*>& GetTracked() const { return mTracked; }
    bool IsTrackedChanged() const { return mTrackedChanged; }
    void SetTrackedChanged(bool changed) { mTrackedChanged = changed; }

    // Records whether the child covers the whole modal; the modal is opaque while one does.
    void SetCoverChild(TWindow* child, bool covers);

    void AddTask(TTask* task);
    void RunTasks(int pass);
    void DeleteTasks();
    std::shared_ptr<TClock> GetClock() const { return mClock; }

    void SetDefaultFocus(TWindow* window);
    TWindow* GetDefaultFocus() const { return mDefaultFocus; }

private:
    TQzLinkList<TWindow*> mTracked;
    bool mTrackedChanged = false;
    std::unique_ptr<TTaskList> mTasks;
    std::shared_ptr<TClock> mClock;
    TWindow* mDefaultFocus = nullptr;
    std::vector<TWindow*> mCoverChildren;
    std::map<TString, TString> mHotKeys;
};

} // namespace OC50

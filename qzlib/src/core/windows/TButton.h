#pragma once

#include <array>
#include <functional>
#include <memory>
#include <vector>

#include "core/foundation/TColor32.h"
#include "core/windows/TLayeredWindow.h"
#include "core/windows/TWindowSpider.h"

namespace OC50 {

class TLuaFunction;
class TTexture;

// Push, toggle and radio button. Each look is a layer of images; the pointer moves the button
// through its states, and a click runs its action and posts a message named after it.
class TButton : public TLayeredWindow {
public:
    static constexpr int kPush = 0;
    static constexpr int kToggle = 1;
    static constexpr int kRadio = 2;

    static constexpr int kNormal = 0;
    static constexpr int kPressed = 1;
    static constexpr int kRollover = 2;
    static constexpr int kActivated = 3;

    // Code run by a click before the command message is posted.
    class Action {
    public:
        Action() = default;
        Action(const Action&) = delete;
        Action& operator=(const Action&) = delete;
        virtual ~Action();
        virtual void Run(TButton* button) = 0;
    };

    // Queues a Lua function for the dialog's script, with a message naming the button.
    class LuaAction : public Action {
    public:
        // Takes ownership of the function.
        explicit LuaAction(TLuaFunction* function);
        ~LuaAction() override;
        void Run(TButton* button) override;

    private:
        std::unique_ptr<TLuaFunction> mFunction;
    };

    // Plays a sound by its asset name once. Until a sound system is installed buttons are
    // silent.
    using SoundPlayer = std::function<void(const TString& soundName)>;
    static void SetSoundPlayer(SoundPlayer player);

    static TWindow* Create();
    static TClassId ClassId();

    TButton();
    ~TButton() override;

    const char* GetClassName() const override;
    bool IsKindOf(TClassId id) const override;
    bool IsA(TClassId id) const override;
    bool OnAttached() override;
    void Init(TWindowStyle& style) override;
    void PostChildrenInit(TWindowStyle& style) override;
    bool OnMouseDown(const TPoint& point) override;
    bool OnMouseUp(const TPoint& point) override;
    bool OnMouseMove(const TPoint& point) override;
    bool OnMouseLeave() override;

    // The click: activated look, click sound, command, then the toggle. False when the button
    // left its dialog or the dialog is no longer on top.
    virtual bool Press();
    virtual void OnStateChange(int newState, int oldState);
    // Re-selects the layer even when the state does not change.
    virtual void SetState(int state);
    int GetState() const { return mState; }

    // Kinds other than push, toggle and radio keep their layer and are never toggled.
    void SetKind(int kind) { mKind = kind; }
    int GetKind() const { return mKind; }
    // Switching a radio button on switches off the others of its group.
    void SetToggleState(bool on);
    void Toggle();
    bool GetToggleState() const { return mToggled; }

    // Deletes the previous action.
    void SetAction(Action* action);
    Action* GetAction() const { return mAction.get(); }

    // The sound of a state (1 click, 2 rollover); an empty name removes it.
    void SetSound(const TString& name, int state);
    TString GetSound(int state) const;

    // Keeps a copy of the texture's pixels; a texture that cannot be read leaves the old mask.
    void SetMask(const std::shared_ptr<TTexture>& texture);
    bool HasMask() const { return !mMask.empty(); }

    // The text of the child text window named "label".
    void SetLabel(const TString& label);
    TString GetLabel() const;

    // Asks a "close" button's dialog to close, runs the action and posts the command message.
    // True when the action took the button out of the window tree.
    bool DoCommand();

    // Whether a point in the button's coordinates misses it (outside, or on a dark mask
    // pixel); a miss returns the button to normal.
    bool IsOffButton(const TPoint& point);

private:
    void PlaySound(int index) const;

    int mKind = kPush;
    int mState = kNormal;
    bool mToggled = false;
    std::unique_ptr<Action> mAction;
    std::array<TString, 3> mSounds;
    std::vector<TColor32> mMask;
    int mMaskWidth = 0;
    int mMaskHeight = 0;
};

// The window as a button, or null when it is none.
TButton* CastToButton(TWindow* window);

} // namespace OC50

// Switches off the other radio buttons of a button's group among its siblings. Applied twice to
// the parent, earliest sibling first: pass 0 finds where the group starts, pass 1 switches off.
class TRadioButtonSpider : public OC50::TWindowSpider {
public:
    explicit TRadioButtonSpider(OC50::TButton* on) : mOn(on) {}
    bool Visit(OC50::TWindow* child) override;
    void NextPass() { mPass = 1; }
    OC50::TWindow* GetGroupStart() const { return mGroupStart; }

private:
    int mPass = 0;
    bool mInGroup = false;
    OC50::TWindow* mGroupStart = nullptr;
    OC50::TButton* mOn;
};

// Finds a modal's default and cancel buttons (enabled and visible), depth first in child order.
class FindDefault : public OC50::TWindowSpider {
public:
    bool Visit(OC50::TWindow* child) override;
    OC50::TButton* GetDefault() const { return mDefault; }
    OC50::TButton* GetCancel() const { return mCancel; }

private:
    OC50::TButton* mDefault = nullptr;
    OC50::TButton* mCancel = nullptr;
};

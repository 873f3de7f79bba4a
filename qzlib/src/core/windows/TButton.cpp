/*
 * Turns pointer events, the toggle value and a style table into the button's look, sounds and
 * commands. Pointer handlers move the state between normal, pressed and rollover, and each change
 * passes through SetState to OnStateChange, which picks the layer to show and may play a sound. A
 * release on a pressed button goes through Press to DoCommand, which runs the button's own action
 * or posts a press message to the window manager. Init must set the kind before it reads the
 * graphics, since the kind decides how many looks are read. Two spiders at the end walk sibling or
 * nested windows, to clear a radio group and to find the default and cancel buttons.
 */
#include "core/windows/TButton.h"

#include <cmath>
#include <cstdint>
#include <utility>

#include <lua.hpp>

#include "core/foundation/TAsset.h"
#include "core/foundation/TAssetManager.h"
#include "core/foundation/log.h"
#include "core/render/TTexture.h"
#include "core/windows/TImage.h"
#include "core/windows/TLuaFunction.h"
#include "core/windows/TLuaTable.h"
#include "core/windows/TMessage.h"
#include "core/windows/TModalWindow.h"
#include "core/windows/TScreen.h"
#include "core/windows/TText.h"
#include "core/windows/TWindowManager.h"
#include "core/windows/TWindowScript.h"
#include "core/windows/TWindowStyle.h"

namespace OC50 {

namespace {

// Kept as a function static so that it exists on first use, whatever the start-up order of other
// code. It is empty until SetSoundPlayer fills it, and PlaySound is silent until then.
TButton::SoundPlayer& Player() {
    static TButton::SoundPlayer player;
    return player;
}

// A mask pixel this dark (every channel) lets clicks through.
constexpr int kMaskDark = 20;

// Null for an empty name, a failed load or an asset of another class; the class check is what
// makes the static cast valid.
std::shared_ptr<TTexture> LoadTexture(const TString& name) {
    TAssetManager* assets = TAssetManager::GetInstance();
    if (!assets || name.IsEmpty()) return {};
    std::shared_ptr<TAsset> asset = assets->LoadAsset(name, true, false);
    if (!asset || !asset->IsKindOf(TTexture::ClassId())) return {};
    return std::static_pointer_cast<TTexture>(asset);
}

// An image of the button's look, sized to its texture times the scale.
TImage* MakeImage(const std::shared_ptr<TTexture>& texture, double scale, bool rotate) {
    auto* image = new TImage(true);
    image->SetRotated(rotate);
    image->SetTexture(texture, static_cast<float>(scale));
    return image;
}

// The caller gives the message up here: it goes to the manager or is deleted, so it must not be
// touched afterwards.
void Post(TMessage* message) {
    if (TWindowManager* manager = TWindowManager::Instance()) {
        manager->PostMessage(message);
        return;
    }
    WriteLog(TString::Format("Warning: message[%s] dropped: no window manager", message->GetName()));
    delete message;
}

// Answers the button name held as its upvalue: the name never becomes Lua source.
int ButtonName(lua_State* L) {
    lua_pushvalue(L, lua_upvalueindex(1));
    return 1;
}

// The raw set bypasses any metatable on the globals. Each call replaces the global, so
// GetButtonName answers for the button whose action was bound last.
void BindButtonName(lua_State* L, const TString& name) {
    if (!L) return;
    lua_pushstring(L, "GetButtonName");
    lua_pushstring(L, name.CStr());
    lua_pushcclosure(L, &ButtonName, 1);
    lua_rawset(L, LUA_GLOBALSINDEX);
}

} // namespace

// ---- actions

TButton::Action::~Action() = default;

TButton::LuaAction::LuaAction(TLuaFunction* function) : mFunction(function) {}

TButton::LuaAction::~LuaAction() = default;

void TButton::LuaAction::Run(TButton* button) {
    const TString name = button ? button->GetName() : TString();
    auto* message = new TMessage(TMessage::kCommandOnly, TString("LuaAction:") + name, 0);
    TWindowManager* manager = TWindowManager::Instance();
    if (!manager) {
        WriteLog(TString::Format("Warning: Lua action of button[%s] dropped: no window manager", name));
        delete message;
        return;
    }
    // Bound before the command is handed over, so that the function finds this button's name when
    // it runs.
    if (TWindowScript* script = manager->GetScript()) BindButtonName(script->GetOwnState(), name);
    // The script takes its own handle on the function, so the button may click again.
    TLuaFunction* command = nullptr;
    // With the function's state closed the command stays null, and the message is still handed to
    // the manager.
    if (mFunction && mFunction->IsStateOpen()) {
        lua_State* L = mFunction->GetLuaState();
        if (mFunction->Push(L)) command = new TLuaFunction(L);
    }
    manager->OnScriptMessage(message, command);
}

// ---- construction and class

void TButton::SetSoundPlayer(SoundPlayer player) {
    Player() = std::move(player);
}

TWindow* TButton::Create() {
    return new TButton();
}

TClassId TButton::ClassId() {
    // The address of Create serves as the class id: it is unique in the program and needs no
    // registry.
    return reinterpret_cast<TClassId>(&TButton::Create);
}

// Four layers, 0 to 3: a push button uses the first three, toggle and radio buttons use all four.
TButton::TButton() : TLayeredWindow(4) {}

TButton::~TButton() {
    // Gives up mouse tracking if the button dies while hovered or pressed. It comes first because
    // the state change still reads the button's members.
    OnMouseLeave();
    mMask.clear();
    mAction.reset();
}

const char* TButton::GetClassName() const {
    return "TButton";
}

bool TButton::IsKindOf(TClassId id) const {
    return id == ClassId() || TLayeredWindow::IsKindOf(id);
}

bool TButton::IsA(TClassId id) const {
    return IsKindOf(id);
}

bool TButton::OnAttached() {
    SetState(kNormal);
    return true;
}

void TButton::Init(TWindowStyle& style) {
    TLayeredWindow::Init(style);
    const TString sound = style.GetString("sound", "");
    const TString rolloverSound = style.GetString("rolloversound", "");
    const TString mask = style.GetString("mask", "");
    const double type = style.GetFloat("type", 0.0);
    // Converting a non-finite or too large double to int is undefined, so such a type falls back
    // to kPush. A fraction is cut off: 2.7 gives 2.
    SetKind(std::isfinite(type) && std::fabs(type) < 1e9 ? static_cast<int>(type) : kPush);
    double scale = style.GetFloat("scale", 1.0);
    if (!std::isfinite(scale)) scale = 1.0;

    uint32_t flags = 0;
    if (style.GetBool("sendToParent", false)) flags |= kSendToParent;
    if (style.GetBool("beginGroup", false)) flags |= kBeginGroup;
    if (style.GetBool("close", false)) flags |= kClose;
    if (style.GetBool("default", false)) flags |= kDefault;
    if (style.GetBool("cancel", false)) flags |= kCancel;
    // Flags are only added here; a false entry in the style does not clear one that is already
    // set.
    if (flags) SetFlags(GetFlags() | flags);

    if (style.GetBool("on", false)) SetToggleState(true);
    if (sound.IsNotEmpty()) SetSound(sound, kPressed);
    if (rolloverSound.IsNotEmpty()) SetSound(rolloverSound, kRollover);
    if (mask.IsNotEmpty()) SetMask(LoadTexture(mask));

    if (std::unique_ptr<TLuaTable> graphics{style.GetTable("graphics")}) {
        const int count = mKind == kPush ? 3 : 4;
        uint32_t flip = 0;
        if (style.GetBool("hflip", false)) flip |= TImage::kFlipHorizontal;
        if (style.GetBool("vflip", false)) flip |= TImage::kFlipVertical;
        const bool rotate = style.GetBool("rotate", false);
        TImage* current = nullptr;
        for (int i = 0; i < count; ++i) {
            // Lua entries count from 1, layers from 0. With "a", "", "c", layers 0 and 1 show a
            // and layer 2 shows c; an empty first entry leaves layer 0 without an image.
            const TString name = graphics->GetString(i + 1, "");
            if (name.IsNotEmpty()) {
                current = MakeImage(LoadTexture(name), scale, rotate);
                current->SetName(TString::Format("image%d", i));
                current->SetDrawFlags(flip);
            }
            SelectLayer(i);
            // An empty entry shows the previous look in its layer too.
            if (current && !AddChild(current, true)) current = nullptr;
        }
        FitToChildren();
    }

    if (TLuaFunction* command = style.GetFunction("command")) SetAction(new LuaAction(command));
    // Ends the selection of a single look's layer left by the loop; PostChildrenInit picks the
    // normal look once the children exist.
    SelectLayer(kAllLayers);
}

void TButton::PostChildrenInit(TWindowStyle& style) {
    TLayeredWindow::PostChildrenInit(style);
    SetState(kNormal);
}

// ---- pointer

bool TButton::OnMouseDown(const TPoint& point) {
    // From rollover the mouse is tracked already, so tracking starts only when the button was at
    // rest.
    if (mState == kNormal) TrackMouse(true);
    SetState(kPressed);
    // Called for its side effect: a press outside the button or on a dark mask pixel puts the
    // state straight back to normal.
    IsOffButton(point);
    return true;
}

bool TButton::OnMouseUp(const TPoint& point) {
    // A release counts only if the button was hovered or pressed before; IsOffButton has already
    // reset the state when the point is off.
    if (mState == kNormal || IsOffButton(point)) return true;
    if (mState == kPressed && !Press()) return true;
    // The command may have hidden or disabled the button, which then must not stay in rollover.
    if (IsEnabledAndVisible())
        SetState(kRollover);
    else
        OnMouseLeave();
    return true;
}

bool TButton::OnMouseMove(const TPoint& point) {
    if (IsOffButton(point)) return false;
    // A pressed button stays pressed while the pointer moves on it; only a button at rest goes to
    // rollover.
    if (mState != kNormal) return true;
    SetState(kRollover);
    TrackMouse(true);
    return true;
}

bool TButton::OnMouseLeave() {
    if (mState != kNormal) {
        TrackMouse(false);
        SetState(kNormal);
    }
    return true;
}

// More than a test: when the answer is true, the button has also been put back to normal and its
// tracking ended.
bool TButton::IsOffButton(const TPoint& point) {
    if (!GetClientRect().Contains(point)) {
        OnMouseLeave();
        return true;
    }
    if (mMask.empty() || mMaskWidth <= 0 || mMaskHeight <= 0) return false;
    const float r = static_cast<float>(GetWidth()) / static_cast<float>(mMaskWidth);
    const float s = static_cast<float>(GetHeight()) / static_cast<float>(mMaskHeight);
    // Scales the point from button to mask pixels. A button 100 wide with a mask 50 wide has r =
    // 2, so x = 31 gives 15.5 and reads column 15.
    const double mx = std::trunc(static_cast<double>(point.x) / static_cast<double>(r));
    const double my = std::trunc(static_cast<double>(point.y) / static_cast<double>(s));
    // Written as a negated range test so that a NaN, which fails every comparison, counts as off
    // and never becomes an index.
    bool off = !(mx >= 0 && my >= 0 && mx < mMaskWidth && my < mMaskHeight);
    if (!off) {
        const TColor32 pixel =
            mMask[static_cast<std::size_t>(my) * static_cast<std::size_t>(mMaskWidth) + static_cast<std::size_t>(mx)];
        off = pixel.GetRed() < kMaskDark && pixel.GetGreen() < kMaskDark && pixel.GetBlue() < kMaskDark;
    }
    if (off) OnMouseLeave();
    return off;
}

// ---- states

void TButton::SetState(int state) {
    const int old = mState;
    mState = state;
    // Called even when the state is unchanged: SetToggleState and Toggle rely on this to show the
    // layer for a new toggle value.
    OnStateChange(state, old);
}

void TButton::OnStateChange(int newState, int oldState) {
    // kPressed is left out because Press plays that sound itself, when the click completes and not
    // when the mouse goes down.
    if (newState != oldState && newState != kPressed && oldState != kActivated && newState >= 0 &&
        newState < static_cast<int>(mSounds.size()) && IsEnabledAndVisible())
        PlaySound(newState);

    if (newState < kNormal || newState > kRollover) return;
    // Column of the layer table below. When off, states 0, 1, 2 show layers 0, 1, 2; when on, they
    // show 1, 0, 3, so state 1 previews the look the button will have after the click.
    const int t = mToggled ? 1 : 0;
    if (mKind == kPush) {
        SelectLayer(newState);
    } else if (mKind == kToggle || mKind == kRadio) {
        static constexpr int kLayerOf[3][2] = {{0, 1}, {1, 0}, {2, 3}};
        SelectLayer(kLayerOf[newState][t]);
    }
}

// True tells OnMouseUp that the button is still in use and may go to rollover; before each false,
// OnMouseLeave has already reset it.
bool TButton::Press() {
    // Announces the activation without storing it: mState stays kPressed.
    OnStateChange(kActivated, kPressed);
    if (IsEnabledAndVisible()) PlaySound(kPressed);
    // True means the button's own action ran and the button no longer hangs under the root window,
    // so toggling is skipped.
    if (DoCommand()) {
        OnMouseLeave();
        return false;
    }
    if (mKind == kRadio)
        SetToggleState(true);
    else if (mKind == kToggle)
        Toggle();
    TWindowManager* manager = TWindowManager::Instance();
    TModalWindow* modal = GetParentModal();
    // Only a button in the top modal window keeps its hover after a click; elsewhere it returns to
    // normal.
    if (manager && modal && modal == manager->GetTopModal()) return true;
    OnMouseLeave();
    return false;
}

void TButton::SetToggleState(bool on) {
    if (mKind == kRadio && on) {
        if (TWindow* parent = GetParent()) {
            // The first pass finds where this button's group starts, the second switches the
            // others off. Those calls pass false and so start no further walk.
            TRadioButtonSpider group(this);
            parent->ApplySpider(group, true);
            group.NextPass();
            parent->ApplySpider(group, true);
        }
    }
    mToggled = on;
    SetState(mState);
    if (TWindowManager* manager = TWindowManager::Instance()) manager->Invalidate();
}

void TButton::Toggle() {
    mToggled = !mToggled;
    SetState(mState);
}

// ---- command

void TButton::SetAction(Action* action) {
    // Takes ownership and deletes the action held before.
    mAction.reset(action);
}

bool TButton::DoCommand() {
    TWindowManager* manager = TWindowManager::Instance();
    if (GetFlags() & kClose) {
        if (TModalWindow* modal = GetParentModal()) {
            // The close message is posted before the action runs and before the press message.
            Post(new TMessage(TMessage::kCloseWindow, modal->GetIdString(), 0));
            if (TWindowScript* script = manager ? manager->GetScript() : nullptr)
                script->SetGlobalString("gReturnValue", GetName());
        }
    }

    TWindow* target = GetParent();
    if (GetFlags() & kSendToParent) {
        TModalWindow* top = manager ? manager->GetTopModal() : nullptr;
        // With kSendToParent the target is the parent of the top modal window, or null when no
        // modal is open.
        target = top ? top->GetParent() : nullptr;
    }
    auto* message = new TMessage(TMessage::kButtonPress, GetName(), reinterpret_cast<std::uintptr_t>(target));
    if (!mAction) {
        Post(message);
        return false;
    }

    // Held aside while it runs: an action that replaces the button's action must not delete
    // itself, and a command the action triggers does not run it again.
    std::unique_ptr<Action> running = std::move(mAction);
    running->Run(this);
    // An action set during the run wins, and the old one is then deleted at the end of this call.
    if (!mAction) mAction = std::move(running);

    TScreen* root = manager ? manager->GetRootWindow() : nullptr;
    // The action may have taken the button out of the window tree. Only if the walk up still
    // reaches the root is the press posted as usual; otherwise it is posted only for
    // kSendToParent, whose target is not the button's own parent.
    for (TWindow* w = GetParent(); w && root; w = w->GetParent()) {
        if (w == root) {
            Post(message);
            return false;
        }
    }
    if (GetFlags() & kSendToParent)
        Post(message);
    else
        delete message;
    return true;
}

// ---- sounds, mask, label

void TButton::SetSound(const TString& name, int state) {
    if (state < 0 || state >= static_cast<int>(mSounds.size())) {
        WriteLog(TString::Format("ERROR: Button[%s] has no sound for state %d", GetName(), state));
        return;
    }
    // The stored name carries the option word, and GetSound answers it that way: "click" becomes
    // "click?inmemory".
    mSounds[static_cast<std::size_t>(state)] = name.IsEmpty() ? TString() : name + "?inmemory";
}

TString TButton::GetSound(int state) const {
    if (state < 0 || state >= static_cast<int>(mSounds.size())) return TString();
    return mSounds[static_cast<std::size_t>(state)];
}

// The index is not checked here; callers must pass one within mSounds.
void TButton::PlaySound(int index) const {
    const TString& sound = mSounds[static_cast<std::size_t>(index)];
    if (sound.IsEmpty()) return;
    if (const SoundPlayer& player = Player()) player(sound);
}

void TButton::SetMask(const std::shared_ptr<TTexture>& texture) {
    if (!texture) return;
    void* bits = nullptr;
    int pitch = 0;
    if (!texture->Lock(&bits, &pitch, 1)) return;
    const uint32_t width = texture->GetWidth();
    const uint32_t height = texture->GetHeight();
    // Rows shorter than the image would read past the pixels.
    if (!bits || width > 0x7FFFFFFFu || height > 0x7FFFFFFFu || (height > 0 && pitch < static_cast<int>(width))) {
        texture->Unlock();
        WriteLog(TString::Format("ERROR: Button[%s] cannot read its mask", GetName()));
        return;
    }
    std::vector<TColor32> mask(static_cast<std::size_t>(width) * height);
    const auto* pixels = static_cast<const TColor32*>(bits);
    // The pitch counts pixels, not bytes. With width 50 and pitch 64, row 2 starts at pixel 128 of
    // the texture and at 100 of the packed copy.
    for (uint32_t y = 0; y < height; ++y)
        for (uint32_t x = 0; x < width; ++x)
            mask[static_cast<std::size_t>(y) * width + x] = pixels[static_cast<std::size_t>(y) * static_cast<std::size_t>(pitch) + x];
    texture->Unlock();
    // Replaced only after a complete copy, so a null, unlockable or unreadable texture leaves the
    // earlier mask in force.
    mMask = std::move(mask);
    mMaskWidth = static_cast<int>(width);
    mMaskHeight = static_cast<int>(height);
}

void TButton::SetLabel(const TString& label) {
    if (TText* text = CastToText(FindChild("label", -1))) text->SetText(label);
}

TString TButton::GetLabel() const {
    if (TText* text = CastToText(FindChild("label", -1))) return text->GetText();
    return TString();
}

TButton* CastToButton(TWindow* window) {
    return window && window->IsKindOf(TButton::ClassId()) ? static_cast<TButton*>(window) : nullptr;
}

} // namespace OC50

using OC50::CastToButton;
using OC50::TButton;
using OC50::TWindow;

// With children A (begins a group), B, C (begins a group), D, E and D switched on, pass 0 stops at
// D with C as the start. The next pass skips A and B, then clears C and E.
bool TRadioButtonSpider::Visit(TWindow* child) {
    if (mPass == 0) {
        // Tested before the comparison with mOn, so a button that begins its own group is its own
        // start.
        if (child->GetFlags() & TWindow::kBeginGroup) mGroupStart = child;
        return child != mOn;
    }
    // Without a group start at or before the button, nothing is cleared.
    if (!mGroupStart) return false;
    if (child == mGroupStart) {
        mInGroup = true;
    } else if (!mInGroup) {
        return true;
    } else if (child->GetFlags() & TWindow::kBeginGroup) {
        // The next group begins here, so the walk ends before touching it.
        return false;
    }
    if (child != mOn)
        if (TButton* button = CastToButton(child)) button->SetToggleState(false);
    return true;
}

bool FindDefault::Visit(TWindow* child) {
    if (TButton* button = CastToButton(child)) {
        const uint32_t flags = button->GetFlags();
        // Hidden or disabled buttons are passed over, and a later match replaces an earlier one.
        // One button with both flags fills both places.
        if ((flags & TWindow::kDefault) && button->IsEnabledAndVisible()) mDefault = button;
        if ((flags & TWindow::kCancel) && button->IsEnabledAndVisible()) mCancel = button;
        if (mDefault && mCancel) return false;
    }
    // Goes down into the child's own children, so buttons nested in panels are found too.
    child->ApplySpider(*this, false);
    return true;
}

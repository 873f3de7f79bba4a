/*
 * Runs a modal layer: closes modals by name, opens links, hands the focus to a default window and
 * turns keys into button presses. A stroke reaches OnKeyDown first, where a bound hot key presses
 * its button and has the character of the stroke swallowed; a character that does get through goes
 * to OnChar, which acts on Enter and Escape alone. Hot keys are stored under the form
 * NormalizeHotKey gives them, so differently written names share one entry. Focus changes and pops
 * go through the window manager, which may be null and is tested before use.
 */
#include "core/windows/TModalWindow.h"

#include <algorithm>
#include <initializer_list>
#include <string>

#include "core/foundation/log.h"
#include "core/shell/TPlatform.h"
#include "core/windows/TButton.h"
#include "core/windows/TMessage.h"
#include "core/windows/TWindowManager.h"

namespace OC50 {

namespace {
// Creator-shaped, so a registry that calls class ids as creators learns there is no creator.
TWindow* ModalClassTag() {
    // The result equals the class id itself: a mark to compare with, not a window to use.
    return reinterpret_cast<TWindow*>(reinterpret_cast<void*>(&ModalClassTag));
}

bool IsOneCharacter(const std::string& text) {
    return TString(text.c_str()).Length() == 1;
}

// Bytes outside a-z stay as they are, so a multi-byte character comes through whole.
std::string UpperAscii(std::string text) {
    for (char& c : text)
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    return text;
}

bool StartsWith(const std::string& text, const char* prefix) {
    // A search backwards from position 0 can match only there, so the rest of the text is not
    // scanned.
    return text.rfind(prefix, 0) == 0;
}
} // namespace

TClassId TModalWindow::ClassId() {
    return reinterpret_cast<TClassId>(&ModalClassTag);
}

TModalWindow::TModalWindow() : mTasks(std::make_unique<TTaskList>()), mClock(TClock::Create()) {
    SetConstructionFlags(kModal);
}

// Resetting the tasks in the body deletes them while the clock and the hot keys still exist; left
// to member destruction, those would go first, being declared after mTasks.
TModalWindow::~TModalWindow() {
    // The dialog library learns from this that the modal is gone.
    if (TWindowManager* manager = TWindowManager::Instance())
        manager->PostMessage(new TMessage(TMessage::kModalClosed, GetIdString(), 0));
    // The timers of this layer end with it; their windows are told through the tasks.
    mTasks.reset();
}

const char* TModalWindow::GetClassName() const {
    return "TModalWindow";
}

bool TModalWindow::IsKindOf(TClassId id) const {
    return id == ClassId() || TWindow::IsKindOf(id);
}

// Answers true for the base classes too, not just for this exact class.
bool TModalWindow::IsA(TClassId id) const {
    return IsKindOf(id);
}

bool TModalWindow::OnAttached() {
    if (mClock) mClock->Resume();
    return true;
}

void TModalWindow::PostChildrenInit(TWindowStyle& style) {
    FitToChildren();
    TWindow::PostChildrenInit(style);
}

bool TModalWindow::OnMessage(TMessage* message) {
    if (!message) return false;
    const TString& name = message->GetName();
    // A close request without a name falls through and, being no link either, ends as unhandled.
    if (message->GetType() == TMessage::kCloseWindow && !name.IsEmpty()) {
        // A modal already gone (a close clicked twice in one frame) matches nothing: no pop.
        if (TWindowManager* manager = TWindowManager::Instance()) manager->DoPopModal(name);
        return true;
    }
    // The link test looks at the name whatever the message type. A bare "http=" is still taken as
    // handled, though nothing is opened.
    const TString kLink("http=");
    if (name.Substring(0, kLink.Length()) == kLink) {
        const TString link = name.Substring(kLink.Length());
        if (!link.IsEmpty())
            if (TPlatform* platform = TPlatform::GetInstance()) platform->OpenUrl(link);
        return true;
    }
    return false;
}

bool TModalWindow::OnMouseDown(const TPoint&) {
    TWindowManager* manager = TWindowManager::Instance();
    // With the focus already in place the press counts as unhandled; true is answered only when
    // the focus was moved.
    if (!mDefaultFocus || !manager || manager->GetFocus() == mDefaultFocus) return false;
    manager->SetFocus(mDefaultFocus);
    return true;
}

void TModalWindow::OnSetFocus(TWindow* previous) {
    TWindow::OnSetFocus(previous);
    if (mDefaultFocus)
        if (TWindowManager* manager = TWindowManager::Instance()) manager->SetFocus(mDefaultFocus);
}

void TModalWindow::AddTracked(TWindow* window) {
    // RemoveTracked stops at the first match, so it relies on a window being in the list only
    // once.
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
            // Told last, when the list and the flag are already up to date: a handler that asks
            // IsTracked gets false, and one that edits the list disturbs no running loop.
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
    // The flag follows the list: with two covering children, withdrawing one leaves the modal
    // opaque, and withdrawing the second clears it. ModifyFlags runs only when the value really
    // changes.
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
    // The focus moves at once only when the modal itself holds it; a focus on another window is
    // left alone.
    if (window && manager && manager->GetFocus() == this) manager->SetFocus(window);
}

// ---- keys

bool TModalWindow::OnChar(TString character) {
    if (character.IsEmpty()) return false;
    const uint32_t c = character.CharAt(0);
    if (c != 13 && c != 27) return false;
    // One walk collects both candidates, and the key then picks the one to run.
    FindDefault buttons;
    ApplySpider(buttons, false);
    TButton* button = c == 13 ? buttons.GetDefault() : buttons.GetCancel();
    // True: the command took the button out of the tree, its dialog is gone.
    if (button && button->DoCommand()) return true;
    // Reached when no button was found or its command left it in the tree, so the modal is still
    // there to send from.
    TWindowManager* manager = TWindowManager::Instance();
    TWindow* focus = manager ? manager->GetFocus() : nullptr;
    (focus ? focus : this)->SendMessage(new TMessage(TMessage::kDefaultAction, TString(), 0));
    return true;
}

bool TModalWindow::OnKeyDown(int8_t key, int modifiers) {
    const TString keyName = GetKeyName(key);
    if (keyName.IsEmpty()) return false;
    // Modifiers 3 with the key S give "shift-ctrl-S", the same text that registering
    // "Ctrl-Shift-s" stores.
    TString stroke;
    if (modifiers & 1) stroke += "shift-";
    if (modifiers & 2) stroke += "ctrl-";
    if (modifiers & 4) stroke += "alt-";
    stroke += keyName;
    auto found = mHotKeys.find(NormalizeHotKey(stroke));
    // "@" keys match whatever the modifiers, after the qualified names had their chance.
    if (found == mHotKeys.end()) found = mHotKeys.find(TString("@") + keyName);
    if (found == mHotKeys.end()) return false;
    // A copy: the press may run code that edits the hot keys.
    const TString button = found->second;
    // A missing button is only logged, so the stroke counts as handled either way.
    PressHotKey(button);
    SetSwallowNextChar(true);
    return true;
}

// Binding a key again replaces its button, and removal works with any spelling that normalizes to
// the same name.
void TModalWindow::RegisterHotKey(const TString& key, const TString& button) {
    if (button.IsEmpty())
        mHotKeys.erase(NormalizeHotKey(key));
    else
        mHotKeys[NormalizeHotKey(key)] = button;
}

// Example: "Alt-Shift-s" is lower-cased, yields "shift-" and "alt-" in the fixed order, is
// stripped down to "s" and comes out as "shift-alt-S".
TString TModalWindow::NormalizeHotKey(const TString& key) {
    std::string name = key.CStr() ? key.CStr() : "";
    for (char& c : name)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    // "@a" becomes "@A" and "@F1" becomes "@f1". A lone "@" is not a prefix but the key itself,
    // and takes the path below.
    if (name.size() > 1 && name[0] == '@' && TString(name.c_str()).Length() > 1) {
        std::string rest = name.substr(1);
        if (IsOneCharacter(rest)) rest = UpperAscii(rest);
        return TString(("@" + rest).c_str());
    }
    std::string result;
    if (name.find("shift-") != std::string::npos) result += "shift-";
    if (name.find("ctrl-") != std::string::npos || name.find("control-") != std::string::npos) result += "ctrl-";
    if (name.find("alt-") != std::string::npos) result += "alt-";
    std::string part = name;
    // Prefixes may stand in any order, so each hit starts the list over, until a round strips
    // nothing.
    for (bool stripped = true; stripped;) {
        stripped = false;
        for (const char* prefix : {"shift-", "ctrl-", "control-", "alt-"}) {
            if (StartsWith(part, prefix)) {
                part.erase(0, std::char_traits<char>::length(prefix));
                stripped = true;
                break;
            }
        }
    }
    result += IsOneCharacter(part) ? UpperAscii(part) : part;
    return TString(result.c_str());
}

void TModalWindow::PressHotKey(const TString& button) {
    // A child of that name that is not a button ends in the log as well.
    if (TButton* found = CastToButton(FindChild(button, -1))) {
        found->Press();
        return;
    }
    WriteLog(TString::Format("ERROR: Hot key button not found. Button:'%s'", button));
}

} // namespace OC50

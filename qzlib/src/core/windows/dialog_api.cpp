// The Lua dialog API: the natives the window script binds for dialog and screen scripts.
#include "core/windows/dialog_api.h"

#include <cstdint>
#include <string>

#include "core/foundation/TColor.h"
#include "core/foundation/log.h"
#include "core/render/TRenderer.h"
#include "core/render/TTexture.h"
#include "core/shell/TPlatform.h"
#include "core/shell/TSettings.h"
#include "core/shell/TStringTable.h"
#include "core/sound/TSound.h"
#include "core/windows/TAssetLoader.h"
#include "core/windows/TButton.h"
#include "core/windows/TFlashHost.h"
#include "core/windows/TImage.h"
#include "core/windows/TLayeredWindow.h"
#include "core/windows/TLuaFunction.h"
#include "core/windows/TLuaMessageWrapper.h"
#include "core/windows/TMessage.h"
#include "core/windows/TModalWindow.h"
#include "core/windows/TScreen.h"
#include "core/windows/TText.h"
#include "core/windows/TWindow.h"
#include "core/windows/TWindowManager.h"
#include "core/windows/TWindowScript.h"
#include "core/windows/TWindowSpider.h"
#include "core/windows/TWindowStyle.h"
#include "platform/os/os_clock.h"

namespace OC50 {

namespace {

bool IsAsciiLetter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
char AsciiLower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }
// UTF-8 marks every byte after a character's first with the top bits 10. In C3 A9, A9 & C0 gives
// 80, a continuation; C3 & C0 gives C0, a lead byte.
bool IsContinuationByte(char c) { return (static_cast<unsigned char>(c) & 0xC0) == 0x80; }

// Passes a C string without a length, so a zero byte inside the text would end it.
TString ToTString(const std::string& text) { return TString(text.c_str()); }

// Null without a window manager as well as without an open modal, so callers need only one check.
TModalWindow* TopModal() {
    TWindowManager* manager = TWindowManager::Instance();
    return manager ? manager->GetTopModal() : nullptr;
}

// Null means either no top modal or no such child; GetLabel has to test for the modal itself to
// tell the two apart.
TWindow* FindUnderTopModal(const TString& name) {
    TModalWindow* top = TopModal();
    return top ? top->FindChild(name, -1) : nullptr;
}

// ---- natives without an object

unsigned RandRange(int min, int max) {
    TPlatform* platform = TPlatform::GetInstance();
    // Without a platform the smaller bound is the answer, so swapped bounds still give a value
    // within the range.
    return static_cast<unsigned>(platform ? platform->RandRange(min, max) : (min < max ? min : max));
}

float RandFloat() {
    TPlatform* platform = TPlatform::GetInstance();
    return platform ? platform->RandFloat() : 0.0f;
}

// Does nothing, but the global must exist: a script calling a nil global would stop with a Lua
// error.
void LoaderReset() {}

// The third argument is read and dropped; the result depends on the key and the label alone.
TString TagHotKeyNative(const TString& key, const TString& label, const TString&) { return TagHotKey(key, label); }

void PlaySound(const TString& name) {
    // The shared pointer lives until the end of the if, so the sound is held while Play runs. A
    // null one plays nothing.
    if (std::shared_ptr<TSound> sound = TSound::Get(name, false)) sound->Play(false, 0.0f);
}

// Takes the lua_State itself because it returns two values, while the generated wrappers push one
// at most. For "E&xit" the script gets "Exit" and "@x".
int StripKeyFromLabelNative(lua_State* L) {
    const int top = lua_gettop(L);
    // The label is the last argument, however many are passed. The count is taken before anything
    // is pushed, as the pushes below move the top.
    const TString label = top > 0 ? LuaArgToString(L, top) : TString();
    TString stripped, key;
    StripKeyFromLabel(label, stripped, key);
    LuaPushString(L, stripped);
    LuaPushString(L, key);
    return 2;
}

unsigned GetTimer() {
    TPlatform* platform = TPlatform::GetInstance();
    // Without a platform the monotonic clock stands in, so the timer still advances instead of
    // staying at 0.
    return platform ? platform->GetTime() : static_cast<unsigned>(qzos::MonotonicMs());
}

TString GetConfig(const TString& key, const TString& defaultValue) {
    return TPlatform::GetSetting(key, defaultValue);
}

bool IsEnabled(const TString& key) { return GetSettingBool(key); }

bool StringToClipboard(const TString& text) {
    TPlatform* platform = TPlatform::GetInstance();
    return platform && platform->SetClipboardText(text);
}

int CreateNamedMessage(lua_State* L) {
    const int type = LuaGetInt(L, 1);
    const TString name = LuaArgToString(L, 2);
    // The message is pushed by hand because the binding's Push overloads cover only numbers,
    // booleans and text.
    PushLuaMessage(L, new TMessage(type, name, 0));
    return 1;
}

TString GetString(const TString& label, const TString& a, const TString& b, const TString& c, const TString& d,
                  const TString& e) {
    // CStr() may be null, and building a std::string from null is undefined, hence the check here
    // and in the other text functions.
    const std::string text = label.CStr() ? label.CStr() : "";
    // A leading "#" marks literal text that skips the string table: "#Play" gives "Play", and a
    // lone "#" gives the empty text.
    if (!text.empty() && text[0] == '#') return ToTString(text.substr(1));
    TPlatform* platform = TPlatform::GetInstance();
    TStringTable* strings = platform ? platform->GetStringTable() : nullptr;
    // Without a string table the label itself is shown. Fill-ins the script leaves out arrive here
    // as empty texts.
    return strings ? strings->GetString(label, a, b, c, d, e) : label;
}

// The parameter types are deduced from the function pointer and choose how each Lua argument is
// converted. The name is pushed before the closure because lua_rawset expects the key below the
// value; it pops both, so the stack ends as it began.
template <class R, class... A>
void BindFunction(lua_State* L, const char* name, R (*function)(A...)) {
    lua_pushstring(L, name);
    LuaPushFunctionClosure(L, function);
    lua_rawset(L, LUA_GLOBALSINDEX);
}

} // namespace

// For key "@p" and label "Help" the last character "p" is found at index 3, giving "Hel<u>p</u>".
// The wrapped text is cut from the label, so the label's own case survives: "@p" with "Play" gives
// "<u>P</u>lay".
TString TagHotKey(const TString& key, const TString& label) {
    const std::string k = key.CStr() ? key.CStr() : "";
    const std::string text = label.CStr() ? label.CStr() : "";
    // Must come before the size is used: k.size() - 1 on an empty key would wrap to a huge index.
    if (k.empty()) return label;
    // The last character, whole when it is a multi-byte one.
    size_t start = k.size() - 1;
    while (start > 0 && IsContinuationByte(k[start])) --start;
    const std::string c = k.substr(start);
    size_t at = std::string::npos;
    // Case is folded for a single ASCII letter only. Any other character, multi-byte ones
    // included, must match byte for byte.
    if (c.size() == 1 && IsAsciiLetter(c[0])) {
        for (size_t i = 0; i < text.size(); ++i)
            if (AsciiLower(text[i]) == AsciiLower(c[0])) {
                at = i;
                break;
            }
    } else {
        at = text.find(c);
    }
    if (at == std::string::npos) return label;
    // Both searches match exactly c.size() bytes, so the closing tag cannot split a multi-byte
    // character.
    return ToTString(text.substr(0, at) + "<u>" + text.substr(at, c.size()) + "</u>" + text.substr(at + c.size()));
}

void StripKeyFromLabel(const TString& label, TString& stripped, TString& key) {
    const std::string text = label.CStr() ? label.CStr() : "";
    const size_t amp = text.find('&');
    // Cleared first, so each path that finds no usable key leaves it empty rather than holding the
    // caller's old value.
    key = TString();
    if (amp == std::string::npos) {
        stripped = label;
        return;
    }
    // With "&" as the last character, amp + 1 equals the size; substr allows that and gives an
    // empty tail, so "Exit&" becomes "Exit".
    stripped = ToTString(text.substr(0, amp) + text.substr(amp + 1));
    // The bounds test keeps a trailing "&" from reading past the text. The cast matters where char
    // is signed: bytes from 128 up would be negative and pass the test, and the key would hold a
    // fragment of a multi-byte character.
    if (amp + 1 < text.size() && static_cast<unsigned char>(text[amp + 1]) < 128)
        key = ToTString(std::string("@") + text[amp + 1]);
}

int ResolvePositionCode(int value, int ownExtent, int parentExtent) {
    // ResolveCoord changes its 64-bit argument in place, so it works on a copy.
    int64_t p = value;
    TWindow::ResolveCoord(p, ownExtent, parentExtent);
    return static_cast<int>(p);
}

// ---- binding, in the order scripts see the globals made

void TWindowScript::BindNatives() {
    // Every closure made with LuaBindMember keeps a raw pointer to this script plus a share of its
    // life flag, so a call after the script's end raises a Lua error. BindFunction is for natives
    // that need no script object.
    lua_State* L = GetOwnState();
    BindFunction(L, "RandRange", &RandRange);
    BindFunction(L, "RandFloat", &RandFloat);
    BindFunction(L, "LoaderReset", &LoaderReset);
    LuaBindMember(L, "_Load", this, &TWindowScript::_Load);
    LuaBindMember(L, "_Unload", this, &TWindowScript::_Unload);
    LuaBindMember(L, "PostCreate", this, &TWindowScript::LuaPostCreate);
    LuaBindMember(L, "GetLabel", this, &TWindowScript::GetLabel);
    LuaBindMember(L, "_RegisterHotkey", this, &TWindowScript::_RegisterHotkey);
    LuaBindMember(L, "SetLabel", this, &TWindowScript::SetLabel);
    BindFunction(L, "TagHotKey", &TagHotKeyNative);
    LuaBindMember(L, "_SetBitmap", this, &TWindowScript::_SetBitmap);
    LuaBindMember(L, "SetPosition", this, &TWindowScript::SetPosition);
    BindFunction(L, "PlaySound", &PlaySound);
    // Takes the lua_State itself, since the binding has no converter for a function argument.
    LuaBindMember(L, "SetCommand", this, &TWindowScript::LuaSetCommand);
    BindFunction(L, "StripKeyFromLabel", &StripKeyFromLabelNative);
    LuaBindMember(L, "SetWindowName", this, &TWindowScript::SetWindowName);
    LuaBindMember(L, "FillRect", this, &TWindowScript::LuaFillRect);
    BindFunction(L, "GetTimer", &GetTimer);
    BindFunction(L, "GetConfig", &GetConfig);
    BindFunction(L, "IsEnabled", &IsEnabled);
    LuaBindMember(L, "DoSelectLayer", this, &TWindowScript::DoSelectLayer);
    LuaBindMember(L, "SetWindowVisible", this, &TWindowScript::SetWindowVisible);
    LuaBindMember(L, "GetButtonToggleState", this, &TWindowScript::GetButtonToggleState);
    LuaBindMember(L, "SetButtonToggleState", this, &TWindowScript::SetButtonToggleState);
    LuaBindMember(L, "PopWindow", this, &TWindowScript::PopWindow);
    LuaBindMember(L, "RealSetFocus", this, &TWindowScript::RealSetFocus);
    BindFunction(L, "StringToClipboard", &StringToClipboard);
    LuaBindMember(L, "UpdateWindow", this, &TWindowScript::UpdateWindow);
    LuaBindMember(L, "PushModal", this, &TWindowScript::LuaPushModal);
    LuaBindMember(L, "ClearModalChildren", this, &TWindowScript::ClearModalChildren);
    LuaBindMember(L, "GetWindowDepth", this, &TWindowScript::GetWindowDepth);
    // "DoPopModal" is bound by the window manager when the script is attached.
    LuaBindMember(L, "HandleGetMessage", this, &TWindowScript::LuaHandleGetMessage);
    LuaBindMember(L, "GenericCreate", this, &TWindowScript::LuaGenericCreate);
    BindFunction(L, "CreateNamedMessage", &CreateNamedMessage);
    LuaBindMember(L, "CreateCloseMessage", this, &TWindowScript::LuaCreateCloseMessage);
    LuaBindMember(L, "PostMessage", this, &TWindowScript::LuaPostMessage);
    LuaBindMember(L, "PostMessageToParent", this, &TWindowScript::LuaPostMessageToParent);
    BindFunction(L, "_GetString", &GetString);
    // The movie natives from here to _SetMovieVariable all work on the single movie held in
    // mMovieHost.
    LuaBindMember(L, "_StartMovie", this, &TWindowScript::_StartMovie);
    LuaBindMember(L, "_IsMoviePlaying", this, &TWindowScript::_IsMoviePlaying);
    LuaBindMember(L, "IsMovieReady", this, &TWindowScript::IsMovieReady);
    LuaBindMember(L, "StopMovie", this, &TWindowScript::StopMovie);
    LuaBindMember(L, "_GetMovieVariable", this, &TWindowScript::_GetMovieVariable);
    LuaBindMember(L, "_SetMovieVariable", this, &TWindowScript::_SetMovieVariable);
    LuaBindMember(L, "ImageLoaded", this, &TWindowScript::ImageLoaded);
    LuaBindMember(L, "DestroyWindow", this, &TWindowScript::DestroyWindow);
    LuaBindMember(L, "DoFitToChildren", this, &TWindowScript::DoFitToChildren);
}

// ---- asset loaders

void TWindowScript::_Load(const TString& script, const TString& argument) {
    // Script and argument together name a loader: "a" with "1" is kept under "a:1", so the same
    // script with another argument gets its own. _Unload must build the key the same way.
    const std::string key = std::string(script.CStr() ? script.CStr() : "") + ":" + (argument.CStr() ? argument.CStr() : "");
    // The lookup inserts an empty entry for a new key, filled on the next line. A repeated call
    // reuses the loader but runs the list and starts it again.
    std::unique_ptr<TAssetLoader>& loader = mLoaders[key];
    if (!loader) loader = std::make_unique<TAssetLoader>();
    loader->RunAssetList(script, argument);
    loader->Start();
}

void TWindowScript::_Unload(const TString& script, const TString& argument) {
    const std::string key = std::string(script.CStr() ? script.CStr() : "") + ":" + (argument.CStr() ? argument.CStr() : "");
    // Erasing the entry destroys the loader it owns; an unknown key changes nothing.
    mLoaders.erase(key);
}

// Expects the joined "script:argument" key. The map keeps ownership, so the pointer is good only
// until _Unload drops that entry.
TAssetLoader* TWindowScript::FindLoader(const TString& key) const {
    auto found = mLoaders.find(key.CStr() ? key.CStr() : "");
    return found == mLoaders.end() ? nullptr : found->second.get();
}

// ---- windows under the top modal

TString TWindowScript::GetLabel(const TString& name) {
    // Without a modal the answer is empty, whereas a wrong name yields a text such as
    // "ok_is_not_found". A script sees failures only as text.
    if (!TopModal()) return TString();
    TWindow* window = FindUnderTopModal(name);
    if (!window) return name + TString("_is_not_found");
    if (TButton* button = CastToButton(window)) return button->GetLabel();
    if (TText* text = CastToText(window)) return text->GetText();
    return name + TString("_is_not_a_TText_window_or_TButton");
}

void TWindowScript::_RegisterHotkey(const TString& key, const TString& command) {
    // StripKeyFromLabel gives an empty key for a label without "&", so a script can pass its
    // result on unchecked.
    if (key.IsEmpty()) return;
    if (TModalWindow* top = TopModal()) top->RegisterHotKey(key, command);
}

void TWindowScript::SetLabel(const TString& name, const TString& text) {
    // A name that fits neither a button nor a text is ignored silently, unlike in GetLabel.
    TWindow* window = FindUnderTopModal(name);
    if (TButton* button = CastToButton(window))
        button->SetLabel(text);
    else if (TText* label = CastToText(window))
        label->SetText(text);
}

void TWindowScript::_SetBitmap(const TString& name, const TString& image, float scale) {
    if (TImage* window = CastToImage(FindUnderTopModal(name))) window->SetTexture(TTexture::Get(image), scale);
}

void TWindowScript::SetPosition(const TString& name, int x, int y) {
    TWindow* window = FindUnderTopModal(name);
    if (!window) return;
    // Position codes are resolved against the two windows' sizes at the time of this call, so
    // sizes should be set first. Without a parent the numbers are passed on as given.
    if (TWindow* parent = window->GetParent()) {
        x = ResolvePositionCode(x, window->GetWidth(), parent->GetWidth());
        y = ResolvePositionCode(y, window->GetHeight(), parent->GetHeight());
    }
    window->SetPosition(x, y);
}

int TWindowScript::LuaSetCommand(lua_State* L) {
    const int top = lua_gettop(L);
    // The function must be the last argument, after the name. SetCommand("ok", nil) has two
    // arguments but no function, so it is logged and the button keeps its command.
    if (top < 2 || !lua_isfunction(L, top)) {
        WriteLog(TString::Format("ERROR: SetCommand('%s') needs a function; the command stays",
                                 LuaArgToString(L, 1)));
        return 0;
    }
    // Looked up before the action is made, so nothing is created when there is no such button.
    TButton* button = CastToButton(FindUnderTopModal(LuaArgToString(L, 1)));
    if (!button) return 0;
    // TLuaFunction is handed the state without an index, so a copy of the function is put on top
    // for it.
    lua_pushvalue(L, top);
    button->SetAction(new TButton::LuaAction(new TLuaFunction(L)));
    return 0;
}

bool TWindowScript::ImageLoaded(const TString& name) {
    TImage* image = CastToImage(FindUnderTopModal(name));
    // False covers a missing window, one that is no image, and an image without a texture.
    return image && image->GetTexture();
}

// ---- the current window

void TWindowScript::SetWindowName(const TString& name) {
    // The name belongs to the window the description failed to make, not to its parent.
    if (IsCurrentStandIn()) {
        WriteLog(TString::Format("ERROR: SetWindowName('%s'): the description made no window; its parent keeps "
                                 "its name", name));
        return;
    }
    if (TWindow* window = GetCurrentWindow()) window->SetName(name);
}

void TWindowScript::DoSelectLayer(int layer) {
    TWindow* window = GetCurrentWindow();
    // The class check must come first: static_cast verifies nothing, and using another kind of
    // window as a layered one would be undefined.
    if (window && window->IsKindOf(TLayeredWindow::ClassId())) static_cast<TLayeredWindow*>(window)->SelectLayer(layer);
}

void TWindowScript::RealSetFocus(const TString& name) {
    TWindowManager* manager = TWindowManager::Instance();
    TWindow* current = GetCurrentWindow();
    // Searches below the current window, not the top modal. A name that is not found still calls
    // SetFocus, with null.
    if (manager) manager->SetFocus(current ? current->FindChild(name, -1) : nullptr);
}

void TWindowScript::DestroyWindow(const TString& name) {
    TWindow* current = GetCurrentWindow();
    TWindow* window = current ? current->FindChild(name, -1) : nullptr;
    // A window without a parent is left alone, since the removal below goes through the parent.
    if (!window || !window->GetParent()) return;
    // The top modal and the windows holding it stay on the modal stack: PopModal ends them.
    for (TWindow* w = TopModal(); w; w = w->GetParent()) {
        if (w == window) {
            WriteLog(TString::Format("ERROR: DestroyWindow('%s') names a window of the modal stack; use PopModal",
                                     name));
            return;
        }
    }
    // Unlinked from its parent before being destroyed; the parent is reached through the window,
    // so this order cannot be swapped.
    window->GetParent()->RemoveChild(window);
    DestroyWindowSafely(window);
}

void TWindowScript::DoFitToChildren() {
    if (TWindow* window = GetCurrentWindow()) window->FitToChildren();
}

int TWindowScript::LuaFillRect(lua_State* L) {
    // Reads one element of a table argument, with 0 for a missing table, a missing element or a
    // non-number. The table check guards lua_rawgeti, which requires a table, and the pop keeps
    // the stack level across the eight reads.
    auto entry = [L](int table, int i) {
        if (!lua_istable(L, table)) return 0.0;
        lua_rawgeti(L, table, i);
        const double value = lua_isnumber(L, -1) ? lua_tonumber(L, -1) : 0.0;
        lua_pop(L, 1);
        return value;
    };
    // The conversion truncates and saturates: 10.9 becomes 10 and 1e12 becomes 2147483647.
    TRect rect(LuaNumberToInt(entry(1, 1)), LuaNumberToInt(entry(1, 2)), LuaNumberToInt(entry(1, 3)),
               LuaNumberToInt(entry(1, 4)));
    // Components left out count as 0, so {1, 0, 0} has a fourth component of 0.
    const TColor colour(static_cast<float>(entry(2, 1)), static_cast<float>(entry(2, 2)),
                        static_cast<float>(entry(2, 3)), static_cast<float>(entry(2, 4)));
    TWindowManager* manager = TWindowManager::Instance();
    TRenderer* renderer = TRenderer::PeekInstance();
    if (!manager || !manager->GetRootWindow() || !renderer) return 0;
    // The rectangle is cut to the root window before it serves as both clip and fill area.
    rect.Intersection(rect, manager->GetRootWindow()->GetRect());
    renderer->PushClipRect(rect);
    renderer->FillRect(rect, colour);
    renderer->PopClipRect();
    return 0;
}

// ---- the modal chain

TWindow* TWindowScript::FindInModalChain(const TString& name) const {
    // Searches from the top modal outward through its parents; the first match wins, so a name in
    // the top dialog hides the same name further out.
    for (TWindow* w = TopModal(); w; w = w->GetParent())
        if (TWindow* found = w->FindChild(name, -1)) return found;
    return nullptr;
}

bool TWindowScript::SetWindowVisible(const TString& name, bool visible) {
    TWindow* window = FindInModalChain(name);
    if (!window) return false;
    // Only the visible bit changes; the other flags are kept.
    window->SetFlags(visible ? window->GetFlags() | TWindow::kVisible : window->GetFlags() & ~TWindow::kVisible);
    // A button being hidden is told that the mouse has left it, whether or not the pointer was
    // over it.
    if (!visible)
        if (TButton* button = CastToButton(window)) button->OnMouseLeave();
    UpdateWindow();
    return true;
}

bool TWindowScript::GetButtonToggleState(const TString& name) {
    TButton* button = CastToButton(FindInModalChain(name));
    // False also stands for a missing window or one that is no button.
    return button && button->GetToggleState();
}

void TWindowScript::SetButtonToggleState(const TString& name, bool state) {
    // Does not stop at the first match as FindInModalChain does: a button of this name found at
    // each level of the chain gets the state.
    for (TWindow* w = TopModal(); w; w = w->GetParent())
        if (TButton* button = CastToButton(w->FindChild(name, -1))) button->SetToggleState(state);
}

// ---- modals

void TWindowScript::UpdateWindow() {
    if (TWindowManager* manager = TWindowManager::Instance()) manager->Invalidate();
}

void TWindowScript::ClearModalChildren() {
    TModalWindow* top = TopModal();
    TWindowManager* manager = TWindowManager::Instance();
    // One check covers both pointers, because a top modal can only come from an existing manager.
    if (!top) return;
    top->DeleteTasks();
    // Deferred: the button whose command swaps the dialog is still running.
    ChildrenDelete children(top, manager);
    top->ApplySpider(children, false);
    // The emptied dialog loses its old place and extent; nothing here pops the modal itself.
    top->SetPosition(0, 0);
    top->SetSize(0, 0);
    SetTopModal(top);
}

int TWindowScript::GetWindowDepth() {
    int depth = 0;
    // Counts every window on the parent chain, not just modals: a modal directly inside a
    // parentless window gives 2, and no modal gives 0.
    for (TWindow* w = TopModal(); w; w = w->GetParent()) ++depth;
    return depth;
}

// ---- messages

int TWindowScript::LuaCreateCloseMessage(lua_State* L) {
    TWindow* current = GetCurrentWindow();
    // The close message carries the current window's id, or an empty one when there is no current
    // window.
    PushLuaMessage(L, new TMessage(TMessage::kCloseWindow, current ? current->GetIdString() : TString(), 0));
    return 1;
}

int TWindowScript::LuaPostMessage(lua_State* L) { return PostLuaMessage(L, false); }

int TWindowScript::LuaPostMessageToParent(lua_State* L) { return PostLuaMessage(L, true); }

int TWindowScript::PostLuaMessage(lua_State* L, bool toParent) {
    const char* what = toParent ? "PostMessageToParent" : "PostMessage";
    TWindowManager* manager = TWindowManager::Instance();
    // The type check also protects the later GetLuaMessage call, whose result is used without a
    // null check.
    if (!manager || !IsLuaMessage(L, 1)) {
        WriteLog(TString::Format("ERROR: %s needs a message object, not a %s; nothing posted", what,
                                 luaL_typename(L, 1)));
        return 0;
    }
    TWindow* parent = nullptr;
    if (toParent) {
        TModalWindow* top = manager->GetTopModal();
        parent = top ? top->GetParent() : nullptr;
        // Checked before the limits, so a message with no receiver never affects the refusing
        // flag.
        if (!parent) {
            WriteLog("ERROR: PostMessageToParent without a top modal or its parent; nothing posted");
            return 0;
        }
    }
    // Messages are work a script queues for the game: a flood waits in the queue, and an echo
    // (a script's message answered with another) goes round; both are bounded. One line for a
    // flood or an echo: refused again only once the queue has drained.
    static bool refusing = false;
    const std::size_t waiting = manager->GetQueuedMessageCount();
    // One more than the round being delivered. The number is stored on the wrapper below, so it
    // grows along a chain of messages answering one another.
    const int round = manager->GetDeliveringScriptRound() + 1;
    // The game's quit and a dialog's close still pass, up to twice as many.
    const int type = GetLuaMessage(L, 1)->GetType();
    // If the limit were 100, ordinary messages would be refused from 100 waiting and these two
    // types from 200. The limit on rounds applies to them too.
    const std::size_t most = type == TMessage::kQuitNow || type == TMessage::kCloseWindow
                                 ? 2 * TWindowManager::kMostWaitingForScripts
                                 : TWindowManager::kMostWaitingForScripts;
    if (waiting >= most || round > TWindowManager::kMostScriptRounds) {
        if (!refusing)
            WriteLog(TString::FormatPrintf("Warning: %s: the script's messages are refused while %zu wait to be "
                                           "delivered or they answer %d messages of scripts in a row",
                                           what, waiting, TWindowManager::kMostScriptRounds));
        refusing = true;
        return 0;
    }
    // Cleared only when a message is accepted with nothing waiting, so a queue hovering around the
    // limit does not log again and again. The flag is static and thus shared by all scripts and
    // both post natives.
    if (waiting == 0) refusing = false;
    // Leaves the message as the only stack value, because the wrapper gets the state and no index;
    // extra arguments are dropped.
    lua_settop(L, 1);
    auto* wrapper = new TLuaMessageWrapper(L);
    wrapper->SetScriptRound(round);
    // The receiving parent travels as an integer in the message data. Round and data are set
    // before posting, after which the wrapper is not touched here.
    if (parent) wrapper->SetData(reinterpret_cast<std::uintptr_t>(parent));
    manager->PostMessage(wrapper);
    return 0;
}

// ---- the dialogs' movie

bool TWindowScript::_StartMovie(const TString& movie, bool translate, bool allowInput) {
    // Tested before StopMovie, so a call with an empty name leaves a running movie alone.
    if (movie.IsEmpty()) {
        WriteLog("Warning: TFlashHost: StartMovie names no movie; none started");
        return false;
    }
    // A second start replaces the first movie, which must not keep playing unowned.
    StopMovie();
    mMovieHost.reset(TFlashHost::Create(movie));
    // A host that fails to start is dropped at once, so the other movie natives see no movie
    // rather than a dead one.
    if (!mMovieHost || !mMovieHost->Start(false, translate, allowInput)) {
        mMovieHost.reset();
        return false;
    }
    return true;
}

bool TWindowScript::_IsMoviePlaying() { return mMovieHost && mMovieHost->IsPlaying(); }

bool TWindowScript::IsMovieReady() { return mMovieHost && mMovieHost->IsReady(); }

void TWindowScript::StopMovie() {
    // Makes repeated stops harmless, which _StartMovie relies on when no movie has run yet.
    if (!mMovieHost) return;
    mMovieHost->Stop();
    mMovieHost.reset();
}

void TWindowScript::StopMovies() { StopMovie(); }

TString TWindowScript::_GetMovieVariable(const TString& name, const TString& defaultValue) {
    // The default is returned whenever the movie is not playing, even if a host exists.
    if (!mMovieHost || !mMovieHost->IsPlaying()) return defaultValue;
    return mMovieHost->GetVariable(name, defaultValue);
}

bool TWindowScript::_SetMovieVariable(const TString& name, const TString& value) {
    if (!mMovieHost || !mMovieHost->IsPlaying()) return false;
    mMovieHost->SetVariable(name, value);
    // True says the value was handed to a playing movie, not that the movie knows the variable.
    return true;
}

} // namespace OC50

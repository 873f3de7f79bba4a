#include "core/windows/TLuaConsole.h"

#include "core/shell/TSettings.h"
#include "core/shell/TWindowEvent.h"
#include "core/windows/TLuaConsoleWindow.h"
#include "core/windows/TScript.h"
#include "core/windows/TTextEdit.h"
#include "core/windows/TWindowManager.h"
#include "core/windows/TWindowScript.h"

namespace OC50 {

namespace {

constexpr const char* kInputLineText =
    "MakeDialog{\tTextEdit{\t\tx=0;y=kMax-20;w=kMax;h=kMax;\t\tutf8=true;\t\tlength=128;\t\tname='editfield';"
    "\t\tfont={ '__DEFAULT', 18, Color(255,255,255,255) };\t};};";

constexpr const char* kChainText =
    "local oldDebugOut = DebugOut; function DebugOut( out ) p(out); oldDebugOut(out); end;"
    "local oldALERT = _ALERT; function _ALERT( out ) p(out); oldALERT(out); end;"
    "local oldLEM= LuaErrorMessage; function LuaErrorMessage( out ) p(out); if oldLEM then oldLEM(out); end; end;";

} // namespace

TLuaConsole& LuaConsole() {
    static TLuaConsole console;
    return console;
}

bool TLuaConsole::IsCheatMode() {
    if (mCheatMode < 0) mCheatMode = GetSettingBool("cheatmode") ? 1 : 0;
    return mCheatMode == 1;
}

TLuaConsoleWindow* TLuaConsole::GetWindow() const {
    return static_cast<TLuaConsoleWindow*>(mState.window.Get());
}

void TLuaConsole::Init(int width, int height) {
    // Each run of the engine in this process starts its console afresh.
    mState = TState();
    mCheatMode = -1;
    if (!IsCheatMode()) return;
    TWindowManager* manager = TWindowManager::Instance();
    if (!manager) return;
    auto* window = new TLuaConsoleWindow(width, height);
    mState.window.Set(window);
    manager->AddTopWindow(window);
    window->SetText("test");
    window->SetVisible(false);
    window->SetSize(width, height);

    manager->DoLuaString(window, kInputLineText);
    TWindow* field = window->FindChild("editfield", -1);
    if (field && field->IsKindOf(TTextEdit::ClassId())) {
        mState.inputLine.Set(field);
        window->SetDefaultFocus(field);
    }
    BindScript(manager->GetScript());
}

void TLuaConsole::BindScript(TScript* script) {
    if (!IsCheatMode()) return;
    mState.script = script;
    if (!script) return;
    lua_State* L = script->GetOwnState();
    if (!L) return;
    LuaBindMember(L, "print", this, &TLuaConsole::Print);
    LuaBindMember(L, "p", this, &TLuaConsole::Print);
    // The chain is the console's: a line that spends its time in a wrapper is named, not it.
    script->RunEngineText(kChainText, "Console");
}

void TLuaConsole::Append(const TString& text) {
    TLuaConsoleWindow* window = GetWindow();
    if (!window) return;
    // The window scrolls to the last line when it draws.
    window->SetText(window->GetText() + text);
}

int TLuaConsole::Print(lua_State* L) {
    const int count = lua_gettop(L);
    TString output("\n");
    for (int i = 1; i <= count; ++i) {
        const int type = lua_type(L, i);
        if (type == LUA_TSTRING || type == LUA_TNUMBER) {
            output += LuaArgToString(L, i);
            if (i < count) output += " ";
        } else if (type == LUA_TTABLE) {
            // Writes through DebugOut, which reaches this console by itself. Protected: an error
            // must not jump over this frame; it is reported.
            lua_pushstring(L, "DumpTable");
            lua_rawget(L, LUA_GLOBALSINDEX);
            lua_pushvalue(L, i);
            TScript::CallProtected(L, 1, 0, TString("printing a table"));
        }
    }
    Append(output);
    return 0;
}

bool TLuaConsole::HandleMessage(const TWindowEvent& event) {
    if (!IsCheatMode()) return false;
    TLuaConsoleWindow* window = GetWindow();
    TWindowManager* manager = TWindowManager::Instance();

    if (event.kind == TWindowEvent::KeyDown && event.code == kToggleKey && !(event.modifiers & TWindowEvent::kAlt)) {
        mState.shown = !mState.shown;
        if (manager) {
            if (mState.shown) {
                mState.previousFocus.Set(manager->GetFocus());
                manager->SetFocus(mState.inputLine.Get());
            } else {
                // A window deleted, or on its way out, meanwhile takes no focus.
                TWindow* previous = mState.previousFocus.Get();
                if (previous && manager->IsPendingDestruction(previous)) previous = nullptr;
                manager->SetFocus(previous);
                mState.previousFocus.Reset();
            }
        }
        if (window) window->SetVisible(mState.shown);
        return true;
    }
    if (!mState.shown) return false;

    if ((event.kind == TWindowEvent::KeyDown || event.kind == TWindowEvent::Char) && manager) {
        // A modal a line opened and closed, or one still open below, took the focus: while the
        // console is shown, what is typed is its own.
        TWindow* input = mState.inputLine.Get();
        if (input && manager->GetFocus() != input && !manager->IsPendingDestruction(input)) manager->SetFocus(input);
    }

    switch (event.kind) {
    case TWindowEvent::LeftDown:
    case TWindowEvent::LeftUp:
    case TWindowEvent::Move:
        return true;
    case TWindowEvent::Char:
        break;
    default:
        return false;
    }
    if (event.code != 13) return false;

    auto* input = static_cast<TText*>(mState.inputLine.Get());
    if (!input || !window) return true;
    TString line = input->GetText();
    Append(TString("\n") + line);
    input->SetText(TString());
    if (line.ByteLength() > 0 && line.CStr()[0] == '=') line = TString("p(") + TString(line.CStr() + 1) + ")";
    if (mState.script) mState.script->DoLuaString(line);
    return true;
}

} // namespace OC50

#include "core/windows/TWindowScript.h"

#include "core/foundation/log.h"
#include "core/windows/TButton.h"
#include "core/windows/TImage.h"
#include "core/windows/TLuaFunction.h"
#include "core/windows/TLuaMessageWrapper.h"
#include "core/windows/TMessage.h"
#include "core/windows/TModalWindow.h"
#include "core/windows/TText.h"
#include "core/windows/TTextEdit.h"
#include "core/windows/TWindow.h"
#include "core/windows/TWindowStyle.h"

namespace OC50 {

namespace {

// The name goes into Lua text: only a plain Lua name may.
bool IsLuaName(const TString& name) {
    const char* text = name.CStr();
    if (!text || !*text) return false;
    auto letter = [](char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_'; };
    if (!letter(text[0])) return false;
    for (const char* c = text + 1; *c; ++c)
        if (!letter(*c) && !(*c >= '0' && *c <= '9')) return false;
    return true;
}

// The global table of that name, made when missing, on top of the stack.
void PushGlobalTable(lua_State* L, const char* name) {
    lua_pushstring(L, name);
    lua_rawget(L, LUA_GLOBALSINDEX);
    if (lua_type(L, -1) == LUA_TTABLE) return;
    lua_pop(L, 1);
    lua_newtable(L);
    lua_pushstring(L, name);
    lua_pushvalue(L, -2);
    lua_rawset(L, LUA_GLOBALSINDEX);
}

void AppendTop(lua_State* L, int table) {
    const int n = static_cast<int>(lua_objlen(L, table));
    lua_rawseti(L, table, n + 1);
}

} // namespace

TWindowScript::TWindowScript(lua_State* state) : TScript(state) {
    RegisterLuaMessageMetatable(GetOwnState());
    AddWindowType("Bitmap", TImage::ClassId());
    AddWindowType("Button", TButton::ClassId());
    AddWindowType("Text", TText::ClassId());
    AddWindowType("TextEdit", TTextEdit::ClassId());
    AddWindowType("Window", TWindow::ClassId());
}

TWindowScript::~TWindowScript() = default;

void TWindowScript::AddWindowType(const TString& name, TClassId creator) {
    lua_State* L = GetOwnState();
    if (!IsLuaName(name)) {
        WriteLog(TString::Format("ERROR: Window type name '%s' is no Lua name; it gets no Lua function", name));
    } else if (L) {
        const TString code = TString::Format(
            "function %s( table )\tCreating( '%s', table );\ttable.typename='%s';\n\treturn function() DoWindow( "
            "table ) end end;",
            name, name, name);
        const int top = lua_gettop(L);
        if (luaL_loadstring(L, code.CStr()) == 0) lua_pcall(L, 0, LUA_MULTRET, 0);
        lua_settop(L, top);
    }
    mTypes[name.CStr()] = creator;
}

TClassId TWindowScript::FindWindowType(const TString& name) const {
    auto found = mTypes.find(name.CStr());
    return found == mTypes.end() ? nullptr : found->second;
}

TWindow* TWindowScript::CreateWindow(lua_State* L, int index) {
    if (!L) return nullptr;
    if (index < 0 && index > LUA_REGISTRYINDEX) index = lua_gettop(L) + index + 1;
    if (lua_type(L, index) != LUA_TTABLE) {
        WriteLog(TString::Format("ERROR: A window description must be a table, not a %s",
                                 lua_typename(L, lua_type(L, index))));
        return nullptr;
    }
    TWindowStyle style(L, index);
    const TString type = style.GetString("typename", "");
    const TClassId creator = FindWindowType(type);
    if (!creator) {
        WriteLog(TString::Format("ERROR: Unknown window type '%s'; no window made", type));
        return nullptr;
    }
    TWindow* window = GetWindowCreator(creator);
    if (!window) {
        WriteLog(TString::Format("ERROR: Window type '%s' has no creator; no window made", type));
        return nullptr;
    }
    window->SetFlags(window->GetFlags() | TWindow::kPendingInit | TWindow::kPendingPostChildrenInit);
    if (TWindow* parent = GetCurrentWindow()) {
        // A refused attach has already queued the window for deletion.
        if (!parent->AddChild(window, true)) return nullptr;
    }
    window->Init(style);

    const std::size_t depth = mWindows.size();
    mWindows.push_back(window);
    for (int i = 1;; ++i) {
        lua_rawgeti(L, index, i);
        if (lua_isnil(L, -1)) {
            lua_pop(L, 1);
            break;
        }
        if (!lua_isfunction(L, -1)) {
            lua_pop(L, 1);
            continue;
        }
        if (lua_pcall(L, 0, 0, 0) != 0) {
            const char* error = lua_tostring(L, -1);
            WriteLog(TString::Format("Lua Error: %s\n\twhen building the children of window '%s'",
                                     error ? error : "(no message)", window->GetName()));
            lua_pop(L, 1);
        }
    }
    mWindows.resize(depth);

    window->PostChildrenInit(style);
    return window;
}

void TWindowScript::SetTopModal(TModalWindow* modal) {
    mWindows.clear();
    if (modal) mWindows.push_back(modal);
}

void TWindowScript::PushWindow(TWindow* window) {
    mWindows.push_back(window);
}

void TWindowScript::PopWindow() {
    if (mWindows.size() > 1) mWindows.pop_back();
}

void TWindowScript::QueueMessage(TMessage* message, TLuaFunction* command) {
    lua_State* L = GetOwnState();
    if (!L) {
        delete message;
        delete command;
        return;
    }
    const int top = lua_gettop(L);
    if (message) {
        PushGlobalTable(L, "gMessageQueue");
        PushLuaMessage(L, message);
        AppendTop(L, top + 1);
    }
    if (command) {
        PushGlobalTable(L, "gCommandQueue");
        const int table = lua_gettop(L);
        if (command->Push(L)) AppendTop(L, table);
        delete command;
    }
    lua_settop(L, top);
}

} // namespace OC50

/*
 * Builds the set of libraries a script may use by opening the interpreter's own and then deleting
 * every name not on a list. The lists cover the globals, each library table, the tables require
 * consults and the metatable of strings. KeepOnly does the deleting, with raw access. Module
 * loading is then rebuilt around SearchModule, which finds Lua files along package.path. The order
 * matters: the libraries must be open before they are cut, and the setfenv wrapper comes last
 * because it captures the globals that remain.
 */
#include "core/windows/script_libraries.h"

#include <cstring>
#include <span>
#include <string>

#include "core/foundation/TFile.h"
#include "core/windows/TLuaBudget.h"
#include "core/windows/TScript.h"
#include "core/windows/TScriptCode.h"
#include "core/windows/lua_binding.h"

namespace OC50 {

namespace {

// The engine's start-up text replaces loadfile, dofile and loadstring with its own, and load
// with one that takes text only; the interpreter's read any file, and binary chunks.
constexpr const char* kGlobals[] = {
    "_G",     "_VERSION", "assert", "error",    "getfenv", "getmetatable", "ipairs",       "load",
    "next",   "pairs",    "pcall",  "rawequal", "rawget",  "rawset",       "require",      "select",
    "setfenv", "setmetatable", "tonumber", "tostring", "type", "unpack", "xpcall",
    LUA_COLIBNAME, LUA_STRLIBNAME, LUA_TABLIBNAME, LUA_MATHLIBNAME, LUA_LOADLIBNAME,
};
// Names in these lists are kept if the library has them; a name it lacks does no harm, as nothing
// is added.
constexpr const char* kCoroutine[] = {"create", "resume", "running", "status", "wrap", "yield"};
constexpr const char* kString[] = {"byte",  "char", "dump", "find",    "format", "gmatch", "gsub",
                                   "len",   "lower", "match", "rep",   "reverse", "sub",   "upper"};
constexpr const char* kTable[] = {"concat", "foreach", "foreachi", "getn", "insert", "maxn", "remove", "sort"};
constexpr const char* kMath[] = {"abs",   "acos", "asin", "atan",  "atan2", "ceil",   "cos",        "cosh",
                                 "deg",   "exp",  "floor", "fmod", "frexp", "huge",   "ldexp",      "log",
                                 "log10", "max",  "min",  "modf",  "pi",    "pow",    "rad",        "random",
                                 "randomseed", "sin", "sinh", "sqrt", "tan", "tanh"};
// The loaders are replaced as a whole below.
constexpr const char* kPackage[] = {"path", "loaded", "preload", "loaders"};
// The names under which the opened libraries are recorded as loaded, so require on one of them
// returns its table without a search.
constexpr const char* kLoaded[] = {"_G", LUA_COLIBNAME, LUA_STRLIBNAME, LUA_TABLIBNAME, LUA_MATHLIBNAME,
                                   LUA_LOADLIBNAME};
constexpr const char* kStringMetatable[] = {"__index"};

// A global library table and the keys it keeps. The span views one of the constant arrays above,
// so it owns nothing.
struct TLibrary {
    const char* name;
    std::span<const char* const> names;
};
constexpr TLibrary kLibraries[] = {
    {LUA_COLIBNAME, kCoroutine}, {LUA_STRLIBNAME, kString},   {LUA_TABLIBNAME, kTable},
    {LUA_MATHLIBNAME, kMath},    {LUA_LOADLIBNAME, kPackage},
};

// The engine reads every thread's globals through the state's own: a script may give a
// function globals of its own, never a thread. Levels count from the caller, one more here.
constexpr const char* kSetfenvText =
    "local rawsetfenv, type, tonumber, error = setfenv, type, tonumber, error\n"
    "function setfenv( f, t )\n"
    "  if type( f ) ~= 'function' then\n"
    "    local level = tonumber( f )\n"
    "    if level and not ( level >= 1 ) then\n"
    "      error( 'setfenv: a script cannot replace the globals of its thread', 2 )\n"
    "    end\n"
    "    if level then f = level + 1 end\n"
    "  end\n"
    "  local changed = rawsetfenv( f, t )\n"
    "  return changed\n"
    "end\n";

// The type is tested first because lua_tostring would turn a number key into a string in place and
// upset the lua_next walk in KeepOnly. A key that is not a string counts as unlisted.
bool IsListed(lua_State* L, int key, std::span<const char* const> names) {
    if (lua_type(L, key) != LUA_TSTRING) return false;
    const char* text = lua_tostring(L, key);
    for (const char* name : names)
        if (std::strcmp(text, name) == 0) return true;
    return false;
}

// Takes every entry whose key the list does not name from the table at that (absolute) index.
void KeepOnly(lua_State* L, int table, std::span<const char* const> names) {
    if (!lua_istable(L, table)) return;
    lua_newtable(L);
    int dropped = 0;
    lua_pushnil(L);
    while (lua_next(L, table) != 0) {
        // Only the value is popped. The key has to stay on top, as lua_next continues from it.
        lua_pop(L, 1);
        if (IsListed(L, -1, names)) continue;
        lua_pushvalue(L, -1);
        lua_rawseti(L, -3, ++dropped);
    }
    for (int i = 1; i <= dropped; ++i) {
        lua_rawgeti(L, -1, i);
        lua_pushnil(L);
        lua_rawset(L, table);
    }
    lua_pop(L, 1);
}

// The field's value is cut in place, so every other reference to the same table sees the change. A
// missing field reads as nil, which KeepOnly ignores.
void KeepOnlyField(lua_State* L, int table, const char* field, std::span<const char* const> names) {
    lua_getfield(L, table, field);
    KeepOnly(L, lua_gettop(L), names);
    lua_pop(L, 1);
}

// Reads without metamethods, so an __index that a script set on its globals does not run in the
// middle of SearchModule.
void GetGlobalRaw(lua_State* L, const char* name) {
    lua_pushstring(L, name);
    lua_rawget(L, LUA_GLOBALSINDEX);
}

// The package searcher for Lua modules: package.path through the engine's file layer.
int SearchModule(lua_State* L) {
    bool failed = false;
    {
        std::string module = LuaArgToString(L, 1).CStr();
        for (char& c : module)
            if (c == '.') c = '/';
        GetGlobalRaw(L, LUA_LOADLIBNAME);
        if (lua_istable(L, -1)) {
            lua_pushstring(L, "path");
            lua_rawget(L, -2);
        } else {
            lua_pushnil(L);
        }
        // The path is copied before the pop, since the Lua string may be collected once it is off
        // the stack. A path that is not a string counts as empty.
        const std::string path = lua_isstring(L, -1) ? lua_tostring(L, -1) : "";
        lua_pop(L, 2);

        std::string tried;
        bool found = false;
        std::size_t start = 0;
        // end + 1 passes path.size() after the last piece, which ends the loop: "a;b" has size 3,
        // and start goes 0, 2, 4.
        while (!found && start <= path.size()) {
            std::size_t end = path.find(';', start);
            if (end == std::string::npos) end = path.size();
            std::string candidate = path.substr(start, end - start);
            start = end + 1;
            if (candidate.empty()) continue;
            // The search resumes after the inserted name, so a '?' within the module name is not
            // replaced again.
            for (std::size_t at = candidate.find('?'); at != std::string::npos; at = candidate.find('?', at + module.size()))
                candidate.replace(at, 1, module);
            const TString file(candidate.c_str());
            if (!FileExists(file)) {
                tried += "\n\tno file '" + candidate + "'";
                continue;
            }
            // The first file that exists decides the outcome: if it fails to load, later path
            // entries are not tried.
            found = true;
            TString error;
            std::shared_ptr<TScriptCode> code = LoadScriptCode(file, TString(path.c_str()), &error);
            if (code && code->Load(L, file) == 0) break;
            if (code) error = TScript::ErrorText(L, -1);
            lua_pushfstring(L, "error loading module '%s' from file '%s':\n\t%s", module.c_str(), candidate.c_str(),
                            error.CStr());
            failed = true;
        }
        // The list of files tried goes back as a plain string, which require adds to its "module
        // not found" message.
        if (!found) lua_pushstring(L, tried.c_str());
    }
    // lua_error does not return, so it is raised only here, after the block has ended and its
    // strings and shared pointer have been destroyed.
    if (failed) return lua_error(L);
    return 1;
}

} // namespace

// Leaves the stack at the height it had on entry.
void OpenScriptLibraries(lua_State* L) {
    luaJIT_setmode(L, 0, LUAJIT_MODE_ENGINE | LUAJIT_MODE_OFF);
    const luaL_Reg libraries[] = {
        {"", &luaopen_base},           {LUA_LOADLIBNAME, &luaopen_package}, {LUA_TABLIBNAME, &luaopen_table},
        {LUA_STRLIBNAME, &luaopen_string}, {LUA_MATHLIBNAME, &luaopen_math},
    };
    // Each opener is called as a Lua function with its library name as the argument, the way the
    // interpreter's own start-up does it. The base library takes an empty name and also registers
    // coroutine.
    for (const luaL_Reg& library : libraries) {
        lua_pushcfunction(L, library.func);
        lua_pushstring(L, library.name);
        lua_call(L, 1, 0);
    }

    lua_pushvalue(L, LUA_GLOBALSINDEX);
    // An absolute index is kept because the pushes below would shift a relative one.
    const int globals = lua_gettop(L);
    KeepOnly(L, globals, kGlobals);
    for (const TLibrary& library : kLibraries) KeepOnlyField(L, globals, library.name, library.names);

    // What require finds: modules already loaded (the libraries above) and preloaded ones (none,
    // whatever the libraries registered there), then Lua text through the engine's file layer.
    lua_getfield(L, globals, LUA_LOADLIBNAME);
    const int package = lua_gettop(L);
    KeepOnlyField(L, package, "loaded", kLoaded);
    // An empty list removes every entry but keeps the table, so whatever already refers to it sees
    // it emptied.
    KeepOnlyField(L, package, "preload", {});
    lua_getfield(L, package, "loaders");
    lua_createtable(L, 2, 0);
    if (lua_istable(L, -2)) {
        // The interpreter's first searcher looks in package.preload. It alone is carried over;
        // those for Lua files and native libraries are left behind.
        lua_rawgeti(L, -2, 1);
        lua_rawseti(L, -2, 1);
    }
    LuaPushFunctionClosure(L, &SearchModule);
    // The index follows from the current length: 2 after the preload searcher, or 1 if that could
    // not be taken.
    lua_rawseti(L, -2, static_cast<int>(lua_objlen(L, -2)) + 1);
    lua_setfield(L, package, "loaders");
    lua_pop(L, 2);
    // require reads these two from the registry.
    KeepOnlyField(L, LUA_REGISTRYINDEX, "_LOADED", kLoaded);
    KeepOnlyField(L, LUA_REGISTRYINDEX, "_PRELOAD", {});

    // Strings index the string table scripts see.
    lua_pushliteral(L, "");
    // All strings share one metatable, so any string serves to reach it.
    if (lua_getmetatable(L, -1)) {
        const int metatable = lua_gettop(L);
        KeepOnly(L, metatable, kStringMetatable);
        lua_getfield(L, globals, LUA_STRLIBNAME);
        // Method calls such as s:upper() now look in the same table as the global string, so a
        // function replaced there later changes both forms.
        lua_setfield(L, metatable, "__index");
        lua_pop(L, 1);
    }
    lua_pop(L, 1);

    // The name matches the chunk name given to the load below, and the mark is set before the
    // chunk runs. Inside the chunk, the result goes through a local so that the call is no tail
    // call and the wrapper's frame still counts: level 1 becomes 2, the script function that
    // called setfenv. Levels below 1, 0 among them, are refused.
    TLuaBudget::MarkLibraryChunk(L, "setfenv");
    if (luaL_loadbufferx(L, kSetfenvText, std::strlen(kSetfenvText), "setfenv", "t") == 0) lua_call(L, 0, 0);
    // Also drops the error message left on the stack if the chunk did not load.
    lua_settop(L, globals - 1);
}

} // namespace OC50

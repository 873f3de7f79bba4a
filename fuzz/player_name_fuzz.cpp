// Player names from arbitrary bytes, as the player choice hands them to its dialog's script:
// each name written as a Lua string literal must read back from Lua as exactly its bytes, alone
// and inside the "UpdatePlayerChoices" call with other names around it (the input split at
// each 0xff byte into names). A literal that ends early, runs code or changes a byte aborts.
#include "core/foundation/TString.h"
#include "game/screens/kit/screen_texts.h"

#include <lua.hpp>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

// Runs the chunk; answers the string it leaves, or aborts.
std::string RunForString(lua_State* L, const std::string& chunk) {
    if (luaL_loadbufferx(L, chunk.data(), chunk.size(), "name", "t") != 0 || lua_pcall(L, 0, 1, 0) != 0 ||
        lua_type(L, -1) != LUA_TSTRING)
        std::abort();
    std::size_t length = 0;
    const char* text = lua_tolstring(L, -1, &length);
    std::string out(text, length);
    lua_pop(L, 1);
    return out;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    // Names are short; the joining below is quadratic in their number.
    if (size > 4096)
        return 0;
    const OC50::TString whole(reinterpret_cast<const char*>(data), static_cast<int>(size));
    std::vector<OC50::TString> names;
    std::size_t start = 0;
    for (std::size_t i = 0; i <= size; ++i)
        if (i == size || data[i] == 0xff) {
            names.emplace_back(reinterpret_cast<const char*>(data) + start, static_cast<int>(i - start));
            start = i + 1;
        }

    lua_State* L = luaL_newstate();
    if (!L)
        return 0;
    // No libraries: a literal that escaped would find nothing to call, and fail the read-back.
    const std::string expected = OC50::ToStdString(whole);
    if (RunForString(L, "return " + OC50::ToStdString(LuaStringLiteral(whole))) != expected)
        std::abort();

    // The dialog's function keeps its arguments; the names come back joined by a byte no
    // name holds.
    const std::string call = OC50::ToStdString(UpdatePlayerChoicesText(-1, static_cast<int>(names.size()), names));
    const std::string chunk = "local got\n"
                              "local function UpdatePlayerChoices( current, count, names ) got = names end\n" +
                              call +
                              "\nlocal out = ''\n"
                              "for i = 1, #got do out = out .. ( i > 1 and '\\255' or '' ) .. got[i] end\n"
                              "return out\n";
    std::string joined;
    for (std::size_t i = 0; i < names.size(); ++i)
        joined += (i ? "\xff" : "") + OC50::ToStdString(names[i]);
    if (RunForString(L, chunk) != joined)
        std::abort();
    lua_close(L);
    return 0;
}

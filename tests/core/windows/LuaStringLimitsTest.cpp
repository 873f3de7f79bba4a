// The engine's pattern functions answer as the interpreter's own do (results, captures, errors),
// compared on the same expressions in a plain interpreter state; and their bounds.
#include <gtest/gtest.h>
#include <lua.hpp>

#include <string>

#include "core/windows/TScript.h"
#include "core/windows/lua_string_limits.h"

using namespace OC50;

namespace {

// Every result of the expression, or the error's text, as one line.
std::string Answer(lua_State* L, const std::string& expression) {
    // The depth is noted so that every path out of this helper can put the stack back to it: the
    // test calls it once per expression on the same two states.
    const int top = lua_gettop(L);
    // The chunk gathers pcall's status and every result in r, then writes each as type:value, so a
    // number and a string that print alike still differ. string.find('hello world', 'l+') gives
    // "boolean:true number:3 number:4". table.maxn rather than # carries the loop past a nil
    // between results; nils at the end are not listed.
    const std::string code = "local r = { pcall(function() return " + expression +
                             " end) } for i = 1, table.maxn(r) do r[i] = type(r[i]) .. ':' .. tostring(r[i]) end "
                             "return table.concat(r, ' ')";
    std::string answer = "<no chunk>";
    // Each step runs only if the one before it succeeded. The text is copied into answer here, as
    // Lua's own pointer need not outlast the pop below.
    if (luaL_loadstring(L, code.c_str()) == 0 && lua_pcall(L, 0, 1, 0) == 0 && lua_isstring(L, -1))
        answer = lua_tostring(L, -1);
    lua_settop(L, top);
    // Error texts name the chunk, which differs: keep what follows the last ": ".
    const size_t at = answer.find("boolean:false string:");
    // A false status followed by a string is how a raised error looks once tagged; a run that
    // succeeds begins with "boolean:true".
    if (at != std::string::npos) {
        const size_t colon = answer.rfind(": ");
        // The tags' colons have no space after them, so a ": " past at belongs to the message:
        // "boolean:false string:chunk:1: bad" becomes "error: bad". A message without one keeps
        // its tagged form.
        if (colon != std::string::npos && colon > at) answer = "error: " + answer.substr(colon + 2);
    }
    return answer;
}

// No expected values are written down: the plain state's answer is the expectation, so a new case
// needs only its expression.
TEST(LuaStringLimitsTest, PatternFunctionsAnswerAsTheInterpretersOwn) {
    lua_State* plain = luaL_newstate();
    // A new state has no libraries, and the chunk built by Answer itself needs pcall, type,
    // tostring and table besides the string functions.
    luaL_openlibs(plain);
    TScript script;
    lua_State* L = script.GetOwnState();
    // Malformed patterns are here for their error texts. An expression must not return a table or
    // function, since tostring would give its address, which differs between states. Numbers stand
    // for strings too: string.gsub(123, 2, 9) gives "193" and a count of 1.
    const char* expressions[] = {
        "string.find('hello world', 'o w')",
        "string.find('hello world', 'o', 6)",
        "string.find('hello world', 'l+')",
        "string.find('hello', '')",
        "string.find('hello', '', 10)",
        "string.find('hello', 'l', -2)",
        "string.find('hello', 'l', -100)",
        "string.find('a.b', '.', 1, true)",
        "string.find('a+b', '+', 1, true)",
        "string.find('hello', '(l)(l)')",
        "string.find('hello', '()ll()')",
        "string.find('  x', '^%s*')",
        "string.find('abc', '^b')",
        "string.find('abc', 'c$')",
        "string.find('a$c', '$c')",
        "string.match('key = value', '(%w+)%s*=%s*(%w+)')",
        "string.match('2024-01-02', '(%d+)-(%d+)-(%d+)')",
        "string.match('THE (quick) fox', '%((%a+)%)')",
        "string.match('f(a(b)c)d', '%b()')",
        "string.match('THE END', '%f[%a]%a+')",
        "string.match('hello', '.-l')",
        "string.match('hello', '.*l')",
        "string.match('hello', 'x?h')",
        "string.match('abab', '(ab)%1')",
        "string.find('aab', '()a%1')",
        "string.match('xaxa', '()x%1')",
        "string.gsub('aab', '()a%1', '-')",
        "string.match('[x]', '[%[]')",
        "string.match('a-z', '[a%-z]+')",
        "string.match('b', '[^a]')",
        "string.match('\\0a', '%z')",
        "string.match('AbC', '%u%l%U')",
        "string.match('x', '%g')",
        "string.match('x', '(')",
        "string.match('x', ')')",
        "string.match('x', '%')",
        "string.match('x', '[a')",
        "string.match('x', '%1')",
        "string.match('x', '%b')",
        "string.match('x', '%fx')",
        "string.match('aaa', '(((a)))')",
        "string.gsub('hello world', 'o', '0')",
        "string.gsub('hello world', 'l', 'L', 2)",
        "string.gsub('hello', '', '-')",
        "string.gsub('hello world', '(%w+)', '<%1>')",
        "string.gsub('hello', 'l', '%0%0')",
        "string.gsub('hello', 'l', '%%')",
        "string.gsub('hello', 'l', 'x%')",
        "string.gsub('hello', 'l', '%2')",
        "string.gsub('abc', '%w', { a = 1, b = true })",
        "string.gsub('abc', '%w', function(c) if c == 'b' then return nil end return c:upper() end)",
        "string.gsub('abc', '%w', function() return {} end)",
        "string.gsub('abc', '()', '%1')",
        "string.gsub('abc', '^a', 'x')",
        "string.gsub('abc', 'b*', '-')",
        "string.gsub('abc', 'x', 5)",
        "string.gsub('abc', 'x')",
        "string.gsub(123, 2, 9)",
        "select('#', string.gsub('a,b,,c', ',', ';'))",
        "(function() local t = {} for k, v in string.gmatch('a=1, b=2', '(%w+)=(%w+)') do t[#t + 1] = k .. v end "
        "return table.concat(t, '|') end)()",
        "(function() local t = {} for w in string.gmatch('one two', '%a*') do t[#t + 1] = '[' .. w .. ']' end "
        "return table.concat(t) end)()",
        "(function() local t = {} for p in string.gmatch('abc', '()') do t[#t + 1] = p end "
        "return table.concat(t, ',') end)()",
        "(function() local t = {} for w in ('^a^b'):gmatch('^%a') do t[#t + 1] = w end return table.concat(t) end)()",
        "('x'):rep(3)",
        "('x'):rep(3, ',')",
        "('x'):rep(0)",
        "('x'):rep(-1)",
        "string.rep('ab', 2.7)",
    };
    for (const char* expression : expressions) {
        SCOPED_TRACE(expression);
        // EXPECT lets the loop go on after a mismatch, so the remaining expressions are still
        // compared and the plain state is still closed.
        EXPECT_EQ(Answer(L, expression), Answer(plain, expression));
    }
    lua_close(plain);
}

}  // namespace

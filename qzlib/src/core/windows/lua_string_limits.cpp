/*
 * Replaces string.find, match, gmatch and gsub with versions that bound their work, and puts a
 * size check in front of the interpreter's string.rep. The searching calls cap the subject first,
 * then run one TPatternMatcher over it from successive starts. Settle passes the matcher's steps
 * to the state's budget and raises what went wrong, so it has to run before a result is handed
 * back. Captures reach the Lua stack through PushCaptures and PushOneCapture, and gsub keeps a
 * running total of its output. InstallStringLimits needs the string library opened beforehand, and
 * without a string table it changes nothing.
 */
#include "core/windows/lua_string_limits.h"

#include <cstring>

#include "core/windows/TLuaBudget.h"
#include "core/windows/TPatternMatcher.h"

// The functions raise Lua errors, so their frames hold nothing with a destructor (the matcher
// holds none).
namespace OC50 {

namespace {

// A find pattern with none of these characters is searched for as plain text. "a]c" goes that way,
// since a closing bracket means nothing without its opener, while "a-c" goes to the matcher.
constexpr const char* kSpecials = "^$*+?.([%-";

// The subject, checked against the cap.
const char* CheckSubject(lua_State* L, size_t* length) {
    // A number is accepted too: luaL_checklstring turns it into a string in its stack slot, so the
    // pointer stays good while the argument stays there.
    const char* subject = luaL_checklstring(L, 1, length);
    if (*length > kMaxStringCallBytes)
        luaL_error(L, "a subject of %d bytes is past the %d a pattern search takes", static_cast<int>(*length),
                   static_cast<int>(kMaxStringCallBytes));
    return subject;
}

// The matcher's steps since the last charge go to the state's budget, which raises once it is
// spent; the matcher's own error is raised after that.
void Settle(lua_State* L, const TPatternMatcher& matcher, long* charged) {
    // Only the difference is charged, so Settle can be called many times on one matcher. With 100
    // steps charged and GetSteps at 350, this call charges 250.
    const long steps = matcher.GetSteps() - *charged;
    *charged = matcher.GetSteps();
    if (TLuaBudget* budget = TLuaBudget::Of(L)) budget->Charge(L, steps);
    if (matcher.StepsRanOut())
        luaL_error(L, "a pattern search ran past %d steps", static_cast<int>(kMaxPatternSteps));
    if (const char* error = matcher.GetError()) luaL_error(L, "%s", error);
}

// A 1-based start as the interpreter reads it (negative from the end), as an offset.
size_t StartOffset(lua_State* L, int arg, size_t length) {
    // For a subject of 5 bytes: 2 gives offset 1, -2 gives 3, and -9 gives -4, which is raised to
    // 0. A start of 10 is cut to 5, the end, where an empty match is still possible.
    lua_Integer start = luaL_optinteger(L, arg, 1);
    if (start < 0)
        start += static_cast<lua_Integer>(length);
    else
        --start;
    if (start < 0) start = 0;
    return static_cast<size_t>(start) > length ? length : static_cast<size_t>(start);
}

// Pushes exactly one value or raises. The index i counts from 0, and s and e are used only when
// the pattern has no capture i.
void PushOneCapture(lua_State* L, const TPatternMatcher& m, int i, const char* s, const char* e) {
    // Index 0 without captures stands for the whole match, so "%1" in a gsub replacement works
    // with a pattern that has no brackets. A higher index past the last capture is an error.
    if (i >= m.GetLevel()) {
        if (i != 0) luaL_error(L, "invalid capture index");
        lua_pushlstring(L, s, static_cast<size_t>(e - s));
        return;
    }
    const TPatternMatcher::TCapture& capture = m.GetCapture(i);
    // The negative marks must be dealt with before len is used as a size. luaL_error does not
    // return, so the code below sees a finished capture.
    if (capture.len == TPatternMatcher::kCapUnfinished) luaL_error(L, "unfinished capture");
    // A position capture yields a 1-based number, not text: one taken at offset 3 pushes 4.
    if (capture.len == TPatternMatcher::kCapPosition)
        lua_pushinteger(L, static_cast<lua_Integer>(capture.init - m.GetSubject()) + 1);
    else
        lua_pushlstring(L, capture.init, static_cast<size_t>(capture.len));
}

// The captures, or the whole match (s to e) when there are none and s is given.
int PushCaptures(lua_State* L, const TPatternMatcher& m, const char* s, const char* e) {
    // With s null and no captures the count is 0, which find relies on: it pushes its two
    // positions itself and wants only real captures after them.
    const int count = m.GetLevel() == 0 && s ? 1 : m.GetLevel();
    luaL_checkstack(L, count, "too many captures");
    for (int i = 0; i < count; ++i) PushOneCapture(L, m, i, s, e);
    return count;
}

// Shared body of find and match. Both walk the start forward until the matcher succeeds, and they
// differ in what they push and in find's plain-text shortcut.
int FindOrMatch(lua_State* L, bool find) {
    size_t length = 0;
    const char* subject = CheckSubject(L, &length);
    size_t patternLength = 0;
    const char* pattern = luaL_checklstring(L, 2, &patternLength);
    const size_t start = StartOffset(L, 3, length);
    TPatternMatcher matcher(subject, length, kMaxPatternSteps);
    long charged = 0;
    // A true fourth argument asks for plain text whatever the pattern holds. match has no such
    // path.
    if (find && (lua_toboolean(L, 4) || !std::strpbrk(pattern, kSpecials))) {
        const char* at = matcher.FindPlain(subject + start, pattern, patternLength);
        Settle(L, matcher, &charged);
        if (!at) {
            lua_pushnil(L);
            return 1;
        }
        // Both positions are 1-based and inclusive, so the end needs no added one: 3 bytes found
        // at offset 4 give 5 and 7.
        lua_pushinteger(L, static_cast<lua_Integer>(at - subject) + 1);
        lua_pushinteger(L, static_cast<lua_Integer>(at - subject + static_cast<std::ptrdiff_t>(patternLength)));
        return 2;
    }
    const char* s = subject + start;
    // A leading '^' is taken off here and limits the loop to a single try at the start offset.
    const bool anchor = *pattern == '^';
    if (anchor) ++pattern;
    // The start equal to the end of the subject is tried as well, so a pattern that can match
    // nothing still succeeds there: "abc" allows four tries, at offsets 0 to 3. One matcher serves
    // all of them, so the step limit covers the whole call.
    do {
        const char* e = matcher.Match(s, pattern);
        if (e) {
            Settle(L, matcher, &charged);
            if (!find) return PushCaptures(L, matcher, s, e);
            lua_pushinteger(L, static_cast<lua_Integer>(s - subject) + 1);
            lua_pushinteger(L, static_cast<lua_Integer>(e - subject));
            return PushCaptures(L, matcher, nullptr, nullptr) + 2;
        }
        // A failed match with an error ends the walk, and the Settle below raises instead of
        // letting the call return nil.
        if (matcher.GetError()) break;
    } while (s++ < subject + length && !anchor);
    Settle(L, matcher, &charged);
    lua_pushnil(L);
    return 1;
}

int Find(lua_State* L) { return FindOrMatch(L, true); }
int MatchFirst(lua_State* L) { return FindOrMatch(L, false); }

// gmatch's iterator: upvalues are the subject, the pattern and the next offset.
int GmatchNext(lua_State* L) {
    // The upvalues were checked and made strings by Gmatch, so they are read here without checks.
    // They also keep the text alive between calls.
    size_t length = 0;
    const char* subject = lua_tolstring(L, lua_upvalueindex(1), &length);
    const char* pattern = lua_tostring(L, lua_upvalueindex(2));
    // Each step of the iteration has a matcher of its own, so the step limit applies to one step,
    // while the state's budget adds up over them all.
    TPatternMatcher matcher(subject, length, kMaxPatternSteps);
    long charged = 0;
    for (const char* s = subject + static_cast<size_t>(lua_tointeger(L, lua_upvalueindex(3))); s <= subject + length;
         ++s) {
        const char* e = matcher.Match(s, pattern);
        if (matcher.GetError()) break;
        if (!e) continue;
        Settle(L, matcher, &charged);
        lua_Integer next = static_cast<lua_Integer>(e - subject);
        // An empty match moves on by one.
        if (e == s) ++next;
        // The offset is stored before the captures are pushed. An empty match at the end of a
        // 2-byte subject stores 3, which is past the end, so the next call skips the loop and
        // returns nothing, ending the for loop.
        lua_pushinteger(L, next);
        lua_replace(L, lua_upvalueindex(3));
        return PushCaptures(L, matcher, s, e);
    }
    Settle(L, matcher, &charged);
    return 0;
}

int Gmatch(lua_State* L) {
    size_t length = 0;
    CheckSubject(L, &length);
    luaL_checkstring(L, 2);
    // Drops extra arguments so that exactly the subject, the pattern and the offset 0 are on the
    // stack to become the three upvalues, in the order GmatchNext reads them.
    lua_settop(L, 2);
    lua_pushinteger(L, 0);
    lua_pushcclosure(L, &GmatchNext, 3);
    return 1;
}

// Adds to the buffer, keeping count of what the result holds.
void AddToResult(lua_State* L, luaL_Buffer* b, const char* s, size_t n, size_t* total) {
    *total += n;
    // Checked before the bytes are added, so the buffer never grows past the cap.
    if (*total > kMaxStringCallBytes)
        luaL_error(L, "a gsub result past %d bytes", static_cast<int>(kMaxStringCallBytes));
    luaL_addlstring(b, s, n);
}

// Adds the string or number on top (popped): the buffer's own pieces lie below it.
void AddTopValue(lua_State* L, luaL_Buffer* b, size_t* total) {
    size_t n = 0;
    // A number is turned into its string in place, so n is the length luaL_addvalue will add.
    lua_tolstring(L, -1, &n);
    *total += n;
    if (*total > kMaxStringCallBytes)
        luaL_error(L, "a gsub result past %d bytes", static_cast<int>(kMaxStringCallBytes));
    luaL_addvalue(b);
}

// Adds what replaces one match, s to e. Argument 3 is a template string, a function or a table;
// Gsub has checked this. Template text is added piece by piece, while the other two produce one
// value that is tested afterwards.
void AddReplacement(lua_State* L, luaL_Buffer* b, TPatternMatcher& m, long* charged, const char* s, const char* e,
                    size_t* total) {
    const int kind = lua_type(L, 3);
    if (kind == LUA_TNUMBER || kind == LUA_TSTRING) {
        size_t length = 0;
        const char* news = lua_tolstring(L, 3, &length);
        for (size_t i = 0; i < length; ++i) {
            if (news[i] != '%') {
                AddToResult(L, b, news + i, 1, total);
                continue;
            }
            // A '%' at the end adds the string's terminating zero, as the interpreter's does.
            ++i;
            // A '%' before anything but a digit adds that character itself, so "%%" gives a single
            // '%'.
            if (!(news[i] >= '0' && news[i] <= '9')) {
                AddToResult(L, b, news + i, 1, total);
                continue;
            }
            if (news[i] == '0') {
                AddToResult(L, b, s, static_cast<size_t>(e - s), total);
                continue;
            }
            // '1' becomes capture index 0. For the match "ab" with the capture "b", the template
            // "<%1%0>" adds "<", "b", "ab" and ">".
            PushOneCapture(L, m, news[i] - '1', s, e);
            AddTopValue(L, b, total);
        }
        return;
    }
    // The search so far is charged before the function or an __index handler runs script code.
    Settle(L, m, charged);
    if (kind == LUA_TFUNCTION) {
        lua_pushvalue(L, 3);
        const int n = PushCaptures(L, m, s, e);
        lua_call(L, n, 1);
    } else {
        // The table is looked up by the first capture, or by the whole match when there are none.
        PushOneCapture(L, m, 0, s, e);
        lua_gettable(L, 3);
    }
    // nil or false keeps the matched text as it was, though Gsub still counts the match.
    if (!lua_toboolean(L, -1)) {
        lua_pop(L, 1);
        AddToResult(L, b, s, static_cast<size_t>(e - s), total);
        return;
    }
    if (!lua_isstring(L, -1)) luaL_error(L, "invalid replacement value (a %s)", luaL_typename(L, -1));
    AddTopValue(L, b, total);
}

int Gsub(lua_State* L) {
    size_t length = 0;
    const char* src = CheckSubject(L, &length);
    const char* pattern = luaL_checkstring(L, 2);
    const int kind = lua_type(L, 3);
    if (kind != LUA_TNUMBER && kind != LUA_TSTRING && kind != LUA_TFUNCTION && kind != LUA_TTABLE)
        luaL_argerror(L, 3, "string/function/table expected");
    // The default is the largest possible number of matches: one at each byte and one at the end,
    // so 4 for "abc".
    const lua_Integer most = luaL_optinteger(L, 4, static_cast<lua_Integer>(length) + 1);
    const bool anchor = *pattern == '^';
    if (anchor) ++pattern;
    const char* end = src + length;
    TPatternMatcher matcher(src, length, kMaxPatternSteps);
    long charged = 0;
    size_t total = 0;
    lua_Integer count = 0;
    luaL_Buffer b;
    // From here the buffer may keep pieces on top of the stack, so code between additions must
    // leave the stack as it found it. The arguments are still reached by their fixed indexes.
    luaL_buffinit(L, &b);
    while (count < most) {
        const char* e = matcher.Match(src, pattern);
        if (matcher.GetError()) Settle(L, matcher, &charged);
        if (e) {
            ++count;
            AddReplacement(L, &b, matcher, &charged, src, e, &total);
        }
        // A match that took bytes moves src past them. Otherwise one byte is copied and skipped,
        // which keeps empty matches from looping forever: "abc" with "x*" and "-" gives "-a-b-c-"
        // and 4.
        if (e && e > src)
            src = e;
        else if (src < end)
            AddToResult(L, &b, src++, 1, &total);
        else
            break;
        if (anchor) break;
    }
    Settle(L, matcher, &charged);
    // Copies the tail left when the count was reached or an anchored pattern had its one try.
    AddToResult(L, &b, src, static_cast<size_t>(end - src), &total);
    luaL_pushresult(&b);
    lua_pushinteger(L, count);
    return 2;
}

// string.rep with its result checked first; the interpreter's own makes it.
int Rep(lua_State* L) {
    size_t length = 0;
    luaL_checklstring(L, 1, &length);
    const lua_Number times = luaL_checknumber(L, 2);
    size_t separator = 0;
    if (!lua_isnoneornil(L, 3)) luaL_checklstring(L, 3, &separator);
    if (times > 0) {
        // Worked out in floating point, so a huge count cannot wrap round to a small size. Three
        // bytes repeated 4 times with a 2-byte separator make 12 + 6 = 18.
        const lua_Number size = static_cast<lua_Number>(length) * times + static_cast<lua_Number>(separator) * (times - 1);
        if (size > static_cast<lua_Number>(kMaxStringCallBytes))
            luaL_error(L, "string.rep: a result of %f bytes is past the %d it makes", size,
                       static_cast<int>(kMaxStringCallBytes));
    }
    // The interpreter's function goes beneath the arguments, which are passed on unchanged. After
    // the call only its results are on the stack, so the top is their count.
    lua_pushvalue(L, lua_upvalueindex(1));
    lua_insert(L, 1);
    lua_call(L, lua_gettop(L) - 1, LUA_MULTRET);
    return lua_gettop(L);
}

} // namespace

void InstallStringLimits(lua_State* L) {
    if (!L) return;
    lua_getglobal(L, LUA_STRLIBNAME);
    if (!lua_istable(L, -1)) {
        lua_pop(L, 1);
        return;
    }
    const luaL_Reg functions[] = {{"find", &Find}, {"match", &MatchFirst}, {"gmatch", &Gmatch}, {"gsub", &Gsub}};
    for (const luaL_Reg& f : functions) {
        lua_pushcfunction(L, f.func);
        lua_setfield(L, -2, f.name);
    }
    lua_getfield(L, -1, "rep");
    if (lua_isfunction(L, -1)) {
        // The old function is popped into the closure as its upvalue 1, where Rep finds it. If rep
        // is not a function, the field is left alone.
        lua_pushcclosure(L, &Rep, 1);
        lua_setfield(L, -2, "rep");
    } else {
        lua_pop(L, 1);
    }
    lua_pop(L, 1);
}

} // namespace OC50

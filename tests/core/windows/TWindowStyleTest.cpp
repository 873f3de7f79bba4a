// Window styles over a description and the default-style chain, the table handle's getters, and
// how a Lua value reads as a boolean. Every getter must leave the Lua stack as it found it.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>
#include <sstream>
#include <string>

#include "core/windows/TLuaFunction.h"
#include "core/windows/TLuaTable.h"
#include "core/windows/TScript.h"
#include "core/windows/TWindowStyle.h"
#include "tests/core/windows/LuaTestSupport.h"

using namespace OC50;

namespace {

// One description and a default style with a parent, read by every case below.
constexpr const char* kFixture = R"(
gCurrentDefaultStyle = {
    font = 'base', alpha = true, size = 12, description_only = 'default',
    parent = { deep = 'grand', colour = { 0.5, 0.25 }, beginGroup = 1 },
}
description = {
    name = 'w', alpha = false, n29 = 2.9, nm29 = -2.9, s12 = '12', word = 'abc', three = 3,
    yes = true, list = { 1, 2 }, fn = function() end, zero = 0, one = 1,
    nan = 0/0, huge = 1e300, nhuge = -1e300,
    col = { 1, 0.5, 0.25, 1 }, holes = { 1, nil, 0.5 }, words = { 'a', '0.5' },
    parent = { only = 'parent', font = 'not this' },
    description_only = 'description',
}
)";

std::string ColorText(const TColor& c) {
    std::ostringstream out;
    out << c.r << "," << c.g << "," << c.b << "," << c.a;
    return out.str();
}

class WindowStyleTest : public ::testing::Test {
protected:
    WindowStyleTest() {
        L = script.GetOwnState();
        Run(kFixture);
        style = StyleOf("description");
    }

    void Run(const std::string& code) {
        if (luaL_dostring(L, code.c_str()) != 0) {
            ADD_FAILURE() << lua_tostring(L, -1);
            lua_pop(L, 1);
        }
    }

    // A style over the global of that name (any value).
    std::unique_ptr<TWindowStyle> StyleOf(const char* global) {
        lua_getglobal(L, global);
        auto made = std::make_unique<TWindowStyle>(L, -1);
        lua_pop(L, 1);
        return made;
    }

    // One getter by name, its answer as text; the stack must be as it was.
    std::string Read(const TWindowStyle& s, const std::string& getter, const char* key) {
        const int top = lua_gettop(L);
        std::string answer;
        if (getter == "string") {
            answer = s.GetString(key, "dflt").CStr();
        } else if (getter == "float") {
            std::ostringstream out;
            out << s.GetFloat(key, -7.5);
            answer = out.str();
        } else if (getter == "int") {
            answer = std::to_string(s.GetInt(key, -7));
        } else if (getter == "bool") {
            answer = s.GetBool(key, true) ? "true" : "false";
        } else if (getter == "bool/false") {
            answer = s.GetBool(key, false) ? "true" : "false";
        } else if (getter == "color") {
            answer = ColorText(s.GetColor(key, TColor(9, 8, 7, 6)));
        } else if (getter == "table") {
            std::unique_ptr<TLuaTable> t(s.GetTable(key));
            answer = t ? "table" : "null";
        } else if (getter == "function") {
            std::unique_ptr<TLuaFunction> f(s.GetFunction(key));
            answer = f ? "function" : "null";
        } else if (getter == "push") {
            const bool found = s.PushValue(key);
            answer = found ? std::string("pushed ") + luaL_typename(L, -1) : "nothing";
            EXPECT_EQ(lua_gettop(L), top + (found ? 1 : 0)) << key;
            lua_settop(L, top);
        }
        EXPECT_EQ(lua_gettop(L), top) << getter << " " << key;
        return answer;
    }

    TScript script;
    lua_State* L = nullptr;
    std::unique_ptr<TWindowStyle> style;
};

} // namespace

TEST_F(WindowStyleTest, GettersConvertWhatTheDescriptionAndTheDefaultChainHold) {
    struct Case {
        const char* getter;
        const char* key;
        const char* expected;
    };
    const Case cases[] = {
        // Found in the description; false is found.
        {"bool", "alpha", "false"},
        {"string", "name", "w"},
        {"string", "description_only", "description"},
        // Then the default style and its parent; never the description's own parent.
        {"string", "font", "base"},
        {"string", "deep", "grand"},
        {"string", "only", "dflt"},
        {"table", "only", "null"},
        {"push", "only", "nothing"},
        {"push", "deep", "pushed string"},
        {"push", "alpha", "pushed boolean"},
        // Integers truncate toward zero; numeric strings convert; other types give 0.
        {"int", "n29", "2"},
        {"int", "nm29", "-2"},
        {"int", "s12", "12"},
        {"int", "list", "0"},
        {"int", "word", "0"},
        {"int", "missing", "-7"},
        {"int", "nan", "0"},
        {"int", "huge", "2147483647"},
        {"int", "nhuge", "-2147483648"},
        {"float", "word", "0"},
        {"float", "yes", "0"},
        {"float", "missing", "-7.5"},
        {"float", "size", "12"},
        // Text: numbers as Lua writes them; other types empty.
        {"string", "three", "3"},
        {"string", "n29", "2.9"},
        {"string", "yes", ""},
        {"string", "list", ""},
        {"string", "fn", ""},
        {"string", "missing", "dflt"},
        // Booleans: a number is true unless 0 (the library writes 0 or 1); strings and other
        // types are false.
        {"bool/false", "one", "true"},
        {"bool", "zero", "false"},
        {"bool/false", "beginGroup", "true"},
        {"bool/false", "nan", "true"},
        {"bool", "s12", "false"},
        {"bool", "list", "false"},
        {"bool", "missing", "true"},
        // Colours: a table's entries 1-4, holes and non-numbers 0; the default for the rest.
        {"color", "col", "1,0.5,0.25,1"},
        {"color", "holes", "1,0,0.5,0"},
        {"color", "words", "0,0.5,0,0"},
        {"color", "colour", "0.5,0.25,0,0"},
        {"color", "three", "9,8,7,6"},
        {"color", "missing", "9,8,7,6"},
        // Handles only for their own types.
        {"table", "list", "table"},
        {"table", "three", "null"},
        {"function", "fn", "function"},
        {"function", "list", "null"},
        {"function", "missing", "null"},
    };
    qztest::LogCapture log;
    for (const Case& c : cases) EXPECT_EQ(Read(*style, c.getter, c.key), c.expected) << c.getter << " " << c.key;
    EXPECT_TRUE(log.Contains("PopBool used on lua string 12"));
    EXPECT_TRUE(log.Contains("PopBool used on a type that isn't a number, a boolean, or nil. (type: 5)"));
}

TEST_F(WindowStyleTest, TheDefaultChainEndsAtANonTableAndAtALoop) {
    // Nothing is cached: a change made in Lua is seen by the next read.
    Run("description.name = 'renamed'; gCurrentDefaultStyle.font = 'changed'");
    EXPECT_EQ(Read(*style, "string", "name"), "renamed");
    EXPECT_EQ(Read(*style, "string", "font"), "changed");

    // A default style that is no table: only the description is searched.
    Run("saved = gCurrentDefaultStyle; gCurrentDefaultStyle = 5");
    EXPECT_EQ(Read(*style, "string", "font"), "dflt");
    EXPECT_EQ(Read(*style, "string", "name"), "renamed");

    // AppendStyle of the current default style makes it its own parent.
    Run("gCurrentDefaultStyle = saved; gCurrentDefaultStyle.parent = gCurrentDefaultStyle");
    EXPECT_EQ(Read(*style, "string", "font"), "changed");
    EXPECT_EQ(Read(*style, "string", "deep"), "dflt");
    // A loop further down the chain.
    Run("local a, b = { }, { key = 'b' }; a.parent = b; b.parent = a; gCurrentDefaultStyle = { parent = a }");
    EXPECT_EQ(Read(*style, "string", "key"), "b");
    EXPECT_EQ(Read(*style, "bool", "missing"), "true");

    // A chain of 1,000 styles is walked to its end.
    Run("local s = { bottom = 'found' }; for i = 1, 999 do s = { parent = s } end; gCurrentDefaultStyle = s");
    EXPECT_EQ(Read(*style, "string", "bottom"), "found");
    EXPECT_EQ(Read(*style, "int", "missing"), "-7");
}

TEST_F(WindowStyleTest, ADescriptionThatIsNoTableReadsAsEmpty) {
    // Never the globals of the same names.
    Run("notatable = 5; name = 'global'; font = 'global'");
    auto number = StyleOf("notatable");
    EXPECT_EQ(Read(*number, "string", "name"), "dflt");
    EXPECT_EQ(Read(*number, "string", "font"), "base");
    auto missing = StyleOf("nosuchglobal");
    EXPECT_EQ(Read(*missing, "string", "name"), "dflt");
    EXPECT_EQ(Read(*missing, "bool", "alpha"), "true");
}

TEST_F(WindowStyleTest, MetamethodsNeverRun) {
    // Reads are raw: an "__index" that raises, on the description or on a default style, is
    // not called, so no Lua error unwinds through the getter.
    Run("local raising = { __index = function() error('raised') end };"
        "setmetatable(description, raising); setmetatable(gCurrentDefaultStyle, raising);"
        "setmetatable(gCurrentDefaultStyle.parent, { __index = function() return 'meta' end })");
    EXPECT_EQ(Read(*style, "string", "missing"), "dflt");
    EXPECT_EQ(Read(*style, "string", "font"), "base");
    EXPECT_EQ(Read(*style, "color", "missing"), "9,8,7,6");
    EXPECT_EQ(Read(*style, "string", "deep"), "grand");
}

TEST(PopBoolTest, EmptyStackAndEveryType) {
    TScript script;
    lua_State* L = script.GetOwnState();
    EXPECT_FALSE(script.PopBool());
    struct Case {
        const char* value;
        bool expected;
    };
    const Case cases[] = {{"nil", false},  {"false", false}, {"true", true},  {"0", false},     {"-0.0", false},
                          {"2", true},     {"0/0", true},    {"'1'", false},  {"{}", false},    {"print", false}};
    for (const Case& c : cases) {
        const int top = lua_gettop(L);
        luaL_dostring(L, (std::string("return ") + c.value).c_str());
        EXPECT_EQ(script.PopBool(), c.expected) << c.value;
        EXPECT_EQ(lua_gettop(L), top) << c.value;
    }
}

// ---- the table handle

namespace {

class LuaTableTest : public ::testing::Test {
protected:
    LuaTableTest() {
        L = script.GetOwnState();
        luaL_dostring(L, "t = { n = 5, word = 'abc', s7 = '7', yes = true, inner = { 1, 2 },"
                         "  [1] = 'one', [2] = 2, [3] = { 0.25, 0.5, 0.75 }, [4] = 'notatable', [5] = { 'x', nil, 1 } }"
                         "setmetatable(t, { __index = function() error('raised') end })");
        table = Handle("t");
    }

    std::unique_ptr<TLuaTable> Handle(const char* global) {
        lua_getglobal(L, global);
        return std::make_unique<TLuaTable>(L);
    }

    TScript script;
    lua_State* L = nullptr;
    std::unique_ptr<TLuaTable> table;
};

} // namespace

TEST_F(LuaTableTest, GettersAnswerConversionsOrDefaults) {
    const int top = lua_gettop(L);
    const double nan = std::numeric_limits<double>::quiet_NaN();
    // Text.
    EXPECT_EQ(table->GetString("n", "d"), TString("5"));
    EXPECT_EQ(table->GetString("word", "d"), TString("abc"));
    EXPECT_EQ(table->GetString("yes", "d"), TString(""));
    EXPECT_EQ(table->GetString("missing", "d"), TString("d"));
    EXPECT_EQ(table->GetString(1, "d"), TString("one"));
    EXPECT_EQ(table->GetString(2, "d"), TString("2"));
    EXPECT_EQ(table->GetString(99, "d"), TString("d"));
    EXPECT_EQ(table->GetString(nan, "d"), TString("d"));
    EXPECT_EQ(table->GetString(1e300, "d"), TString("d"));
    // Numbers: a text that is no number gives 0, not the default.
    EXPECT_EQ(table->GetNumber("word", 4), 0);
    EXPECT_EQ(table->GetNumber("s7", 4), 7);
    EXPECT_EQ(table->GetNumber("missing", 4), 4);
    EXPECT_EQ(table->GetNumber(2, 4), 2);
    EXPECT_EQ(table->GetNumber(3, 4), 0);
    EXPECT_EQ(table->GetNumber(-1, 4), 4);
    // Tables and colours by index.
    std::unique_ptr<TLuaTable> third(table->GetTable(3));
    ASSERT_NE(third, nullptr);
    EXPECT_EQ(third->GetNumber(2, 0), 0.5);
    EXPECT_EQ(table->GetTable(4), nullptr);
    EXPECT_EQ(table->GetTable(99), nullptr);
    const TColor fallback(0.1f, 0.2f, 0.3f, 0.4f);
    EXPECT_EQ(ColorText(table->GetColor(3, fallback)), ColorText(TColor(0.25f, 0.5f, 0.75f, 0.4f)));
    EXPECT_EQ(ColorText(table->GetColor(5, fallback)), ColorText(TColor(0, 0.2f, 1, 0.4f)));
    EXPECT_EQ(ColorText(table->GetColor(4, fallback)), ColorText(fallback));
    EXPECT_EQ(ColorText(table->GetColor(nan, fallback)), ColorText(fallback));
    // PushValue leaves the value, or nothing for nil.
    EXPECT_TRUE(table->PushValue("inner"));
    EXPECT_TRUE(lua_istable(L, -1));
    lua_pop(L, 1);
    EXPECT_FALSE(table->PushValue("missing"));
    EXPECT_FALSE(table->PushValue(nullptr));
    EXPECT_EQ(lua_gettop(L), top);
}

TEST_F(LuaTableTest, HandlesOnOtherValuesAndSecondHandles) {
    const int top = lua_gettop(L);
    // A handle whose value is no table answers its defaults.
    for (const char* code : {"return 5", "return 'text'", "return nil", "return type"}) {
        luaL_dostring(L, code);
        TLuaTable other(L);
        EXPECT_EQ(other.GetString("len", "d"), TString("d")) << code;
        EXPECT_EQ(other.GetNumber(1, 3), 3) << code;
        EXPECT_EQ(other.GetTable(1), nullptr) << code;
        EXPECT_FALSE(other.PushValue("x")) << code;
        EXPECT_EQ(lua_gettop(L), top) << code;
    }

    // Two handles on one table are two registry entries.
    auto second = std::make_unique<TLuaTable>(static_cast<const TLuaObjectWrapper&>(*table));
    table.reset();
    luaL_dostring(L, "t = nil");
    lua_gc(L, LUA_GCCOLLECT, 0);
    EXPECT_EQ(second->GetString("word", "d"), TString("abc"));
    TLuaTable third(*second);
    second.reset();
    lua_gc(L, LUA_GCCOLLECT, 0);
    EXPECT_EQ(third.GetNumber("n", 0), 5);
    EXPECT_EQ(lua_gettop(L), top);
}

namespace {

class CountedTable : public TLuaTable {
public:
    CountedTable(lua_State* L, int& deaths) : TLuaTable(L), mDeaths(deaths) {}
    ~CountedTable() override { ++mDeaths; }

private:
    int& mDeaths;
};

} // namespace

TEST_F(LuaTableTest, TemporariesLiveUntilTheScriptNextRunsLua) {
    int deaths = 0;
    lua_getglobal(L, "t");
    auto* temporary = new CountedTable(L, deaths);
    ASSERT_TRUE(temporary->MakeTemporary());
    EXPECT_EQ(temporary->GetString("word", ""), TString("abc"));
    EXPECT_EQ(deaths, 0);
    script.DoLuaString("x = 1");
    EXPECT_EQ(deaths, 1);

    // A state that no script owns keeps nothing: the caller keeps the handle.
    qztest::LogCapture log;
    lua_State* bare = luaL_newstate();
    lua_newtable(bare);
    {
        CountedTable orphan(bare, deaths);
        EXPECT_FALSE(orphan.MakeTemporary());
    }
    EXPECT_EQ(deaths, 2);
    lua_close(bare);
    EXPECT_TRUE(log.Contains("ERROR: TLuaTable::MakeTemporary"));
}

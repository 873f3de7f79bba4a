// Native members bound as Lua globals: argument conversions, results, rebinding, dead objects
// and exceptions at the boundary.
#include "core/windows/lua_binding.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>

#include "core/windows/TScript.h"
#include "tests/core/windows/LuaTestSupport.h"

using namespace OC50;

namespace {

class Target : public TLuaBindable {
public:
    explicit Target(int id = 0) : mId(id) {}

    int GetId() { return mId; }
    bool IsEven() { return mId % 2 == 0; }
    TString GetName() { return TString::Format("target %d", mId); }
    void Touch() { ++touches; }
    void SetInt(int value) { lastInt = value; }
    void SetBool(bool value) { lastBool = value; }
    void SetText(TString value) { lastText = value; }
    bool HasText(TString value) { return value == lastText; }
    TString Describe(int value) { return TString::Format("#%d", value); }
    TString Join(TString a, TString b, TString c, TString d, TString e, TString f) {
        return a + "|" + b + "|" + c + "|" + d + "|" + e + "|" + f;
    }
    int Raw(lua_State* L) {
        lua_pushinteger(L, lua_gettop(L));
        lua_pushstring(L, "raw");
        return 2;
    }
    int CallArg(lua_State* L) {
        lua_pushvalue(L, 1);
        lua_call(L, 0, 0);
        return 0;
    }
    void Throw(TString what) { throw std::runtime_error(what.CStr()); }
    void ThrowOther() { throw 7; }

    int touches = 0;
    int lastInt = -1;
    bool lastBool = false;
    TString lastText = "unset";

private:
    int mId;
};

class LuaBindingTest : public testing::Test {
protected:
    void SetUp() override {
        L = script.GetOwnState();
        LuaBindMember(L, "GetId", &target, &Target::GetId);
        LuaBindMember(L, "IsEven", &target, &Target::IsEven);
        LuaBindMember(L, "GetName", &target, &Target::GetName);
        LuaBindMember(L, "Touch", &target, &Target::Touch);
        LuaBindMember(L, "SetInt", &target, &Target::SetInt);
        LuaBindMember(L, "SetBool", &target, &Target::SetBool);
        LuaBindMember(L, "SetText", &target, &Target::SetText);
        LuaBindMember(L, "HasText", &target, &Target::HasText);
        LuaBindMember(L, "Describe", &target, &Target::Describe);
        LuaBindMember(L, "Join", &target, &Target::Join);
        LuaBindMember(L, "Raw", &target, &Target::Raw);
        LuaBindMember(L, "CallArg", &target, &Target::CallArg);
        LuaBindMember(L, "Throw", &target, &Target::Throw);
        LuaBindMember(L, "ThrowOther", &target, &Target::ThrowOther);
    }

    // Runs a chunk and answers tostring of its first result, or "error: ..." on failure.
    std::string Run(const std::string& code) {
        const int top = lua_gettop(L);
        std::string result;
        if (luaL_loadstring(L, code.c_str()) != 0 || lua_pcall(L, 0, 1, 0) != 0) {
            result = std::string("error: ") + lua_tostring(L, -1);
        } else {
            lua_getglobal(L, "tostring");
            lua_insert(L, -2);
            lua_call(L, 1, 1);
            result = lua_tostring(L, -1);
        }
        lua_settop(L, top);
        return result;
    }

    qztest::LogCapture log;
    TScript script;
    Target target{3};
    lua_State* L = nullptr;
};

TEST_F(LuaBindingTest, ResultsComeBackAsLuaValues) {
    EXPECT_EQ(Run("return GetId()"), "3");
    EXPECT_EQ(Run("return type(GetId())"), "number");
    EXPECT_EQ(Run("return IsEven()"), "false");
    EXPECT_EQ(Run("return GetName()"), "target 3");
    EXPECT_EQ(Run("return select('#', Touch())"), "0");
    EXPECT_EQ(target.touches, 1);
    EXPECT_EQ(Run("return Describe(12)"), "#12");
    EXPECT_EQ(Run("return Join('a', 2, nil, 'd', {}, 'f')"), "a|2||d||f");
    // A raw member reads the stack itself and answers its own count.
    EXPECT_EQ(Run("local n, s = Raw(1, 2, 3) return n .. s"), "3raw");
}

TEST_F(LuaBindingTest, ArgumentsConvertLooselyAndNeverFail) {
    struct IntCase {
        const char* argument;
        int expected;
    };
    const IntCase ints[] = {
        {"2.9", 2}, {"-2.9", -2}, {"'7'", 7}, {"' 8 '", 8}, {"'abc'", 0}, {"nil", 0}, {"", 0}, {"{}", 0},
        {"1e300", 2147483647}, {"-1e300", -2147483647 - 1}, {"0/0", 0}, {"2^31", 2147483647},
    };
    for (const IntCase& c : ints) {
        SCOPED_TRACE(c.argument);
        target.lastInt = -1;
        EXPECT_EQ(Run(std::string("SetInt(") + c.argument + ") return 1"), "1");
        EXPECT_EQ(target.lastInt, c.expected);
    }

    struct BoolCase {
        const char* argument;
        bool expected;
    };
    const BoolCase bools[] = {{"0", true}, {"''", true}, {"true", true}, {"{}", true},
                              {"false", false}, {"nil", false}, {"", false}};
    for (const BoolCase& c : bools) {
        SCOPED_TRACE(c.argument);
        target.lastBool = !c.expected;
        Run(std::string("SetBool(") + c.argument + ")");
        EXPECT_EQ(target.lastBool, c.expected);
    }

    struct TextCase {
        const char* argument;
        const char* expected;
    };
    const TextCase texts[] = {{"", ""}, {"5", "5"}, {"2.5", "2.5"}, {"'x', 'ignored'", "x"}, {"true", ""},
                              {"{}", ""}, {"'\\195\\164'", "\xC3\xA4"}};
    for (const TextCase& c : texts) {
        SCOPED_TRACE(c.argument);
        target.lastText = "unset";
        Run(std::string("SetText(") + c.argument + ")");
        EXPECT_EQ(target.lastText, TString(c.expected));
    }
    EXPECT_EQ(Run("SetText('same') return HasText('same')"), "true");
    EXPECT_EQ(Run("return HasText(5)"), "false");
}

TEST_F(LuaBindingTest, BindingANameAgainServesTheNewObject) {
    Target other(8);
    LuaBindMember(L, "GetId", &other, &Target::GetId);
    EXPECT_EQ(Run("return GetId()"), "8");
    // Extra upvalues follow the binding, which stays upvalue 1.
    lua_pushstring(L, "extra");
    LuaPushMemberClosure(L, &other, &Target::IsEven, 1);
    lua_setglobal(L, "IsEvenToo");
    EXPECT_EQ(Run("return IsEvenToo()"), "true");
}

// An object that goes clears its global only while the global is still one of its closures:
// not a newer object's, not a plain Lua value, not another object at the same address.
TEST_F(LuaBindingTest, UnbindingClearsOnlyTheOwnersClosure) {
    auto older = std::make_unique<Target>(1);
    Target newer(2);
    LuaBindMember(L, "Who", older.get(), &Target::GetId);
    lua_getglobal(L, "Who");
    EXPECT_TRUE(LuaIsMemberClosureOf(L, -1, *older));
    EXPECT_FALSE(LuaIsMemberClosureOf(L, -1, newer));
    lua_pop(L, 1);
    LuaBindMember(L, "Who", &newer, &Target::GetId);
    LuaUnbindMember(L, "Who", *older);
    EXPECT_EQ(Run("return Who()"), "2") << "the newer object's binding stays";
    LuaUnbindMember(L, "Who", newer);
    EXPECT_EQ(Run("return Who"), "nil");

    // A script's own function, a plain C function and a number under the name stay.
    for (const char* value : {"function() return 'lua' end", "print", "7"}) {
        SCOPED_TRACE(value);
        Run(std::string("Who = ") + value);
        const std::string before = Run("return tostring(Who)");
        LuaUnbindMember(L, "Who", newer);
        EXPECT_EQ(Run("return tostring(Who)"), before);
    }
    // A closure with a foreign userdata as its first upvalue is no binding.
    lua_newuserdata(L, sizeof(void*) * 4);
    lua_pushcclosure(L, [](lua_State*) { return 0; }, 1);
    EXPECT_FALSE(LuaIsMemberClosureOf(L, -1, newer));
    lua_pop(L, 1);

    // Another object later made at the same address is not the owner.
    Target* address = older.get();
    LuaBindMember(L, "Who", older.get(), &Target::GetId);
    older.reset();
    auto reborn = std::make_unique<Target>(3);
    if (reborn.get() == address) {
        LuaUnbindMember(L, "Who", *reborn);
        EXPECT_NE(Run("return tostring(Who)"), "nil");
    }
    lua_pushnil(L);
    lua_setglobal(L, "Who");
    EXPECT_TRUE(log.Text().find("error") == std::string::npos) << log.Text();
}

TEST_F(LuaBindingTest, CallingADeadObjectRaisesALuaError) {
    auto doomed = std::make_unique<Target>(5);
    LuaBindMember(L, "DoomedId", doomed.get(), &Target::GetId);
    LuaBindMember(L, "DoomedRaw", doomed.get(), &Target::Raw);
    EXPECT_EQ(Run("return DoomedId()"), "5");
    doomed.reset();
    for (const char* call : {"DoomedId()", "DoomedRaw()"}) {
        SCOPED_TRACE(call);
        const std::string result = Run(std::string("return pcall(function() return ") + call + " end)");
        EXPECT_EQ(result, "false");
        EXPECT_EQ(Run(std::string("return select(2, pcall(") + std::string(call).substr(0, std::string(call).size() - 2) + "))"),
                  "bound native function called after its object was destroyed");
    }
    // Unprotected in a script run: reported, the program goes on.
    script.DoLuaString("DoomedId()");
    EXPECT_TRUE(log.Contains("Lua Error: [string \"DoomedId()\"]:1: bound native function called after its object was destroyed"))
        << log.Text();
    // The bindings are collected without touching the dead object.
    lua_pushnil(L);
    lua_setglobal(L, "DoomedId");
    lua_pushnil(L);
    lua_setglobal(L, "DoomedRaw");
    lua_gc(L, LUA_GCCOLLECT, 0);
}

TEST_F(LuaBindingTest, NativeExceptionsBecomeLuaErrors) {
    EXPECT_EQ(Run("return select(2, pcall(Throw, 'disk full'))"), "native function failed: disk full");
    EXPECT_EQ(Run("return select(2, pcall(ThrowOther))"), "native function failed with an unknown exception");
    // Lua errors raised below a binding still pass through it unchanged.
    EXPECT_EQ(Run("return select(2, pcall(CallArg, function() error('inner', 0) end))"), "inner");
    // A script recursing through a native call fails at a fixed depth instead of overflowing the
    // C stack; the error unwinds through every binding below it, and calls work again after.
    EXPECT_EQ(Run("local function f() CallArg(f) end return select(2, pcall(f))"),
              "native calls nested too deep");
    EXPECT_EQ(Run("local n = 0 local function f() n = n + 1 if n < 150 then CallArg(f) end end "
                  "f() return n"),
              "150");
    script.DoLuaString("Throw('from a run')");
    EXPECT_TRUE(log.Contains("Lua Error: native function failed: from a run"));
}

} // namespace

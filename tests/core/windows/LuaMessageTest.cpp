// Messages as Lua sees them: the message object's fields, what is refused where a message object
// is expected, the collector deleting the message once, and the wrapper a Lua post makes.
#include <gtest/gtest.h>

#include <string>

#include "core/windows/TLuaMessageWrapper.h"
#include "core/windows/TMessage.h"
#include "core/windows/TWindowScript.h"
#include "tests/core/windows/LuaTestSupport.h"

using namespace OC50;

namespace {

class Counted : public TMessage {
public:
    Counted(int& deaths, int type, const char* name, std::uintptr_t data = 0)
        : TMessage(type, name, data), mDeaths(deaths) {}
    ~Counted() override { ++mDeaths; }

private:
    int& mDeaths;
};

class LuaMessageTest : public ::testing::Test {
protected:
    LuaMessageTest() { L = script.GetOwnState(); }

    std::string Eval(const std::string& expression) { return qztest::EvalLua(L, expression); }
    void Run(const std::string& code) { qztest::RunLua(L, code); }

    void SetGlobalMessage(const char* name, TMessage* message) {
        PushLuaMessage(L, message);
        lua_setglobal(L, name);
    }

    int deaths = 0;        // outlives the messages the state still holds when it closes
    TWindowScript script;  // its constructor makes the message metatable
    lua_State* L = nullptr;
};

} // namespace

TEST(MessageTest, ClassIdsAndTheCreator) {
    std::unique_ptr<TMessage> made(TMessage::Create());
    EXPECT_EQ(made->GetType(), TMessage::kGeneric);
    EXPECT_TRUE(made->GetName().IsEmpty());
    EXPECT_EQ(made->GetData(), 0u);
    EXPECT_EQ(TMessage::ClassId(), reinterpret_cast<TClassId>(&TMessage::Create));
    EXPECT_STREQ(made->GetClassName(), "TMessage");
    EXPECT_TRUE(made->IsA(TMessage::ClassId()));
    EXPECT_FALSE(made->IsKindOf(TLuaMessageWrapper::ClassId()));
}

TEST_F(LuaMessageTest, TheObjectAnswersTypeAndNameOnly) {
    SetGlobalMessage("m", new Counted(deaths, TMessage::kButtonPress, "ok", 0x1234));
    SetGlobalMessage("empty", nullptr);
    struct Case {
        const char* expression;
        const char* expected;
    };
    const Case cases[] = {
        {"m.type", "3"},           {"m.name", "ok"},          {"m.data", "nil"},      {"m.other", "nil"},
        {"m[1]", "nil"},           {"m[m]", "nil"},           {"empty.type", "nil"},  {"empty.name", "nil"},
        {"type(m)", "userdata"},
        // Fields cannot be assigned.
        {"pcall(function() m.type = 4 end)", "false"},
        // The metatable is closed to scripts, so none gives a message a finalizer of its own.
        {"getmetatable(m)", "false"},
        {"pcall(function() getmetatable(m).__gc = print end)", "false"},
        // The metamethods called by hand with other values do nothing (the test reaches the
        // metatable as only the engine can).
        {"mt.__index(5, 'type')", "nil"},
        {"mt.__index({}, 'name')", "nil"},
        {"(mt.__gc(5))", "nil"},
        {"(mt.__gc(other))", "nil"},
        {"m.type", "3"},
    };
    lua_getfield(L, LUA_REGISTRYINDEX, kLuaMessageMetatable);
    lua_setglobal(L, "mt");
    lua_newuserdata(L, sizeof(TMessage*));
    lua_setglobal(L, "other");
    for (const Case& c : cases) EXPECT_EQ(Eval(c.expression), c.expected) << c.expression;
    EXPECT_EQ(deaths, 0);

    // Run by hand, then by the collector: deleted once (ASan sees a second delete).
    Run("mt.__gc(m)");
    EXPECT_EQ(deaths, 1);
    EXPECT_EQ(Eval("m.type"), "nil");
    Run("mt.__gc(m); m = nil; empty = nil");
    lua_gc(L, LUA_GCCOLLECT, 0);
    EXPECT_EQ(deaths, 1);
}

TEST_F(LuaMessageTest, ADroppedObjectsMessageDiesAtTheNextFullCollection) {
    SetGlobalMessage("m", new Counted(deaths, TMessage::kGeneric, "x"));
    Run("keep = m");
    lua_gc(L, LUA_GCCOLLECT, 0);
    EXPECT_EQ(deaths, 0);
    Run("m = nil; keep = nil");
    lua_gc(L, LUA_GCCOLLECT, 0);
    EXPECT_EQ(deaths, 1);
}

TEST_F(LuaMessageTest, OnlyMessageObjectsAreRead) {
    qztest::LogCapture log;
    SetGlobalMessage("m", new Counted(deaths, TMessage::kCloseWindow, "dialog"));
    const int top = lua_gettop(L);

    lua_getglobal(L, "m");
    ASSERT_NE(GetLuaMessage(L, -1), nullptr);
    EXPECT_EQ(GetLuaMessage(L, -1)->GetName(), TString("dialog"));
    lua_pop(L, 1);
    lua_pushnil(L);
    EXPECT_EQ(GetLuaMessage(L, -1), nullptr);
    lua_pop(L, 1);
    EXPECT_FALSE(log.Contains("message object was expected")) << "nil is no error";

    // Numbers, tables, strings, functions, other userdata, even one that borrowed the
    // metatable: null, never a cast.
    auto pushForeign = [this](int size, bool borrowMetatable) {
        auto* bytes = static_cast<unsigned char*>(lua_newuserdata(L, size));
        for (int i = 0; i < size; ++i) bytes[i] = 0xAB;
        if (borrowMetatable) {
            lua_getfield(L, LUA_REGISTRYINDEX, kLuaMessageMetatable);
            lua_setmetatable(L, -2);
        }
    };
    lua_newuserdata(L, sizeof(TMessage*));
    lua_setglobal(L, "other");
    for (const char* code : {"return 5", "return {}", "return 'm'", "return print", "return other",
                             "return coroutine.create(print)"}) {
        luaL_dostring(L, code);
        EXPECT_EQ(GetLuaMessage(L, -1), nullptr) << code;
        EXPECT_FALSE(IsLuaMessage(L, -1)) << code;
        lua_pop(L, 1);
    }
    pushForeign(sizeof(TMessage*), false);
    EXPECT_EQ(GetLuaMessage(L, -1), nullptr);
    lua_pop(L, 1);
    pushForeign(3 * sizeof(TMessage*), true);
    EXPECT_EQ(GetLuaMessage(L, -1), nullptr);
    // Its "__gc" and "__index" refuse it too.
    lua_setglobal(L, "foreign");
    EXPECT_EQ(Eval("foreign.type"), "nil");
    Run("foreign = nil");
    lua_gc(L, LUA_GCCOLLECT, 0);
    EXPECT_EQ(lua_gettop(L), top);
    EXPECT_TRUE(log.Contains("ERROR: A number was given where a message object was expected"));
    EXPECT_TRUE(log.Contains("ERROR: A userdata was given where a message object was expected"));
}

TEST_F(LuaMessageTest, TheWrapperCopiesTheHeldMessageAndKeepsItsObjectAlive) {
    SetGlobalMessage("m", new Counted(deaths, TMessage::kCloseWindow, "       1", 0x40));
    lua_getglobal(L, "m");
    auto* wrapper = new TLuaMessageWrapper(L);
    EXPECT_EQ(wrapper->GetType(), TMessage::kCloseWindow);
    EXPECT_EQ(wrapper->GetName(), TString("       1"));
    EXPECT_EQ(wrapper->GetData(), 0x40u);
    ASSERT_NE(wrapper->GetWrappedMessage(), nullptr);
    EXPECT_EQ(wrapper->GetWrappedMessage()->GetName(), TString("       1"));
    EXPECT_TRUE(wrapper->IsKindOf(TLuaMessageWrapper::ClassId()));
    EXPECT_TRUE(wrapper->IsKindOf(TMessage::ClassId()));
    EXPECT_STREQ(wrapper->GetClassName(), "TLuaMessageWrapper");

    // The wrapper alone keeps the object alive; its end lets the collector have it.
    Run("m = nil");
    lua_gc(L, LUA_GCCOLLECT, 0);
    EXPECT_EQ(deaths, 0);
    delete wrapper;
    lua_gc(L, LUA_GCCOLLECT, 0);
    EXPECT_EQ(deaths, 1);

    // A wrapper over anything else stands for no message.
    for (const char* code : {"return 5", "return {type = 1, name = 'x'}", "return nil"}) {
        luaL_dostring(L, code);
        TLuaMessageWrapper other(L);
        EXPECT_EQ(other.GetType(), TMessage::kGeneric) << code;
        EXPECT_TRUE(other.GetName().IsEmpty()) << code;
        EXPECT_EQ(other.GetWrappedMessage(), nullptr) << code;
    }
}

TEST_F(LuaMessageTest, QueuedMessagesReachLuaAsMessageObjects) {
    script.QueueMessage(new Counted(deaths, TMessage::kModalClosed, "      2a"), nullptr);
    EXPECT_EQ(Eval("gMessageQueue[1].type"), "6");
    EXPECT_EQ(Eval("gMessageQueue[1].name"), "      2a");
    Run("gMessageQueue = {}");
    lua_gc(L, LUA_GCCOLLECT, 0);
    EXPECT_EQ(deaths, 1);
}

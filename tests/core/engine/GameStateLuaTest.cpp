// The game state's functions as the window manager's script sees them.
#include "EngineFixture.h"
#include "core/shell/TGameState.h"
#include "core/shell/TGameStateHandler.h"
#include "core/shell/TPlatform.h"
#include "core/windows/TWindowManager.h"
#include "core/windows/TWindowScript.h"

#include <gtest/gtest.h>

#include <lua.hpp>

#include <memory>
#include <string>

namespace {

using namespace OC50;

// Answers the game's questions as told and shows readers every value with a mark.
class AnsweringHandler : public TGameStateHandler {
public:
    bool restart = false, menu = false;
    // Values set from the script still read back although this returns false, so the store the
    // test relies on is the game state's own, not the handler.
    bool SetState(const char*, const char*) override { return false; }
    const char* GetState(const char* name, const char* value) override {
        // Kept in a member because the caller gets a bare pointer, which must outlive this call;
        // the next call overwrites it.
        m_answer = std::string(name) == "level" ? std::string(value) + "!" : value;
        return m_answer.c_str();
    }
    bool QueryRestartMode() override { return restart; }
    bool QueryJumpToMenu() override { return menu; }

private:
    std::string m_answer;
};

class GameStateLuaTest : public qztest::EngineFixture {
protected:
    void SetUp() override {
        // The factories go in before StartPlatform, and the script is fetched from the window
        // manager only after it.
        qztest::PlatformFixture::SetUp();
        PlatformServices().createWindowManager = [] { return std::make_shared<TWindowManager>(); };
        PlatformServices().createWindowScript = [](TWindowManager* manager) { manager->SetScript(new TWindowScript); };
        StartPlatform();
        handler = new AnsweringHandler;
        TGameState::AddHandler(handler);
        ASSERT_NE(TGameState::GetInstance(), nullptr);
        script = TPlatform::GetInstance()->GetWindowManager()->GetScript();
        ASSERT_NE(script, nullptr);
    }

    // Runs the chunk in the window manager's script and answers the global "result" as text.
    std::string Run(const char* code) {
        script->DoLuaString(TString(code));
        lua_State* L = script->GetOwnState();
        // Globals outlast a chunk, so one that never assigns "result" would show the previous
        // call's value.
        lua_getglobal(L, "result");
        const char* text = lua_tostring(L, -1);
        // lua_tostring turns numbers into text but gives null for booleans, hence the second
        // check. The copy is made before the pop, after which Lua may collect the string.
        std::string out = text ? text : (lua_isboolean(L, -1) ? (lua_toboolean(L, -1) ? "true" : "false") : "nil");
        lua_pop(L, 1);
        return out;
    }

    AnsweringHandler* handler = nullptr;
    TWindowScript* script = nullptr;
};

TEST_F(GameStateLuaTest, EveryFunctionReachesTheGameState) {
    EXPECT_EQ(Run("_SetState('level', 3) result = GetState('level')"), "3!");
    // Read without Lua, the mark is still there, once: "3" is stored and "!" is added on reading.
    EXPECT_EQ(TGameState::GetInstance()->GetState("level"), TString("3!"));
    // The "++" prefix counts up from unset to 2, whatever value is passed.
    EXPECT_EQ(Run("_SetState('++score', 'x') _SetState('++score', '') result = GetState('score')"), "2");
    // An unset name reads as an empty string; a nil would come out of Run as "nil".
    EXPECT_EQ(Run("result = GetState('never set')"), "");

    EXPECT_EQ(Run("result = QueryMuteGame()"), "false");
    EXPECT_EQ(Run("_SetState('mute', '1') result = QueryMuteGame()"), "true");

    EXPECT_EQ(Run("result = QueryRestartMode()"), "false");
    EXPECT_EQ(Run("result = QueryJumpToMenu()"), "false");
    // Changed after the first queries, so an answer remembered from them would fail below.
    handler->restart = true;
    handler->menu = true;
    EXPECT_EQ(Run("result = QueryRestartMode()"), "true");
    EXPECT_EQ(Run("result = QueryJumpToMenu()"), "true");
}

} // namespace

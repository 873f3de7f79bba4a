// Game-state plug-in modules: which files of the file map are loaded, and what a loaded
// module's handler sees and answers.
#include "PlatformFixture.h"

#include "core/foundation/TAssetPackWriter.h"
#include "core/shell/TDllGameState.h"
#include "core/shell/TGameStateHandler.h"
#include "platform/os/os_module.h"

#include <filesystem>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;
using OC50::TGameState;
using OC50::TString;

// Takes nothing, so every change that gets past the handlers before it is noted here. The list
// belongs to the test and must outlive the handler.
class AfterModule : public TGameStateHandler {
public:
    explicit AfterModule(std::vector<std::string>* seen) : m_seen(seen) {}
    bool SetState(const char* name, const char*) override {
        m_seen->push_back(name);
        return false;
    }

private:
    std::vector<std::string>* m_seen;
};

class TDllGameStateTest : public qztest::PlatformFixture {
protected:
    void Copy(const char* from, const std::string& to) {
        fs::create_directories(fs::path(to).parent_path());
        fs::copy_file(from, to, fs::copy_options::overwrite_existing);
    }

    // The asset folder as a shipped game might hold it, plus what must never load.
    void PlaceModules() {
        Copy(QZ_TEST_GAMESTATE_MODULE, File("assets/recorder.qzmod"));
        // The same binary as the recorder, so only its name can keep it from loading.
        Copy(QZ_TEST_GAMESTATE_MODULE, File("assets/kestrel.qzmod"));
        // The extra ending does not keep this file out of the walk: it is opened and its
        // CreateHandler is called, which then answers no handler.
        Copy(QZ_TEST_GAMESTATE_NULLHANDLER_MODULE, File("assets/tools.qzmod.bak"));
        Copy(QZ_TEST_GAMESTATE_NODESTROY_MODULE, File("assets/nodestroy.qzmod"));
        Copy(QZ_TEST_GAMESTATE_MODULE, File("assets/sub/deeper.qzmod"));
        ASSERT_TRUE(qztest::WriteFile(File("assets/bogus.qzmod"), "this is text, not an ELF object"));
        Copy(QZ_TEST_GAMESTATE_MODULE, File("elsewhere/escape.so"));
        // The link's name lies in the asset folder but its target does not; the target decides.
        fs::create_symlink(File("elsewhere/escape.so"), File("assets/escape.qzmod"));
        OC50::TAssetPackWriter pack;
        // The entry holds the bytes of a working module, so only its place inside a pack is the
        // reason for refusal.
        ASSERT_TRUE(pack.AddEntry("inpack.qzmod", qztest::ReadFile(QZ_TEST_GAMESTATE_MODULE)));
        ASSERT_TRUE(pack.WriteToFile(File("assets/pack.qzp")));
        // Folders the player (or anything running as the player) can write.
        Copy(QZ_TEST_GAMESTATE_MODULE, UserFolder() + "/user.qzmod");
        Copy(QZ_TEST_GAMESTATE_MODULE, File("shared/pub/gstest/common.qzmod"));
    }
};

TEST_F(TDllGameStateTest, LoadsOnlyModulesOfTheAssetFolder) {
    PlaceModules();
    StartPlatform();
    // Only recorder.qzmod passes, and it alone joins the handler chain.
    EXPECT_EQ(1, OC50::LoadGameStateModules());
    EXPECT_EQ(1u, TGameState::HandlerCount());

    // Each refused file leaves its own line in the log. For bogus.qzmod only the start is
    // compared, leaving the reason open.
    const char* refusals[] = {
        "tools.qzmod.bak not loaded: \"CreateHandler\" answered no handler",
        "nodestroy.qzmod not loaded: \"CreateHandler\" or \"DestroyHandler\" is not exported",
        "bogus.qzmod not loaded: ",
        "inpack.qzmod not loaded: a module inside a container",
        "escape.qzmod not loaded: the file lies outside the asset folder",
        "user:user.qzmod not loaded: only modules of the asset folder",
        "common:common.qzmod not loaded: only modules of the asset folder",
    };
    for (const char* text : refusals)
        EXPECT_TRUE(Logged(text)) << text << "\n" << Log();
    // Unlike the refusals above, these two files leave no trace at all, which shows that they were
    // passed over before any attempt to load them.
    EXPECT_FALSE(Logged("kestrel.qzmod")) << "the built-in handler's module is not walked";
    EXPECT_FALSE(Logged("deeper.qzmod")) << "only the root of the asset folder is walked";
}

TEST_F(TDllGameStateTest, ModuleSeesTheStartValuesInOrderAndAnswers) {
    Copy(QZ_TEST_GAMESTATE_MODULE, File("assets/recorder.qzmod"));
    const std::string commandLine = "-x --multiple";
    StartPlatform(commandLine);
    ASSERT_EQ(1, OC50::LoadGameStateModules());
    std::vector<std::string> after;
    // Added after the modules are loaded, so it stands behind the module in the chain and sees
    // only what the module lets through.
    TGameState::AddHandler(new AfterModule(&after));

    // What the engine main hands the handlers once the modules are in.
    TGameState* state = TGameState::GetInstance();
    state->SetState("cmdline", commandLine.c_str());
    state->SetState("commondatadir", data->GetCommonDataFolder());
    state->SetState("userdatadir", data->GetUserDataFolder());
    // The module writes one "name=value" line for each change it sees, so this text checks the
    // values and their order at once.
    const std::string expected = "cmdline=" + commandLine + "\ncommondatadir=" + File("shared/pub/gstest") +
                                 "\nuserdatadir=" + UserFolder() + "\n";
    EXPECT_EQ(TString(expected.c_str()), state->GetState("modulelog"));

    EXPECT_FALSE(TGameState::QueryRestartMode());
    EXPECT_FALSE(TGameState::QueryJumpToMenu());
    EXPECT_FALSE(state->QueryMuteGame());
    // These changes switch the module's later answers, so the same three questions turn from no to
    // yes.
    state->SetState("wantrestart", "1");
    state->SetState("wantmenu", "1");
    state->SetState("wantmute", "1");
    EXPECT_TRUE(TGameState::QueryRestartMode());
    EXPECT_TRUE(TGameState::QueryJumpToMenu());
    EXPECT_TRUE(state->QueryMuteGame());

    state->SetState("rewrite", "x");
    // The stored value is "x"; the module puts its prefix on it as the value is read.
    const TString rewritten = state->GetState("rewrite");
    EXPECT_STREQ("module:x", rewritten.CStr()) << TGameState::HandlerCount();
    state->SetState("consume", "1");
    EXPECT_EQ((std::vector<std::string>{"cmdline", "commondatadir", "userdatadir", "wantrestart", "wantmenu",
                                        "wantmute", "rewrite"}),
              after)
        << "a change the module takes goes no further";

    // Held open here too, so the module's counters outlive the game state's hold.
    qzos::Module probe;
    // Opening the same file again gives the image already loaded, so these counters are the ones
    // the running handler changed.
    ASSERT_TRUE(probe.Open(fs::canonical(File("assets/recorder.qzmod")).string()));
    auto live = reinterpret_cast<int (*)()>(probe.Symbol("TestLiveHandlers"));
    auto destroyed = reinterpret_cast<int (*)()>(probe.Symbol("TestDestroyedHandlers"));
    ASSERT_TRUE(live && destroyed);
    EXPECT_EQ(1, live());
    // Ending the game state must destroy the module's handler exactly once: live goes from 1 to 0,
    // destroyed ends at 1.
    TGameState::DestroyInstance();
    EXPECT_EQ(0, live());
    EXPECT_EQ(1, destroyed());
}

TEST_F(TDllGameStateTest, LoadRefusesNamesOutsideTheAssetFolder) {
    Copy(QZ_TEST_GAMESTATE_MODULE, UserFolder() + "/user.qzmod");
    StartPlatform();
    // A module in the user folder, a working module named by its full path behind "::", a file
    // that does not exist, and no name at all.
    for (const std::string& name : {std::string("user:user.qzmod"), std::string("::") + QZ_TEST_GAMESTATE_MODULE,
                                    std::string("missing.qzmod"), std::string()}) {
        OC50::TDllGameState module;
        EXPECT_FALSE(module.Load(name.c_str())) << name;
        // An unloaded module answers like the base.
        EXPECT_FALSE(module.SetState("a", "b"));
        // The value passed in comes back unchanged.
        EXPECT_STREQ("b", module.GetState("a", "b"));
        EXPECT_FALSE(module.QueryMuteGame());
    }
}

} // namespace

// The folders settled at start-up, with missing environment, unusable folders and "-wd=".
#include "PlatformFixture.h"
#include "core/shell/TDllCollateHandler.h"

#include <filesystem>

namespace {

namespace fs = std::filesystem;
using OC50::TSettings;
using OC50::TString;

class SetupDirectoriesTest : public qztest::PlatformFixture {
protected:
    // The platform data alone and the folder step, as the engine main runs them.
    void Prepare(const std::string& commandLine, bool embedded = false) {
        m_data.reset(OC50::TPlatformData::Create(commandLine.c_str(), true));
        m_data->SetEmbedded(embedded);
        OC50::SetupDirectories(m_data.get(), "gstest");
    }
    TString Setting(const char* key) { return TSettings::GetSetting(key, "<none>"); }
    void TearDown() override {
        OC50::TDllCollateHandler::Uninstall();
        PlatformFixture::TearDown();
    }

    std::unique_ptr<OC50::TPlatformData> m_data;
};

TEST_F(SetupDirectoriesTest, DataFoldersBelowThePublisher) {
    Prepare("");
    EXPECT_EQ(TString(UserFolder().c_str()), Setting("userdata"));
    EXPECT_EQ(TString(File("shared/pub/gstest").c_str()), Setting("commondata"));
    EXPECT_EQ(TString((File("") + "assets/").c_str()), Setting("workingdir"));
    EXPECT_TRUE(fs::is_directory(UserFolder()));
    EXPECT_EQ(m_data->GetUserDataFolder(), Setting("userdata"));
}

TEST_F(SetupDirectoriesTest, EmbeddedWithoutPortalKeepsTheProgramFolder) {
    Prepare("-wnd=12ab", true);
    const std::string program = File("");  // with its final '/'
    EXPECT_EQ(TString(program.substr(0, program.size() - 1).c_str()), Setting("userdata"));
    EXPECT_EQ(Setting("userdata"), Setting("commondata"));
    EXPECT_EQ(TString(program.c_str()), m_data->GetDesktopFolder());

    Prepare("-wnd=12ab -pq=1", true);
    EXPECT_EQ(TString(UserFolder().c_str()), Setting("userdata"));
}

TEST_F(SetupDirectoriesTest, FallsBackWhenFoldersCannotBeHad) {
    // No shared folder: the common folder is the user folder.
    ASSERT_TRUE(qztest::WriteFile(File("notafolder"), "x"));
    qzos::SetSharedDataRoot(File("notafolder/shared"));
    Prepare("");
    EXPECT_EQ(Setting("userdata"), Setting("commondata"));

    // No XDG_DATA_HOME: below HOME.
    {
        qztest::ScopedEnv data("XDG_DATA_HOME", nullptr);
        qztest::ScopedEnv home("HOME", File("home").c_str());
        Prepare("");
        EXPECT_EQ(TString(File("home/.local/share/pub/gstest").c_str()), Setting("userdata"));
    }
    // A data home that cannot be made: no user folder, logged, nothing crashes.
    {
        qztest::ScopedEnv data("XDG_DATA_HOME", File("notafolder/data").c_str());
        Prepare("");
        EXPECT_EQ(TString(""), Setting("userdata"));
        EXPECT_TRUE(Logged("No user data folder"));
    }
}

TEST_F(SetupDirectoriesTest, WorkingFolderSwitch) {
    fs::create_directories(File("My Games"));
    fs::create_directories(File("plain"));
    struct Case {
        std::string commandLine;
        std::string expected;  // the current folder afterwards
    };
    const Case cases[] = {
        {"-x -wd=\"" + File("My Games") + "\" -y", File("My Games")},
        {"-wd=" + File("plain") + " -y", File("plain")},
        {"-wd=" + File("missing"), File("")},
        {"-wd=\"" + File("My Games"), File("My Games")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.commandLine);
        fs::current_path(File(""));
        Prepare(c.commandLine);
        EXPECT_TRUE(fs::equivalent(c.expected, fs::current_path())) << fs::current_path();
        EXPECT_EQ(TString(UserFolder().c_str()), Setting("userdata")) << "the folder is not stored";
        // The one asset folder moves with it: the platform's, "workingdir" and the file map's.
        const std::string assets = fs::current_path().string() + "/assets/";
        EXPECT_EQ(TString(assets.c_str()), Setting("workingdir"));
        EXPECT_EQ(TString(assets.c_str()), m_data->GetAssetFolder());
    }
    EXPECT_TRUE(Logged("Switching current directory to: " + File("missing")));
}

} // namespace

namespace {

// The locale module is looked for in the asset folder that "-wd=" makes current.
TEST_F(SetupDirectoriesTest, TheLocaleModuleMovesWithTheWorkingFolder) {
    fs::create_directories(File("game/assets"));
    fs::copy_file(QZ_TEST_COLLATE_MODULE, File("game/assets/qzlocale.so"));
    Prepare("-wd=" + File("game"));
    // The test module orders text backwards.
    EXPECT_GT(TString("a").Compare(TString("b")), 0);
    OC50::TDllCollateHandler::Uninstall();
    EXPECT_LT(TString("a").Compare(TString("b")), 0);
}

} // namespace

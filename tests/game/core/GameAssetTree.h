#pragma once
// A temporary asset tree mounted as the engine's file system, for the game's singletons made
// without the engine running: files are written below assets/, the working folder moves there,
// the player's data goes to its own folder, and the monotonic clock is the test's. Every game
// singleton made in the test is destroyed at its end.
#include "core/foundation/file_map.h"
#include "core/foundation/log.h"
#include "core/shell/TSettings.h"
#include "game/core/runtime/TGlobals.h"
#include "game/core/sound/TMusicPlayer.h"
#include "game/core/player/TPlayerSettings.h"
#include "game/core/data/TResourceManager.h"
#include "game/core/sound/TSoundPlayer.h"
#include "platform/os/os_clock.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdint>
#include <filesystem>
#include <string>
#include <thread>

namespace qzgametest {

class GameAssetTree : public testing::Test {
protected:
    void SetUp() override {
        m_oldCwd = std::filesystem::current_path();
        std::filesystem::create_directories(m_root.File("assets"));
        std::filesystem::create_directories(m_root.File("user"));
        std::filesystem::current_path(m_root.Path());
        OC50::SetLogDirectory(m_root.File("log").c_str());
        OC50::TSettings::SetSetting("encryptionkey", "pnuvwyxsRTLK");
        OC50::SetUserDataFolder(OC50::TString(m_root.File("user").c_str()));
        m_mainThread = std::this_thread::get_id();
        qzos::SetMonotonicSource([this] {
            // Only the test's thread moves time on, so other threads cannot change a count.
            if (std::this_thread::get_id() == m_mainThread)
                m_now += m_stepPerRead;
            return m_now.load();
        });
    }

    void TearDown() override {
        TSoundPlayer::Destroy();
        TMusicPlayer::Destroy();
        TResourceManager::Destroy();
        TPlayerSettings::Destroy();
        TGlobals::Destroy();
        OC50::ShutdownFileSystem();
        OC50::SetUserDataFolder(OC50::TString());
        OC50::TSettings::Clear();
        OC50::SetLogDirectory(nullptr);
        qzos::SetMonotonicSource({});
        std::filesystem::current_path(m_oldCwd);
    }

    void Add(const std::string& relative, const std::string& bytes = "x") {
        ASSERT_TRUE(qztest::WriteFile(m_root.File("assets/" + relative), bytes)) << relative;
    }
    void Mount() {
        OC50::ShutdownFileSystem();
        OC50::InitFileSystem();
    }
    std::string Log() const { return qztest::ReadFile(m_root.File("log/logfile.txt")); }

    qztest::TempDir m_root{"qzgameassets"};
    std::atomic<uint64_t> m_now{1000000};
    std::atomic<uint64_t> m_stepPerRead{0};

private:
    std::filesystem::path m_oldCwd;
    std::thread::id m_mainThread;
};

} // namespace qzgametest

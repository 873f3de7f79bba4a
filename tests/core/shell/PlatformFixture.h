#pragma once
// A working folder with an asset tree, private data folders and a log, and the platform
// started over it the way the engine main does: platform data, folders, then the singleton.
// The platform services are fakes that write what they are asked into `steps`.

#include "core/foundation/file_map.h"
#include "core/foundation/log.h"
#include "core/shell/TGameState.h"
#include "core/shell/TPlatform.h"
#include "core/shell/TPlatformData.h"
#include "core/shell/TPlatformServices.h"
#include "core/shell/TSettings.h"
#include "core/shell/setup_directories.h"
#include "platform/os/os_folders.h"
#include "support/ScopedEnv.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

namespace qztest {

class PlatformFixture : public testing::Test {
protected:
    void SetUp() override {
        namespace fs = std::filesystem;
        m_oldCwd = fs::current_path();
        for (const char* folder : {"assets", "data", "shared", "logs"})
            fs::create_directories(File(folder));
        fs::current_path(m_root.Path());
        m_dataHome = std::make_unique<ScopedEnv>("XDG_DATA_HOME", File("data").c_str());
        qzos::SetSharedDataRoot(File("shared"));
        OC50::SetLogDirectory(File("logs").c_str());
        OC50::TSettings::Clear();
        OC50::TSettings::SetSetting("programdir", (m_root.Path() + "/").c_str());
        OC50::TSettings::SetSetting("exepath", File("game").c_str());
        OC50::TSettings::SetSetting("gamename", "gstest");
        OC50::TSettings::SetSetting("publisher", "pub");
        OC50::PlatformServices() = OC50::TPlatformServices();
        OC50::PlatformServices().traceStep = [this](const char* step) { steps.push_back(step); };
    }

    void TearDown() override {
        if (OC50::TPlatform::GetInstance())
            StopPlatform();
        OC50::PlatformServices() = OC50::TPlatformServices();
        OC50::ShutdownFileSystem();
        OC50::SetKestrelMode(false);
        OC50::SetUserDataFolder(OC50::TString());
        OC50::SetCommonDataFolder(OC50::TString());
        OC50::SetDesktopFolder(OC50::TString());
        OC50::TSettings::Clear();
        OC50::SetLogDirectory(nullptr);
        qzos::SetSharedDataRoot(std::string());
        m_dataHome.reset();
        std::filesystem::current_path(m_oldCwd);
    }

    // The engine main's order: platform data, folders, singleton.
    void StartPlatform(const std::string& commandLine = std::string(), bool embedded = false) {
        data = OC50::TPlatformData::Create(commandLine.c_str(), true);
        data->SetEmbedded(embedded);
        OC50::SetupDirectories(data, data->GetGameName());
        new OC50::TPlatform(data);
    }

    void StopPlatform() {
        OC50::TGameState::DestroyInstance();
        OC50::TPlatform::Destroy();
        data = nullptr;
    }

    std::string File(const std::string& relative) const { return m_root.File(relative); }
    // The game's user data folder below the private data home.
    std::string UserFolder() const { return File("data/pub/gstest"); }
    std::string Log() const { return ReadFile(File("logs/logfile.txt")); }
    bool Logged(const std::string& text) const { return Log().find(text) != std::string::npos; }

    std::vector<std::string> steps;
    OC50::TPlatformData* data = nullptr;

private:
    TempDir m_root{"qzplatform"};
    std::filesystem::path m_oldCwd;
    std::unique_ptr<ScopedEnv> m_dataHome;
};

} // namespace qztest

#pragma once
// A working folder with an asset tree and a user data folder, the file system started over it,
// a log and the settings the saved-data classes read. Shared by the preference, hiscore and
// durability tests.

#include "core/foundation/file_map.h"
#include "core/foundation/log.h"
#include "core/shell/TSettings.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <functional>
#include <string>

namespace qztest {

class SavedDataFixture : public testing::Test {
protected:
    static constexpr const char* kKey = "Qz7kP2mX9aBc";

    void SetUp() override {
        namespace fs = std::filesystem;
        m_oldCwd = fs::current_path();
        fs::create_directories(File("assets"));
        fs::create_directories(File("user"));
        fs::create_directories(File("logs"));
        fs::current_path(m_root.Path());
        OC50::SetLogDirectory(File("logs").c_str());
        OC50::SetUserDataFolder(OC50::TString(File("user").c_str()));
        for (const char* key : kSettings) OC50::TSettings::SetSetting(key, "");
        OC50::TSettings::SetSetting("encryptionkey", kKey);
        OC50::TSettings::SetSetting("installkey", "/opt/Games/QZ");
        RestartFiles();
    }

    void TearDown() override {
        OC50::ShutdownFileSystem();
        OC50::SetUserDataFolder(OC50::TString());
        for (const char* key : kSettings) OC50::TSettings::SetSetting(key, "");
        OC50::SetLogDirectory(nullptr);
        std::filesystem::current_path(m_oldCwd);
    }

    // The map is filled once at start-up: files placed in the asset folder later need this.
    void RestartFiles() {
        OC50::ShutdownFileSystem();
        OC50::InitFileSystem();
    }

    std::string File(const std::string& relative) const { return m_root.File(relative); }
    std::string UserFile(const std::string& name) const { return File("user/" + name); }
    std::string Log() const { return ReadFile(OC50::GetLogFilePath().CStr()); }
    bool Logged(const std::string& text) const { return Log().find(text) != std::string::npos; }

    // Runs `body` in a child process and answers its exit code (-signal when killed). With
    // `unprivileged` the child first gives up root, so that file permissions hold for it.
    static int InChild(const std::function<int()>& body, bool unprivileged = false) {
        const pid_t pid = fork();
        if (pid == 0) {
            if (unprivileged && geteuid() == 0 && (setgid(65534) != 0 || setuid(65534) != 0)) _exit(90);
            _exit(body());
        }
        int status = 0;
        if (pid < 0 || waitpid(pid, &status, 0) != pid) return -1000;
        return WIFEXITED(status) ? WEXITSTATUS(status) : -WTERMSIG(status);
    }

private:
    static constexpr const char* kSettings[] = {"encryptionkey", "installkey", "encryption", "qzgamehandle",
                                                "gamename", "version", "qzgamemodename1", "qzgamemedalname1"};

    TempDir m_root{"qzsaved"};
    std::filesystem::path m_oldCwd;
};

} // namespace qztest

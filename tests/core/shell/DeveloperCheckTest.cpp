/*
 * Tests the developer code, a 16-byte text derived from a computer id and a game's key. It is
 * tried first through the make and check functions alone, then through TSettings, then with the
 * code printed by the separate devcode program. The settings tests install the check and store the
 * id and the key before they set "cheatcode", and read the verdict back as "cheatmode". They clear
 * the settings at both ends.
 */
#include "core/shell/TSettings.h"
#include "core/shell/compute_computer_id.h"
#include "core/shell/developer_check.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <regex>
#include <string>

using namespace OC50;

TEST(DeveloperCheckTest, CodeIsTiedToTheComputerAndTheKey) {
    const TString code = MakeDeveloperCode("0123456789ABCDEF", "abcdefghijkl");
    ASSERT_EQ(code.ByteLength(), 16);
    EXPECT_TRUE(CheckDeveloperCode(code, "0123456789ABCDEF", "abcdefghijkl"));

    // Each row spoils one of the three inputs and keeps the other two right, so a refusal can only
    // come from that input.
    struct Case { const char* code; const char* id; const char* key; };
    const Case refused[] = {
        {code.CStr(), "FEDCBA9876543210", "abcdefghijkl"},  // another computer
        {code.CStr(), "0123456789ABCDEF", "zyxwvutsrqpo"},  // another game
        {code.CStr(), "", "abcdefghijkl"},
        {code.CStr(), "0123456789ABCDEF", ""},
        {"", "0123456789ABCDEF", "abcdefghijkl"},
    };
    for (const Case& c : refused)
        EXPECT_FALSE(CheckDeveloperCode(c.code, c.id, c.key)) << c.code << " / " << c.id << " / " << c.key;
    // A prefix of the right code is not the code.
    EXPECT_FALSE(CheckDeveloperCode(code.Substring(0, 15), "0123456789ABCDEF", "abcdefghijkl"));
}

TEST(DeveloperCheckTest, TheStoreUsesItByDefault) {
    TSettings::Clear();
    TSettings::SetDeveloperCheck(&CheckDeveloperCode);
    TSettings::SetSetting("computerid", "0123456789ABCDEF");
    TSettings::SetSetting("encryptionkey", "abcdefghijkl");
    TSettings::SetSetting("cheatcode", MakeDeveloperCode("0123456789ABCDEF", "abcdefghijkl"));
    EXPECT_STREQ(TSettings::GetSetting("cheatmode").CStr(), "1");
    TSettings::SetSetting("cheatcode", "AAAAAAAAAAAAAAAA");
    EXPECT_STREQ(TSettings::GetSetting("cheatmode").CStr(), "0");
    TSettings::Clear();
}

// The tools' devcode prints the code this computer's id and the sample's key make: given as the
// cheat code, the settings turn cheat mode on.
TEST(DeveloperCheckTest, DevcodePrintsThisComputersCode) {
    const std::string command = std::string(QZ_DEVCODE_EXE) + " " + QZ_SAMPLE_SETTINGS;
    FILE* pipe = popen(command.c_str(), "r");
    ASSERT_NE(pipe, nullptr);
    char line[64] = {};
    // Read before pclose, which closes the pipe. The result is kept so that a failed run is
    // reported by its command first, not as a missing line.
    const bool read = std::fgets(line, sizeof line, pipe) != nullptr;
    ASSERT_EQ(pclose(pipe), 0) << command;
    ASSERT_TRUE(read);
    const std::string code = std::string(line).substr(0, std::strcspn(line, "\n"));
    EXPECT_EQ(code.size(), 16u) << code;

    TSettings::Clear();
    TSettings::SetDeveloperCheck(&CheckDeveloperCode);
    TSettings::SetSetting("computerid", ComputeComputerId());
    std::ifstream settings(QZ_SAMPLE_SETTINGS);
    // The extra parentheses around the first iterator keep this from being parsed as a function
    // declaration.
    const std::string text((std::istreambuf_iterator<char>(settings)), std::istreambuf_iterator<char>());
    std::smatch key;
    ASSERT_TRUE(std::regex_search(text, key, std::regex("<encryptionkey>([^<]+)</encryptionkey>")));
    TSettings::SetSetting("encryptionkey", TString(std::string(key[1]).c_str()));
    TSettings::SetSetting("cheatcode", TString(code.c_str()));
    EXPECT_STREQ(TSettings::GetSetting("cheatmode").CStr(), "1") << code;
    TSettings::Clear();
}

#include "core/shell/TSettings.h"
#include "core/shell/developer_check.h"

#include <gtest/gtest.h>

using namespace OC50;

TEST(DeveloperCheckTest, CodeIsTiedToTheComputerAndTheKey) {
    const TString code = MakeDeveloperCode("0123456789ABCDEF", "abcdefghijkl");
    ASSERT_EQ(code.ByteLength(), 16);
    EXPECT_TRUE(CheckDeveloperCode(code, "0123456789ABCDEF", "abcdefghijkl"));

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

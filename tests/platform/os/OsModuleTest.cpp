// Modules open only by absolute path, so the loader's search path never picks the file.
#include "platform/os/os_module.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

// The bare library name and "./fake.so" are refused as not absolute, although the loader might
// find the first by searching. The absolute fake.so exists but isn't a module, so it fails on its
// content. After a failed Open, Symbol still answers, with null.
TEST(OsModuleTest, OnlyAbsolutePathsOfRealModulesOpen) {
    qztest::TempDir dir("qzmodule");
    ASSERT_TRUE(qztest::WriteFile(dir.File("fake.so"), "not a shared object"));
    for (const std::string& path : {std::string("libz.so.1"), std::string("./fake.so"), std::string(),
                                    dir.File("missing.so"), dir.File("fake.so")}) {
        qzos::Module module;
        std::string error;
        EXPECT_FALSE(module.Open(path, &error)) << path;
        EXPECT_FALSE(module.IsOpen()) << path;
        EXPECT_FALSE(error.empty()) << path;
        EXPECT_EQ(nullptr, module.Symbol("anything")) << path;
    }
}

// The folder comes without a trailing slash, so callers add "/" and a name. The test program must
// be called foundation_tests for the last check to hold.
TEST(OsModuleTest, ProgramFolderHoldsTheRunningProgram) {
    const std::string folder = qzos::ProgramFolder();
    ASSERT_FALSE(folder.empty());
    EXPECT_EQ('/', folder.front());
    EXPECT_NE('/', folder.back());
    EXPECT_TRUE(std::filesystem::exists(folder + "/foundation_tests"));
}

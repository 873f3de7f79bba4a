/*
 * Sends two failures through TFailure into a log in a temporary folder and reads the file back.
 */
#include "core/foundation/TFailure.h"
#include "core/foundation/log.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

using namespace OC50;

TEST(TFailureTest, ReportsSourceLineAndMessageToTheLog) {
    qztest::TempDir dir("failure");
    SetLogDirectory(dir.Path().c_str());
    TFailure failure;
    failure.Report("render.cpp", 42, "100% broken");
    failure.Report("plain %d text");
    const std::string log = qztest::ReadFile(dir.File("logfile.txt"));
    // Reset before the checks, while dir still lives, so the log no longer points at its folder.
    SetLogDirectory(nullptr);
    EXPECT_NE(log.find(": render.cpp(42): 100% broken\n"), std::string::npos) << log;
    // A message is data, never a format.
    EXPECT_NE(log.find(": plain %d text\n"), std::string::npos) << log;
}

// Every test process gets private XDG folders so that nothing touches the real home.
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

int main(int argc, char** argv) {
    qztest::TempDir home("qzhome");
    const std::string data = home.File("data");
    const std::string runtime = home.File("runtime");
    std::filesystem::create_directories(data);
    std::filesystem::create_directories(runtime);
    setenv("XDG_DATA_HOME", data.c_str(), 1);
    setenv("XDG_RUNTIME_DIR", runtime.c_str(), 1);
    setenv("SDL_VIDEODRIVER", "offscreen", 0);
    setenv("SDL_AUDIODRIVER", "dummy", 0);
    testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}

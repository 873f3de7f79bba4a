// Every test process gets private XDG folders so that nothing touches the real home.
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>

// LeakSanitizer reads the dynamic-TLS ranges it records from __tls_get_addr when it scans at exit;
// Mesa's and SDL's threads leave stale ones behind and the scan crashes ("Tracer caught signal
// 11"), reliably on two cores. Without the interception the TLS blocks are ordinary heap blocks
// reachable from each thread's vector, so leak checking stays as strict.
extern "C" const char* __asan_default_options() { return "intercept_tls_get_addr=0"; }

namespace {

// The programs a test starts (the test game) get the same option.
void PassSanitizerOptionsOn() {
    const char* current = std::getenv("ASAN_OPTIONS");
    std::string options = current ? current : "";
    if (options.find("intercept_tls_get_addr") != std::string::npos) return;
    if (!options.empty()) options += ':';
    options += "intercept_tls_get_addr=0";
    setenv("ASAN_OPTIONS", options.c_str(), 1);
}

}  // namespace

int main(int argc, char** argv) {
    PassSanitizerOptionsOn();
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

// The hardware report from arbitrary files. The input's parts, split at NUL bytes, are the
// diagnostic report left in the user folder, then the system tree's cpuinfo, meminfo and
// os-release.
#include "core/foundation/file_map.h"
#include "core/shell/TDeviceSpecs.h"
#include "core/shell/TPlatformData.h"
#include "platform/os/os_system_info.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>

namespace {

// Kept for the whole process (never destroyed): the exit handler below still reads it.
const std::string& Root() {
    static const std::string* root = [] {
        char folder[] = "/tmp/qzspecsfuzzXXXXXX";
        const char* made = mkdtemp(folder);
        const std::string path = made ? made : "/tmp";
        std::filesystem::create_directories(path + "/user");
        std::filesystem::create_directories(path + "/sys/proc");
        std::filesystem::create_directories(path + "/sys/etc");
        OC50::SetUserDataFolder(OC50::TString((path + "/user").c_str()));
        qzos::SetSystemInfoRoot(path + "/sys");
        std::atexit([] {
            std::error_code ignored;
            std::filesystem::remove_all(Root(), ignored);
        });
        return new std::string(path);
    }();
    return *root;
}

void Write(const std::string& path, std::string_view bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size > (1u << 20))
        return 0;
    const std::string& root = Root();
    std::string_view input(reinterpret_cast<const char*>(data), size);
    const char* const files[] = {"/user/dxdiag.xml", "/sys/proc/cpuinfo", "/sys/proc/meminfo", "/sys/etc/os-release"};
    for (const char* file : files) {
        const std::size_t end = input.find('\0');
        Write(root + file, input.substr(0, end));
        input = end == std::string_view::npos ? std::string_view() : input.substr(end + 1);
    }
    (void)qzos::ReadSystemInfo();
    OC50::TDeviceSpecs device;
    (void)OC50::TPlatformData::CollectSystemSpecs(&device);
    return 0;
}

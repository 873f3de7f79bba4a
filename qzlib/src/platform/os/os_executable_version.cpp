/*
 * Turns the weak version symbol into text, empty when it is undefined.
 */
#include "platform/os/os_executable_version.h"

namespace qzos {

std::string ExecutableVersion() {
    const char* version = qz_executable_version;
    return version ? std::string(version) : std::string();
}

} // namespace qzos

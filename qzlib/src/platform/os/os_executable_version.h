#pragma once
// The running executable's own version: the text an executable carries as its
// qz_executable_version symbol (four numbers joined by dots), empty when it carries none.
#include <string>

extern "C" {
// Defined by the executable that has a version; test programs and tools have none.
extern const char qz_executable_version[] __attribute__((weak));
}

namespace qzos {

std::string ExecutableVersion();

} // namespace qzos

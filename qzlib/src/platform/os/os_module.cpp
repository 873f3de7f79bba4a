/*
 * Ties a loaded shared object to a move-only holder, whose null handle means empty, and finds the
 * program's own folder. Open drops the earlier module before it checks the new path, so a refused
 * path also leaves the holder empty.
 */
#include "platform/os/os_module.h"

#include <dlfcn.h>
#include <unistd.h>

#include <utility>
#include <vector>

namespace qzos {

Module::~Module() { Close(); }

Module::Module(Module&& other) noexcept : m_handle(std::exchange(other.m_handle, nullptr)) {}

Module& Module::operator=(Module&& other) noexcept {
    if (this != &other) {
        Close();
        m_handle = std::exchange(other.m_handle, nullptr);
    }
    return *this;
}

bool Module::Open(const std::string& absolutePath, std::string* error) {
    Close();
    if (absolutePath.empty() || absolutePath[0] != '/') {
        if (error)
            *error = "not an absolute path: " + absolutePath;
        return false;
    }
    // RTLD_NOW makes unresolved symbols fail here and not at a later call.
    m_handle = dlopen(absolutePath.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!m_handle) {
        if (error) {
            // dlerror clears its message when read, so it is called once and the result kept.
            const char* why = dlerror();
            *error = why ? why : "cannot open " + absolutePath;
        }
        return false;
    }
    return true;
}

void* Module::Symbol(const char* name) const {
    if (!m_handle || !name)
        return nullptr;
    return dlsym(m_handle, name);
}

void Module::Close() {
    if (m_handle) {
        // Addresses obtained through Symbol must not be used once the module is unloaded.
        dlclose(m_handle);
        m_handle = nullptr;
    }
}

std::string ProgramFolder() {
    std::vector<char> buffer(4096);
    for (;;) {
        const ssize_t n = readlink("/proc/self/exe", buffer.data(), buffer.size());
        if (n < 0)
            return std::string();
        if (static_cast<std::size_t>(n) < buffer.size()) {
            std::string path(buffer.data(), static_cast<std::size_t>(n));
            const std::size_t slash = path.rfind('/');
            if (slash == std::string::npos)
                return std::string();
            // "/opt/game/run" gives "/opt/game"; for "/run" the slash is at 0 and is kept, giving
            // "/".
            return path.substr(0, slash == 0 ? 1 : slash);
        }
        if (buffer.size() >= (1u << 20))
            return std::string();
        buffer.resize(buffer.size() * 2);
    }
}

} // namespace qzos

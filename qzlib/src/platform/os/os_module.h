#pragma once
// Loadable modules (ELF shared objects). Modules are opened only by absolute path, so the
// loader's search path (LD_LIBRARY_PATH, the working folder, rpaths) never decides which file
// runs; callers build that path from the asset folder, never from a user-writable folder.
#include <string>

namespace qzos {

// An open module, closed when the holder goes away. Move-only: exactly one holder closes it.
class Module {
public:
    Module() = default;
    ~Module();
    Module(Module&& other) noexcept;
    Module& operator=(Module&& other) noexcept;
    Module(const Module&) = delete;
    Module& operator=(const Module&) = delete;

    // dlopen(RTLD_NOW | RTLD_LOCAL) of an absolute path; a relative path is refused. On failure
    // the holder stays empty and *error (when given) says why.
    bool Open(const std::string& absolutePath, std::string* error = nullptr);
    // The address of an exported symbol, or null (also on an empty holder).
    void* Symbol(const char* name) const;
    void Close();
    bool IsOpen() const { return m_handle != nullptr; }

private:
    void* m_handle = nullptr;
};

// The folder of the running program (from /proc/self/exe), without a trailing '/'; empty when
// it cannot be had.
std::string ProgramFolder();

} // namespace qzos

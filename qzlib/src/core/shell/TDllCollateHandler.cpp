/*
 * Puts a shared library's text ordering behind TString comparisons. Install only records the
 * program folder and hands LoadCollation to TString as a hook; the library is looked for and
 * loaded later, when that hook runs. LoadCollation then publishes the handler through g_current,
 * and comparisons reach it by way of CollateThroughHandler, which falls back to byte order when no
 * handler is current. g_installMutex guards the folder and the handler list, while g_current is
 * read without a lock.
 */
#include "core/shell/TDllCollateHandler.h"

#include "core/foundation/log.h"
#include "platform/os/os_folders.h"

#include <atomic>
#include <cstring>
#include <filesystem>
#include <mutex>
#include <string>
#include <system_error>
#include <utility>
#include <vector>

namespace OC50 {

namespace {

// The loader below runs inside TString's first comparison, under TString's own lock: nothing
// here may compare two non-empty TStrings, or that comparison would wait for itself.

std::mutex g_installMutex;
std::string g_programFolder;  // the folder holding "assets/"; empty: the working folder

// Handlers made by the loader. Never freed: a comparison on another thread may still be
// running in a module when a later install replaces it.
std::vector<std::unique_ptr<TDllCollateHandler>>* g_handlers = nullptr;
std::atomic<const TDllCollateHandler*> g_current{nullptr};

// strcmp promises only the sign of its result, so it is reduced to -1, 0 or 1: a 256, for example,
// would have a zero low byte, where the module's answers carry their sign.
int CompareBytes(const char* a, const char* b) {
    const int c = std::strcmp(a, b);
    return (c > 0) - (c < 0);
}

int CollateThroughHandler(const char* a, const char* b) {
    const TDllCollateHandler* handler = g_current.load(std::memory_order_acquire);
    return handler ? handler->Collate(a, b) : CompareBytes(a, b);
}

TCollateFunction LoadCollation() {
    std::string folder;
    {
        // The folder is copied and the lock released before Create, so disk access and the
        // module's own load code run without it.
        std::lock_guard<std::mutex> lock(g_installMutex);
        folder = g_programFolder;
    }
    std::unique_ptr<TDllCollateHandler> handler =
        folder.empty() ? TDllCollateHandler::Create()
                       : TDllCollateHandler::Create(TString(folder.c_str(), static_cast<int>(folder.size())));
    if (!handler)
        return nullptr;
    std::lock_guard<std::mutex> lock(g_installMutex);
    if (!g_handlers)
        g_handlers = new std::vector<std::unique_ptr<TDllCollateHandler>>();
    // Published before the function is returned, so the first comparison through it already finds
    // the handler; the raw pointer stays good when the unique_ptr moves into the list.
    g_current.store(handler.get(), std::memory_order_release);
    g_handlers->push_back(std::move(handler));
    return &CollateThroughHandler;
}

} // namespace

std::unique_ptr<TDllCollateHandler> TDllCollateHandler::Create() {
    const std::string folder = qzos::CurrentFolder();
    if (folder.empty())
        return nullptr;
    return Create(TString(folder.c_str(), static_cast<int>(folder.size())));
}

std::unique_ptr<TDllCollateHandler> TDllCollateHandler::Create(const TString& programFolder) {
    std::string folder(programFolder.CStr(), static_cast<std::size_t>(programFolder.ByteLength()));
    // A lone "/" is kept; "/opt/game//" becomes "/opt/game".
    while (folder.size() > 1 && folder.back() == '/')
        folder.pop_back();
    // Only the shipped asset folder: never the working folder or anything the player can write.
    const std::string path = folder + "/assets/" + ModuleFileName;
    std::error_code missing;
    // An absent file is an ordinary answer and is not logged; the error_code keeps the check from
    // throwing.
    if (!std::filesystem::is_regular_file(path, missing))
        return nullptr;

    qzos::Module module;
    std::string why;
    if (!module.Open(path, &why)) {
        WriteLog(TString("ERROR: Locale module ") + path.c_str() + " does not load: " + why.c_str());
        return nullptr;
    }
    auto collate = reinterpret_cast<CollateFunction>(module.Symbol(ExportName));
    if (!collate) {
        WriteLog(TString("ERROR: Locale module ") + path.c_str() + " has no export " + ExportName +
                 "; text keeps the engine's own order");
        return nullptr;
    }
    return std::unique_ptr<TDllCollateHandler>(new TDllCollateHandler(std::move(module), collate));
}

void TDllCollateHandler::Install() { Install(TString()); }

void TDllCollateHandler::Install(const TString& programFolder) {
    {
        std::lock_guard<std::mutex> lock(g_installMutex);
        g_programFolder.assign(programFolder.CStr(), static_cast<std::size_t>(programFolder.ByteLength()));
    }
    // The hook is set after the mutex is released: LoadCollation takes this mutex while TString's
    // lock is held, so holding it here could lock the two in opposite orders.
    SetCollationHook(&LoadCollation);
}

void TDllCollateHandler::Uninstall() {
    SetCollationHook(nullptr);
    // Comparisons already inside CollateThroughHandler may still arrive; they then use byte order,
    // and the module itself stays loaded in g_handlers.
    g_current.store(nullptr, std::memory_order_release);
}

TDllCollateHandler::TDllCollateHandler(qzos::Module module, CollateFunction collate)
    : m_module(std::move(module)), m_collate(collate) {}

TDllCollateHandler::TDllCollateHandler(TDllCollateHandler&& other) noexcept
    : m_module(std::move(other.m_module)), m_collate(std::exchange(other.m_collate, nullptr)) {}

TDllCollateHandler& TDllCollateHandler::operator=(TDllCollateHandler&& other) noexcept {
    if (this != &other) {
        m_module = std::move(other.m_module);
        m_collate = std::exchange(other.m_collate, nullptr);
    }
    return *this;
}

TDllCollateHandler::~TDllCollateHandler() = default;

int TDllCollateHandler::Collate(const char* a, const char* b) const {
    if (!a)
        a = "";
    if (!b)
        b = "";
    return m_collate ? m_collate(a, b) : CompareBytes(a, b);
}

} // namespace OC50

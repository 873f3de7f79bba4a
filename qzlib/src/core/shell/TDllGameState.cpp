/*
 * Finds plug-in modules among the assets, loads them and forwards the game state's calls to the
 * handlers they make. LoadGameStateModules gathers the names, then tries each with its own
 * TDllGameState; Load resolves the name to a disk file, checks that its real path lies in the
 * asset folder, opens it and calls its CreateHandler export. Only objects whose Load succeeded are
 * passed to TGameState, which owns them from then on. The forwarding methods and the destructor
 * work on the TModuleRecord that Load filled.
 */
#include "core/shell/TDllGameState.h"

#include "core/foundation/file_helpers.h"
#include "core/foundation/file_map.h"
#include "core/foundation/log.h"
#include "core/shell/TGameState.h"
#include "platform/os/os_module.h"

#include <filesystem>
#include <string>
#include <system_error>
#include <vector>

namespace OC50 {

// The handler is set only after both exports were found, so a non-null handler implies a non-null
// destroy; the forwarding methods therefore test the handler alone.
struct TDllGameState::TModuleRecord {
    qzos::Module module;
    TCreateHandlerFunction create = nullptr;
    TDestroyHandlerFunction destroy = nullptr;
    TGameStateHandler* handler = nullptr;
};

namespace {

void LogRefusal(const TString& fileName, const char* why) {
    WriteLog(TString::FormatPrintf("ERROR: Game state module %s not loaded: %s", fileName.CStr(), why));
}

// The real path of a file of the asset folder, or empty when the path leaves it (a link
// pointing elsewhere, for one). Modules run with the game's rights: they must come from the
// installed assets, never from a folder the player or another program can write.
std::string PathInsideAssetFolder(const TString& diskPath) {
    // canonical resolves links and ".." and fails for a path that does not exist, which also gives
    // the empty answer.
    std::error_code error;
    const std::filesystem::path folder = std::filesystem::canonical(GetFullPath(TString("assets")).CStr(), error);
    if (error)
        return std::string();
    const std::filesystem::path file = std::filesystem::canonical(GetFullPath(diskPath).CStr(), error);
    if (error)
        return std::string();
    // The closing slash matters: without it "/game/assets2/x.qzmod" would pass as inside
    // "/game/assets".
    const std::string root = folder.string() + "/";
    const std::string path = file.string();
    if (path.compare(0, root.size(), root) != 0)
        return std::string();
    return path;
}

} // namespace

TDllGameState::TDllGameState() : m_module(std::make_unique<TModuleRecord>()) {}

TDllGameState::~TDllGameState() {
    // The handler's code lives in the module, so it must be destroyed before the module is closed.
    if (m_module->destroy && m_module->handler)
        m_module->destroy(m_module->handler);
    m_module->handler = nullptr;
    m_module->module.Close();
}

bool TDllGameState::Load(const TString& fileName) {
    if (fileName.Find(TString(":")) >= 0) {
        LogRefusal(fileName, "only modules of the asset folder are loaded");
        return false;
    }
    const TFileMapValue value = ResolveFilePath(fileName, true);
    if (value.IsEmpty()) {
        LogRefusal(fileName, "file not found");
        return false;
    }
    if (!value.IsDisk()) {
        LogRefusal(fileName, "a module inside a container or in memory cannot be loaded");
        return false;
    }
    const std::string path = PathInsideAssetFolder(value.path);
    if (path.empty()) {
        LogRefusal(fileName, "the file lies outside the asset folder");
        return false;
    }
    std::string error;
    if (!m_module->module.Open(path, &error)) {
        LogRefusal(fileName, error.c_str());
        return false;
    }
    m_module->create = reinterpret_cast<TCreateHandlerFunction>(m_module->module.Symbol("CreateHandler"));
    m_module->destroy = reinterpret_cast<TDestroyHandlerFunction>(m_module->module.Symbol("DestroyHandler"));
    // Both exports are required before create is called, since a handler without DestroyHandler
    // could not be given back to the module that allocated it.
    if (!m_module->create || !m_module->destroy) {
        LogRefusal(fileName, "\"CreateHandler\" or \"DestroyHandler\" is not exported");
        return false;
    }
    m_module->handler = m_module->create();
    if (!m_module->handler) {
        LogRefusal(fileName, "\"CreateHandler\" answered no handler");
        return false;
    }
    return true;
}

bool TDllGameState::SetState(const char* name, const char* value) {
    return m_module->handler ? m_module->handler->SetState(name, value) : false;
}

const char* TDllGameState::GetState(const char* name, const char* value) {
    // Without a handler the value goes back unchanged, so the chain in TGameState::GetState
    // carries on with it.
    return m_module->handler ? m_module->handler->GetState(name, value) : value;
}

bool TDllGameState::QueryRestartMode() {
    return m_module->handler ? m_module->handler->QueryRestartMode() : false;
}

bool TDllGameState::QueryJumpToMenu() {
    return m_module->handler ? m_module->handler->QueryJumpToMenu() : false;
}

bool TDllGameState::QueryMuteGame() {
    return m_module->handler ? m_module->handler->QueryMuteGame() : false;
}

bool TDllGameState::QueryUnused() {
    return m_module->handler ? m_module->handler->QueryUnused() : false;
}

int LoadGameStateModules() {
    std::vector<TString> names;
    TString name;
    // The names are collected first; module code and path lookups start only when the directory
    // walk is over.
    while (NextFileInDirectory(TString(), &name, false)) {
        // The built-in metrics handler's module is installed its own way.
        if (name != "kestrel.qzmod" && name.Find(TString(".qzmod")) >= 0)
            names.push_back(name);
    }
    int loaded = 0;
    for (const TString& moduleName : names) {
        auto handler = std::make_unique<TDllGameState>();
        // A failed Load has already logged its reason; the unique_ptr drops the object and the
        // loop goes on with the next name.
        if (!handler->Load(moduleName))
            continue;
        TGameState::AddHandler(handler.release());
        ++loaded;
    }
    return loaded;
}

} // namespace OC50

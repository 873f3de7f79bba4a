#include "core/windows/TScriptCode.h"

#include <cerrno>
#include <cstring>
#include <utility>

#include "core/foundation/TAssetManager.h"
#include "core/foundation/TFile.h"
#include "core/foundation/TFileData.h"

namespace OC50 {

namespace {

// The whole file through the engine's file layer; null, or the step that failed ("open" or
// "read").
const char* ReadWholeFile(const TString& file, std::string* bytes) {
    TFile handle;
    errno = 0;
    if (!handle.Open(file, FileModeRead)) return "open";
    const long size = handle.GetSize();
    if (size < 0) return "read";
    bytes->resize(static_cast<std::size_t>(size));
    if (size > 0 && handle.Read(bytes->data(), static_cast<unsigned>(size)) != static_cast<unsigned>(size))
        return "read";
    return nullptr;
}

} // namespace

TScriptCode::TScriptCode(std::string code) : mCode(std::move(code)), mSize(static_cast<int>(mCode.size())) {
    SetLoadState(kLoaded);
}

TScriptCode::~TScriptCode() = default;

TClassId TScriptCode::ClassId() {
    return reinterpret_cast<TClassId>(&TScriptCode::ClassId);
}

const char* TScriptCode::GetClassName() const {
    return "TScriptCode";
}

bool TScriptCode::IsKindOf(TClassId id) const {
    return id == ClassId() || TAsset::IsKindOf(id);
}

bool TScriptCode::IsA(TClassId id) const {
    return IsKindOf(id);
}

TString TScriptCode::GetCode() const {
    return TString(mCode.data(), mSize);
}

int TScriptCode::Load(lua_State* L, const TString& file) const {
    const TString chunkName = TString("@") + file;
    const int status = luaL_loadbufferx(L, mCode.data(), mCode.size(), chunkName.CStr(), "t");
    if (status != 0 && !mCode.empty() && mCode[0] == LUA_SIGNATURE[0]) {
        // The interpreter's own message does not say which file it refused.
        lua_pop(L, 1);
        lua_pushfstring(L, "%s: precompiled chunk refused (text only)", file.CStr());
    }
    return status;
}

std::shared_ptr<TScriptCode> LoadScriptCode(const TString& file, const TString& packagePath, TString* error) {
    (void)packagePath;  // kept for the callers' signature; it never changed the chunk
    if (file.IsEmpty()) return nullptr;
    TAssetManager* manager = TAssetManager::GetInstance();
    if (manager) {
        std::shared_ptr<TAsset> found = manager->FindAsset(file);
        if (found && found->IsKindOf(TScriptCode::ClassId())) return std::static_pointer_cast<TScriptCode>(found);
    }

    std::string bytes;
    if (const char* step = ReadWholeFile(file, &bytes)) {
        // The file layer may fail without a C library error (a name the file map does not know).
        const int cause = errno != 0 ? errno : ENOENT;
        if (error) *error = TString::FormatPrintf("cannot %s %s: %s", step, file.CStr(), std::strerror(cause));
        return nullptr;
    }
    auto code = std::make_shared<TScriptCode>(std::move(bytes));

    // Compile once in a scratch state so that a broken or precompiled file fails here, with
    // the compiler's message, before anything shares it.
    lua_State* scratch = luaL_newstate();
    if (!scratch) {
        if (error) *error = "cannot create a Lua state";
        return nullptr;
    }
    const int status = code->Load(scratch, file);
    if (status != 0) {
        if (error) {
            size_t length = 0;
            const char* message = lua_tolstring(scratch, -1, &length);
            *error = message ? TString(message, static_cast<int>(length)) : TString("unknown compile error");
        }
        lua_close(scratch);
        return nullptr;
    }
    lua_close(scratch);

    if (manager) manager->RegisterAsset(file, code, false);
    return code;
}

void RegisterScriptCodeFactory(TAssetManager& manager) {
    manager.SetFactory(TAssetKind::ScriptCode, [](const TString& name) -> std::shared_ptr<TAsset> {
        return LoadScriptCode(StripAssetOptions(name), TString(), nullptr);
    });
}

} // namespace OC50

#include "core/windows/TAssetLoader.h"

#include <cstddef>
#include <map>
#include <set>
#include <string>
#include <string_view>
#include <utility>

#include "core/foundation/TAsset.h"
#include "core/foundation/TAssetManager.h"
#include "core/foundation/TFile.h"
#include "core/foundation/file_map.h"
#include "core/foundation/log.h"
#include "core/windows/TScript.h"

// The support chunk, embedded from assetloadersupport.lua at build time.
extern const char qz_assetloadersupport_lua[];
extern const std::size_t qz_assetloadersupport_lua_size;

namespace OC50 {

class TAssetLoaderImpl {
public:
    std::map<TString, TString> optionPrefixes;
    std::set<TString> files;
    std::set<TString> atlasFiles;
    // Every file an atlas of this loader holds: a file goes into one atlas only.
    std::set<TString> inAtlases;
    bool namedRepeat = false;
    std::vector<std::shared_ptr<TAsset>> atlases;
    std::vector<std::shared_ptr<TAsset>> assets;
    int atlasDepth = 0;
    TString pendingAtlasName;
};

namespace {

constexpr const char* kSupportChunkName = "assetloadersupport.lua";

TAtlasMaker& AtlasMaker() {
    static TAtlasMaker maker;
    return maker;
}

std::string_view View(const TString& text) {
    return {text.CStr(), static_cast<std::size_t>(text.ByteLength())};
}

// The text before the option part.
std::string_view WithoutOptions(const TString& text) {
    const std::string_view view = View(text);
    return view.substr(0, view.find('?'));
}

// The entry that lists a file: its name alone or followed by option words; end when none.
std::set<TString>::iterator FindListing(std::set<TString>& list, const TString& name) {
    const std::string_view plain = View(name);
    for (auto it = list.lower_bound(name); it != list.end() && View(*it).starts_with(plain); ++it)
        if (WithoutOptions(*it) == plain) return it;
    return list.end();
}

// The prefixes sorting before the name add their words, the greatest first; the walk ends at the
// first prefix the name does not begin with, so a prefix of another branch sorting in between
// ("images/logo" between "images/" and "images/menu/") ends it. Lists are written for that.
TString ApplyOptionWords(const std::map<TString, TString>& prefixes, const TString& name) {
    TString result = name;
    const std::string_view plain = View(name);
    for (auto it = std::make_reverse_iterator(prefixes.lower_bound(name)); it != prefixes.rend(); ++it) {
        if (!plain.starts_with(View(it->first)))
            break;
        result += View(result).find('?') == std::string_view::npos ? "?" : ",";
        result += it->second;
    }
    return result;
}

// An animated texture's ".xml" loads its own frames: names that begin with its name without
// ".xml" are dropped. Option words do not hide the ".xml".
void PruneAnimationMembers(std::set<TString>& list) {
    constexpr std::string_view kXml = ".xml";
    for (auto it = list.begin(); it != list.end(); ++it) {
        const std::string_view plain = WithoutOptions(*it);
        if (!plain.ends_with(kXml)) continue;
        const std::string stem(plain.substr(0, plain.size() - kXml.size()));
        for (auto other = list.lower_bound(TString(stem.c_str(), static_cast<int>(stem.size())));
             other != list.end() && View(*other).starts_with(stem);) {
            if (other == it)
                ++other;
            else
                other = list.erase(other);
        }
    }
}

} // namespace

TAssetLoader::TAssetLoader() : mImpl(std::make_unique<TAssetLoaderImpl>()) {}

TAssetLoader::~TAssetLoader() = default;

void TAssetLoader::SetAtlasMaker(TAtlasMaker maker) {
    AtlasMaker() = std::move(maker);
}

bool TAssetLoader::RunAssetList(const TString& file, const TString& table) {
    if (file.IsEmpty() || !FileExists(file)) {
        WriteLog(TString::Format("ERROR: TAssetLoader: asset list %s not found", file));
        return false;
    }

    // Each run of the list names files it repeats in its atlases once.
    mImpl->namedRepeat = false;
    // The state lives for this run only: nothing bound into it outlives the call.
    TScriptLimits limits;
    limits.budget.instructions = kInstructionBudget;
    limits.memoryCap = kMemoryCap;
    limits.owner = "TAssetLoader";
    TScript script(nullptr, limits);
    lua_State* L = script.GetOwnState();
    if (!L) return false;
    const int top = lua_gettop(L);

    LuaBindMember(L, "_AddFiles", this, &TAssetLoader::_AddFiles);
    LuaBindMember(L, "SetFlags", this, &TAssetLoader::SetFlags);
    LuaBindMember(L, "Start", this, &TAssetLoader::Start);
    LuaBindMember(L, "GetNextFile", this, &TAssetLoader::GetNextFile);
    LuaBindMember(L, "_StartAtlas", this, &TAssetLoader::_StartAtlas);
    LuaBindMember(L, "_EndAtlas", this, &TAssetLoader::_EndAtlas);

    TLuaBudget::MarkLibraryChunk(L, kSupportChunkName);
    if (luaL_loadbufferx(L, qz_assetloadersupport_lua, qz_assetloadersupport_lua_size, kSupportChunkName, "t") == 0)
        TScript::CallProtected(L, 0, 0, TString("running ") + kSupportChunkName);
    lua_settop(L, top);

    if (!script.DoLuaFile(file)) return false;
    if (table.IsEmpty()) return true;

    // Globals are read raw: a list script may give _G an __index that raises.
    LuaPushString(L, table);
    lua_rawget(L, LUA_GLOBALSINDEX);
    const bool isTable = lua_istable(L, -1);
    if (isTable) {
        lua_pushstring(L, "Load");
        lua_rawget(L, LUA_GLOBALSINDEX);
        lua_insert(L, -2);
        TScript::CallProtected(L, 1, 0, TString::Format("loading the asset list %s of %s", table, file));
    }
    lua_settop(L, top);
    return isTable;
}

void TAssetLoader::Start() {
    // A Lua error inside an atlas group leaves it open; what it collected still gets built.
    while (mImpl->atlasDepth > 0) _EndAtlas();
    PruneAnimationMembers(mImpl->files);
    const std::set<TString> listed = std::exchange(mImpl->files, {});
    for (const TString& name : listed) LoadListed(name);
}

TString TAssetLoader::GetNextFile(TString folder, TString previous, bool recursive) {
    TString name = previous;
    if (!NextFileInDirectory(folder, &name, recursive)) return TString();
    return name;
}

int TAssetLoader::_AddFiles(TString folder, bool remove, bool recursive) {
    TString name;
    while (true) {
        name = GetNextFile(folder, name, recursive);
        if (name.IsEmpty()) break;
        std::set<TString>& target = mImpl->atlasDepth != 0 ? mImpl->atlasFiles : mImpl->files;
        if (remove) {
            // Only the name as it stands: a name listed with option words carries them, and stays.
            target.erase(name);
        } else if (FindListing(target, name) == target.end()) {
            target.insert(ApplyOptionWords(mImpl->optionPrefixes, name));
        }
    }
    return 0;
}

void TAssetLoader::SetFlags(TString prefix, TString words) {
    mImpl->optionPrefixes[prefix] = words;
}

void TAssetLoader::_StartAtlas(TString name) {
    ++mImpl->atlasDepth;
    if (name.IsNotEmpty() && mImpl->pendingAtlasName.IsEmpty()) mImpl->pendingAtlasName = name;
}

void TAssetLoader::_EndAtlas() {
    // An end without a start would leave the depth below zero and misfile every later name.
    if (mImpl->atlasDepth <= 0) return;
    if (--mImpl->atlasDepth != 0) return;

    PruneAnimationMembers(mImpl->atlasFiles);
    const TString name = std::exchange(mImpl->pendingAtlasName, TString());
    // An atlas is built on the loader's thread after the list has run: a list opening atlases of
    // the same files in a loop would queue that work without end.
    std::set<TString> collected;
    bool repeated = false;
    for (const TString& file : std::exchange(mImpl->atlasFiles, {})) {
        if (mImpl->inAtlases.insert(file).second)
            collected.insert(file);
        else
            repeated = true;
    }
    if (repeated && !mImpl->namedRepeat) {
        mImpl->namedRepeat = true;
        WriteLog(TString::Format("Warning: TAssetLoader: atlas %s names files an atlas of the list holds already; "
                                 "they are left out",
                                 name));
    }
    if (collected.empty()) return;

    const TAtlasMaker maker = AtlasMaker();
    if (maker) {
        std::shared_ptr<TAsset> atlas = maker(name, std::vector<TString>(collected.begin(), collected.end()));
        if (atlas) mImpl->atlases.push_back(std::move(atlas));
        return;
    }
    for (const TString& file : collected) LoadListed(file);
}

void TAssetLoader::LoadListed(const TString& name) {
    TAssetManager* manager = TAssetManager::GetInstance();
    std::shared_ptr<TAsset> asset = manager ? manager->LoadAsset(name, false, false) : nullptr;
    if (asset)
        mImpl->assets.push_back(std::move(asset));
    else
        WriteLog(TString::Format("TAssetLoader Failed to load %s", name));
}

} // namespace OC50

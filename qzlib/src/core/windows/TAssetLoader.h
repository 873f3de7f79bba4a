#pragma once

#include <cstddef>
#include <functional>
#include <memory>
#include <vector>

#include "core/foundation/TString.h"
#include "core/windows/lua_binding.h"

namespace OC50 {

class TAsset;
class TAssetLoaderImpl;

// Builds the texture atlas of one atlas group: made under the name (empty: the atlas picks its
// own), given the files in order and finished in the background. Empty when none is made.
using TAtlasMaker = std::function<std::shared_ptr<TAsset>(const TString& name, const std::vector<TString>& files)>;

// Loads the assets an asset-list script names and keeps them alive until it is deleted.
//
// A list script runs in a Lua state of its own together with the engine's support chunk,
// which turns the list table's entries (masks with a trailing "*", exclusions with a leading
// "-", nested tables, atlas groups) into calls of the natives below. Names come from the file
// map (lower-case); option words set per prefix are appended as names are listed. The state is a
// script state like any other: the same libraries, an instruction budget with its C-stack check,
// and a memory cap.
class TAssetLoader : public TLuaBindable {
public:
    // What one run of the list (its file, then Load) may take.
    static constexpr long kInstructionBudget = 20000000;
    static constexpr std::size_t kMemoryCap = std::size_t{32} << 20;

    TAssetLoader();
    virtual ~TAssetLoader();

    TAssetLoader(const TAssetLoader&) = delete;
    TAssetLoader& operator=(const TAssetLoader&) = delete;

    // Runs the list script, then the global Load with the named table (when a name is given).
    // False when the script failed or the name is no table. Listing only: Start loads.
    bool RunAssetList(const TString& file, const TString& table);
    // Closes atlas groups left open, then hands every listed name to the asset manager.
    void Start();

    // The file map's next name under the folder after `previous` ("" at the end); without
    // recursive, names in sub-folders are skipped.
    virtual TString GetNextFile(TString folder, TString previous, bool recursive);

    // Lua natives of the list state ("_AddFiles", "SetFlags", "_StartAtlas", "_EndAtlas").
    // Lists (or with remove unlists) every file under the folder; answers 0.
    int _AddFiles(TString folder, bool remove, bool recursive);
    // The option words appended to names that begin with the prefix (exactly, case included).
    void SetFlags(TString prefix, TString words);
    void _StartAtlas(TString name);
    void _EndAtlas();

    // The render side's atlas builder. Without one, an atlas group's files load one by one
    // through the asset manager when the group closes.
    static void SetAtlasMaker(TAtlasMaker maker);

private:
    void LoadListed(const TString& name);

    std::unique_ptr<TAssetLoaderImpl> mImpl;
};

} // namespace OC50

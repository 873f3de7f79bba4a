#pragma once

#include <lua.hpp>

#include <memory>
#include <string>

#include "core/foundation/TAsset.h"
#include "core/foundation/TString.h"

namespace OC50 {

class TAssetManager;

// A Lua file checked once and shared through the asset manager by file name. It keeps the
// file's source text: chunks are only ever loaded as text, so precompiled bytecode (which the
// interpreter does not verify) never reaches a state.
class TScriptCode : public TAsset {
public:
    // Made loaded, from the exact bytes of the file.
    explicit TScriptCode(std::string code);
    ~TScriptCode() override;

    static TClassId ClassId();
    const char* GetClassName() const override;
    bool IsKindOf(TClassId id) const override;
    bool IsA(TClassId id) const override;

    TString GetCode() const;
    const char* GetBytes() const { return mCode.data(); }
    int GetSize() const { return mSize; }

    // Compiles the code on L under the chunk name "@" + file (text mode only). Answers the
    // Lua status; the function or the error message is on top.
    int Load(lua_State* L, const TString& file) const;

private:
    std::string mCode;
    int mSize = 0;
};

// The checked chunk of a Lua file, shared through the asset manager while somebody holds it.
// The package path does not change the result. Empty on failure; error (when given) then
// receives the compiler's message, which names the file and the line. A precompiled file is
// refused.
std::shared_ptr<TScriptCode> LoadScriptCode(const TString& file, const TString& packagePath, TString* error);

// Lets the asset manager make script chunks for names found as ".lua" files.
void RegisterScriptCodeFactory(TAssetManager& manager);

} // namespace OC50

#pragma once

#include "core/foundation/TAsset.h"
#include "core/foundation/TString.h"

#include <map>
#include <memory>

namespace OC50 {

class TTexture;
class TAnimatedTexture;
class TSound;

// A named group of assets that its owner keeps loaded: the map's shared pointers keep them
// alive (the registry alone would let them die), and it hands them out by name and kind.
// Main thread only. Names are stored with every '\' turned into '/'.
class TAssetMap {
public:
    TAssetMap() = default;
    virtual ~TAssetMap() = default;

    // With no asset given, loads it by name through the asset manager; logs a failure unless
    // quiet.
    void AddAsset(TString name, std::shared_ptr<TAsset> asset = nullptr, bool quiet = false);
    // A null-terminated list of names, each loaded by name.
    void AddAssets(const char* const* names);

    // The entry of a name as the given kind: empty (without a line) when it holds another
    // kind, empty with a line when it holds nothing. A miss leaves an empty entry behind; with
    // auto-load set it loads the name first. The kind is a template parameter only so that the
    // kinds' classes need not be known here.
    template <class T = TTexture>
    std::shared_ptr<T> GetTexture(const TString& name) {
        return std::dynamic_pointer_cast<T>(GetOfKind(name, T::ClassId(), Kind::Texture));
    }
    template <class T = TAnimatedTexture>
    std::shared_ptr<T> GetAnimatedTexture(const TString& name) {
        return std::dynamic_pointer_cast<T>(GetOfKind(name, T::ClassId(), Kind::AnimatedTexture));
    }
    template <class T = TSound>
    std::shared_ptr<T> GetSound(const TString& name) {
        return std::dynamic_pointer_cast<T>(GetOfKind(name, T::ClassId(), Kind::Sound));
    }

    void Clear() { m_entries.clear(); }

    void SetAutoLoad(bool on) { m_autoLoad = on; }
    bool GetAutoLoad() const { return m_autoLoad; }
    std::size_t GetSize() const { return m_entries.size(); }

private:
    enum class Kind { Texture, AnimatedTexture, Sound };

    std::shared_ptr<TAsset> GetOfKind(const TString& name, TClassId id, Kind kind);

    std::map<TString, std::shared_ptr<TAsset>> m_entries;
    bool m_autoLoad = false;
};

} // namespace OC50

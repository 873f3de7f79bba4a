#pragma once

// The sound asset: one sound file with its group and storage choice, loaded through the asset
// manager and holding the file's data source. Play makes an instance.

#include "core/foundation/TAsset.h"
#include "core/foundation/TString.h"

#include <cstdint>
#include <memory>

namespace OC50 {

class TSoundDataSource;
class TSoundInstance;

// What a sound name's options ("name?group=N,inmemory") say.
struct TSoundName {
    TString baseName;
    std::int32_t group = 0;
    bool inMemory = false;
};
// "group=" and "inmemory" are looked for from the first "?" on; the number reads like atoi,
// saturated to the int32 range.
TSoundName ParseSoundName(const TString& name);

class TSound : public TAsset {
public:
    // Empty for an empty name or when no file is found.
    static std::shared_ptr<TSound> Get(TString name, bool loadNow);
    // Made and registered like Get, but not asked for: it loads on a RequestLoad or on its first
    // Play, so a sound not needed yet keeps the loader free for what is.
    static std::shared_ptr<TSound> GetUnloaded(TString name);
    static std::shared_ptr<TSound> FindRegistered(TString name);
    static std::shared_ptr<TSound> Create(TString name, TString fileName, std::int32_t group, bool inMemory);
    // A loaded sound over a source made elsewhere (a movie's sound track), not registered: it
    // lives as long as its holders.
    static std::shared_ptr<TSound> CreateFromSource(TString name, std::shared_ptr<TSoundDataSource> source,
                                                    std::int32_t group);

    TSound(TString fileName, std::int32_t group, bool inMemory);
    ~TSound() override;

    static TClassId ClassId();
    const char* GetClassName() const override;
    bool IsKindOf(TClassId id) const override;
    bool IsA(TClassId id) const override;

    bool DoLoad() override;

    // Empty when the sound cannot load or no sound manager runs.
    std::shared_ptr<TSoundInstance> Play(bool loop, float fadeIn);

    float GetDuration();
    TString GetFileName() const { return m_fileName; }
    std::int32_t GetGroup() const { return m_group; }
    bool IsInMemory() const { return m_inMemory; }
    std::shared_ptr<TSoundDataSource> GetDataSource() const;
    std::shared_ptr<TSound> GetSharedThis();

    // How many sounds ended on another thread than the sound manager's (each logged); 0 unless
    // something let go of a sound's last reference on the sound or loader thread.
    static int GetDestroyedOffMainThreadCount();

private:
    std::int32_t m_group;
    TString m_fileName;
    bool m_inMemory;
    // Set by the loader thread, read by the main thread once the state says loaded.
    std::shared_ptr<TSoundDataSource> m_source;
};

} // namespace OC50

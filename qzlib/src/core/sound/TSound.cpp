/*
 * Turns a sound name into a shared asset, loads its data source and starts playing instances of
 * it. A name is first looked up in the asset manager; if absent, it is split into base name and
 * options, the base is resolved to a file, and the new sound is registered under the full name.
 * Loading can be requested ahead or happen at the first Play or duration query, and its outcome
 * stays in the load state. Play ties an instance to the source and hands it to the sound manager,
 * without which nothing plays.
 */
#include "core/sound/TSound.h"

#include "core/foundation/TAssetManager.h"
#include "core/foundation/log.h"
#include "core/sound/TSoundDataSource.h"
#include "core/sound/TSoundDataSourceBuilder.h"
#include "core/sound/TSoundInstance.h"
#include "core/sound/TSoundManager.h"

#include <atomic>
#include <cstdint>
#include <limits>
#include <string_view>
#include <utility>

namespace OC50 {

namespace {

// atoi's reading (blanks, a sign, digits), but a value out of range saturates instead of
// being undefined.
std::int32_t ReadSaturatedInt(std::string_view text) {
    std::size_t i = 0;
    while (i < text.size() && (text[i] == ' ' || (text[i] >= '\t' && text[i] <= '\r')))
        ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-'))
        negative = text[i++] == '-';
    std::int64_t value = 0;
    // The limit is 2147483648, one above the int32 maximum, because the negative side reaches that
    // far. Clamping after each digit keeps the next multiplication well inside int64 however long
    // the number is: "2147483648" gives 2147483647, and with a minus sign -2147483648.
    constexpr std::int64_t kLimit = static_cast<std::int64_t>(std::numeric_limits<std::int32_t>::max()) + 1;
    for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) {
        value = value * 10 + (text[i] - '0');
        if (value > kLimit)
            value = kLimit;
    }
    if (negative)
        return static_cast<std::int32_t>(-value);
    return static_cast<std::int32_t>(value >= kLimit ? kLimit - 1 : value);
}

} // namespace

// For "click?group=3,inmemory" the mark is at 5, the number after "group=" ends at the comma and
// gives 3, and the base name is "click". Without a mark the group stays 0 and inMemory false.
TSoundName ParseSoundName(const TString& name) {
    TSoundName parsed;
    const std::string_view text = name.CStr();
    const std::size_t mark = text.find('?');
    if (mark == std::string_view::npos) {
        parsed.baseName = name;
        return parsed;
    }
    const std::string_view options = text.substr(mark);
    const std::size_t group = options.find("group=");
    if (group != std::string_view::npos)
        parsed.group = ReadSaturatedInt(options.substr(group + 6));
    parsed.inMemory = options.find("inmemory") != std::string_view::npos;
    parsed.baseName = TString(text.data(), static_cast<int>(mark));
    return parsed;
}

std::shared_ptr<TSound> TSound::GetUnloaded(TString name) {
    if (name.IsEmpty() || name.CStr()[0] == '\0')
        return nullptr;
    const TSoundName parsed = ParseSoundName(name);
    // The key is the full name, options included, not the base name: the options decide the group
    // and storage of the sound that Create registers.
    if (std::shared_ptr<TSound> registered = FindRegistered(name))
        return registered;
    const TString file = FindSoundFile(parsed.baseName);
    if (file.IsEmpty())
        return nullptr;
    return Create(name, file, parsed.group, parsed.inMemory);
}

std::shared_ptr<TSound> TSound::Get(TString name, bool loadNow) {
    if (name.IsEmpty() || name.CStr()[0] == '\0')
        return nullptr;
    if (std::shared_ptr<TSound> registered = FindRegistered(name))
        return registered;
    std::shared_ptr<TSound> sound = GetUnloaded(name);
    if (!sound)
        return nullptr;
    if (loadNow) {
        if (sound->GetLoadState() == kNotLoaded)
            sound->LoadNow();
    } else {
        sound->RequestLoad(false);
    }
    return sound;
}

std::shared_ptr<TSound> TSound::FindRegistered(TString name) {
    TAssetManager* manager = TAssetManager::GetInstance();
    if (!manager)
        return nullptr;
    std::shared_ptr<TAsset> asset = manager->FindAsset(name);
    // static_pointer_cast checks nothing at run time, so the kind must be tested first; an asset
    // of another kind under this name counts as not found.
    if (!asset || !asset->IsKindOf(ClassId()))
        return nullptr;
    return std::static_pointer_cast<TSound>(asset);
}

std::shared_ptr<TSound> TSound::Create(TString name, TString fileName, std::int32_t group, bool inMemory) {
    auto sound = std::make_shared<TSound>(fileName, group, inMemory);
    if (TAssetManager* manager = TAssetManager::GetInstance())
        manager->RegisterAsset(name, sound, false);
    return sound;
}

std::shared_ptr<TSound> TSound::CreateFromSource(TString name, std::shared_ptr<TSoundDataSource> source,
                                                 std::int32_t group) {
    if (!source)
        return nullptr;
    // The name takes the file name's place, and the state is set to loaded by hand so that Play
    // and GetDuration do not try to load a file of that name.
    auto sound = std::make_shared<TSound>(name, group, false);
    sound->m_source = std::move(source);
    sound->SetLoadState(kLoaded);
    return sound;
}

TSound::TSound(TString fileName, std::int32_t group, bool inMemory)
    : m_group(group), m_fileName(std::move(fileName)), m_inMemory(inMemory) {}

namespace {

std::atomic<int> gDestroyedOffMain{0};

} // namespace

TSound::~TSound() {
    const TSoundManager* manager = TSoundManager::GetInstance();
    if (manager && !manager->IsMainThread()) {
        ++gDestroyedOffMain;
        WriteLog(TString::Format("ERROR: TSound %s destroyed off the main thread", m_fileName));
    }
}

int TSound::GetDestroyedOffMainThreadCount() { return gDestroyedOffMain.load(); }

// The function's own address serves as the class id, so no table of numbers has to be kept unique.
TClassId TSound::ClassId() { return reinterpret_cast<TClassId>(&TSound::ClassId); }

const char* TSound::GetClassName() const { return "TSound"; }

bool TSound::IsKindOf(TClassId id) const { return id == ClassId() || TAsset::IsKindOf(id); }

bool TSound::IsA(TClassId id) const { return IsKindOf(id); }

bool TSound::DoLoad() {
    // The flag is inverted here: a sound not marked inmemory is streamed. The source is stored
    // before the state changes, because the loaded state tells other threads that it is there.
    m_source = CreateSoundDataSource(m_fileName, !m_inMemory);
    if (m_source) {
        SetLoadState(kLoaded);
        return true;
    }
    WriteLog(TString::Format("TSound Loader: No valid sound file found: %s", m_fileName));
    SetLoadState(kFailed);
    // The registry keeps no asset alive: without this a sound played by name (a button's click)
    // would be made, read and named again at every play.
    if (TSoundManager* manager = TSoundManager::GetInstance())
        manager->KeepFailedSound(GetSharedThis());
    return false;
}

std::shared_ptr<TSoundDataSource> TSound::GetDataSource() const { return m_source; }

std::shared_ptr<TSound> TSound::GetSharedThis() {
    return std::static_pointer_cast<TSound>(weak_from_this().lock());
}

float TSound::GetDuration() {
    if (GetLoadState() == kNotLoaded && !m_source)
        LoadNow();
    if (GetLoadState() == kFailed || !m_source)
        return 0.0f;
    return static_cast<float>(m_source->GetDuration());
}

std::shared_ptr<TSoundInstance> TSound::Play(bool loop, float fadeIn) {
    TSoundManager* manager = TSoundManager::GetInstance();
    if (!manager)
        return nullptr;
    if (GetLoadState() == kNotLoaded)
        LoadNow();
    if (GetLoadState() == kFailed)
        return nullptr;
    std::shared_ptr<TSound> self = GetSharedThis();
    if (!self || !m_source)
        return nullptr;
    // The sound thread sees the instance only after AddInstance, so it is set up completely before
    // that. Attaching needs a shared instance and therefore cannot happen in the constructor; the
    // group volume precedes Start so that playing does not begin at another level.
    auto instance = std::make_shared<TSoundInstance>(self, loop);
    instance->AttachToSpooler();
    instance->SetGroupVolume(manager->GetEffectiveVolume(m_group));
    instance->Start(fadeIn);
    manager->AddInstance(instance);
    return instance;
}

} // namespace OC50

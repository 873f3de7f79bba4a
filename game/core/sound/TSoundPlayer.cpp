#include "game/core/sound/TSoundPlayer.h"

#include "core/foundation/TAsset.h"
#include "core/foundation/log.h"
#include "core/sound/TSound.h"
#include "game/core/sound/TCustomSound.h"
#include "game/core/data/TResourceManager.h"
#include "game/core/data/data_ranges.h"
#include "game/core/runtime/game_lua.h"
#include "game/core/data/game_utils.h"

#include "game/core/data/data_element.h"

using OC50::TString;

TSoundPlayer* TSoundPlayer::sInstance = nullptr;

namespace {

constexpr int kEffectsGroup = 0;

TSoundPlayer::TPlayObserver& PlayObserver() {
    static TSoundPlayer::TPlayObserver observer;
    return observer;
}

} // namespace

void TSoundPlayer::Create() {
    Destroy();
    sInstance = new TSoundPlayer();
}

TSoundPlayer* TSoundPlayer::GetInstance() {
    if (!sInstance)
        sInstance = new TSoundPlayer();
    return sInstance;
}

void TSoundPlayer::Destroy() {
    delete sInstance;
    sInstance = nullptr;
}

TSoundPlayer::TSoundPlayer() {
    ReadSounds();
    BindGameGlobals(*this, LuaGlobals());
}

TGameGlobals<TSoundPlayer> TSoundPlayer::LuaGlobals() {
    static constexpr TGameGlobal<TSoundPlayer> kGlobals[] = {
        {"SetSoundPause", &PushGameMember<&TSoundPlayer::SetSoundPause>, "pauses or resumes every sound effect"},
        {"StopSounds", &PushGameMember<&TSoundPlayer::StopSounds>, "stops every sound effect"},
    };
    return kGlobals;
}

TSoundPlayer::~TSoundPlayer() {
    m_sounds.clear();
    UnbindGameGlobals(*this, LuaGlobals());
}

void TSoundPlayer::ReadSounds() {
    TDataElement root = TResourceManager::FindConfigRoot("config/sounds.xml", "sounds");
    if (!root) {
        OC50::WriteLog("Warning: TSoundPlayer: config/sounds.xml has no \"sounds\" element; no effects");
        return;
    }
    m_listRead = true;
    OC50::TDataReading reading;
    // Entries by their name: another (a misspelt one) is named by the list's sweep.
    for (TDataElement e = root->FirstChildElement("sound"); e; e = e->NextSiblingElement("sound")) {
        const TString name = e.FileText("filename");
        // A second entry of one file would otherwise replace the first (a second coin at volume
        // 0 would mute it): the first counts.
        if (m_sounds.count(name) != 0) {
            WarnDataElement(e, TString::Format("\"%s\" is given before; the first counts", name));
            // Its line says all: its values are not named again as unknown.
            LeaveOutElement(e);
            continue;
        }
        // Effects are always in the effects group: options of the file name are not its own.
        const TString file = OC50::StripAssetOptions(name);
        if (file != name)
            OC50::WriteLog(TString::Format("Warning: TSoundPlayer: the options of %s are ignored", name));
        std::shared_ptr<OC50::TSound> sound =
            OC50::TSound::GetUnloaded(TString::Format("%s?-group=%d", file, kEffectsGroup));
        // Named here, where the file and the element are known; not again when it is played.
        if (!sound && !file.IsEmpty() && m_named.insert(name).second)
            WarnDataElement(e, TString::Format("no sound file \"%s\"; the effect is silent", file));
        m_sounds[name] = std::make_unique<TCustomSound>(std::move(sound), e);
    }
    // Its reader is done: what the list holds besides is named now.
    reading.Sweep(root);
}

TCustomSound* TSoundPlayer::GetSound(const TString& name) const {
    const auto found = m_sounds.find(name);
    return found == m_sounds.end() ? nullptr : found->second.get();
}

void TSoundPlayer::QueueLoads() {
    if (m_loadsQueued)
        return;
    m_loadsQueued = true;
    // Effects of one file share their sound: asked for once.
    std::set<const OC50::TSound*> asked;
    for (const auto& entry : m_sounds) {
        const std::shared_ptr<OC50::TSound>& sound = entry.second->GetSound();
        if (sound && sound->GetLoadState() == OC50::TAsset::kNotLoaded && asked.insert(sound.get()).second)
            sound->RequestLoad(false);
    }
}

void TSoundPlayer::SetPlayObserver(TPlayObserver observer) { PlayObserver() = std::move(observer); }

void TSoundPlayer::PlaySound(TString name) {
    if (PlayObserver())
        PlayObserver()(name);
    Update();
    if (name.IsEmpty())
        return;
    if (TCustomSound* sound = GetSound(name))
        sound->Play();
    else if (m_listRead && m_named.insert(name).second)
        OC50::WriteLog(TString::Format("Warning: TSoundPlayer: \"%s\" is no sound of config/sounds.xml; it is not "
                                       "played",
                                       name));
}

void PlayGameSound(const TString& name) { TSoundPlayer::GetInstance()->PlaySound(name); }

void TSoundPlayer::Update() {
    for (const auto& entry : m_sounds)
        entry.second->Update();
}

void TSoundPlayer::SetSoundPause(bool pause) {
    Update();
    for (const auto& entry : m_sounds)
        entry.second->SetPaused(pause);
}

void TSoundPlayer::StopSounds() {
    Update();
    for (const auto& entry : m_sounds)
        entry.second->Stop();
}

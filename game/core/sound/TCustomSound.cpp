/*
 * Limits how often and how many times over one effect sounds. Play first calls Update, which works
 * out the delay left and drops finished instances, then tests the count and the delay, and only
 * then starts an instance. Nothing here calls Update by itself, so between calls the list may
 * still hold instances that have ended.
 */
#include "game/core/sound/TCustomSound.h"

#include "core/foundation/TClock.h"
#include "core/shell/TPrefsDB.h"
#include "core/sound/TSound.h"
#include "core/sound/TSoundInstance.h"
#include "game/core/runtime/TGlobals.h"
#include "game/core/player/TPlayerSettings.h"
#include "game/core/data/data_ranges.h"
#include "game/core/data/game_utils.h"


namespace {

constexpr int kInstallationSlot = -1;

// In milliseconds. This clock stands still while the UI timer is paused, and the delays measured
// on it do too.
uint32_t UiTime() { return TGlobals::GetInstance()->GetUITimer().GetClock()->GetTime(); }

// The current player's share of an effect's volume: 0 while muted.
float PlayerEffectVolume() {
    const TPlayerSettings* settings = TPlayerSettings::GetInstance();
    OC50::TPrefsDB* prefs = settings ? settings->GetPrefsDB() : nullptr;
    if (!prefs)
        return 0.5f;
    // The current user is read from the installation's slot, then the level and the mute from that
    // user's. With no user stored the default -1 is that same slot.
    const int user = prefs->GetInt("curuser", -1, kInstallationSlot);
    const float level = float(prefs->GetInt("soundlevel", 500, user)) / 1000.0f;
    const int off = prefs->GetInt("soundoff", 0, user);
    return off == 0 ? level : 0.0f;
}

} // namespace

TCustomSound::TCustomSound(std::shared_ptr<OC50::TSound> sound, TDataElement element)
    : m_sound(std::move(sound)), m_place(DataElementPlace(element)) {
    // With 0, Play's count test always holds (0 >= 0), so the effect never starts.
    m_maxRefs = RangedInt(element, "max_refs", 0, kMaxSoundRefs, 0);
    m_volume = RangedFloat(element, "volume", TDataRange{0.0, 1.0}, 0.0f);
    m_delay = RangedFloat(element, "delay", TDataRange{0.0, kMaxSoundDelay}, 0.0f);
}

TCustomSound::~TCustomSound() {
    Stop();
    m_sound.reset();
}

void TCustomSound::Update() {
    // The UI time that passed since the last start, not one frame per request: the delay means
    // seconds. Measured from the start rather than summed, so no rounding keeps it above 0.
    if (m_delayLeft > 0.0f) {
        // With a delay of 0.5 s and a start at 2000, a clock at 2300 gives 0.3 s elapsed and 0.2 s
        // left.
        const float elapsed = float(UiTime() - m_lastStartUiTime) / 1000.0f;
        m_delayLeft = elapsed >= m_delay ? 0.0f : m_delay - elapsed;
    }
    for (auto it = m_instances.begin(); it != m_instances.end();) {
        if ((*it)->IsDonePlaying()) {
            (*it)->Stop(0.0f);
            it = m_instances.erase(it);
        } else {
            ++it;
        }
    }
}

void TCustomSound::Play() {
    Update();
    if (int64_t(m_instances.size()) >= int64_t(m_maxRefs))
        return;
    if (m_delayLeft > 0.0f)
        return;
    // The delay begins before the start is tried, so an attempt that yields no instance uses it up
    // as well.
    m_delayLeft = m_delay;
    m_lastStartUiTime = UiTime();
    std::shared_ptr<OC50::TSoundInstance> instance = m_sound ? m_sound->Play(false, 0.0f) : nullptr;
    if (!instance) {
        if (m_sound && m_sound->GetLoadState() == OC50::TAsset::kFailed && !m_failureNamed) {
            m_failureNamed = true;
            WarnDataPlace(m_place, OC50::TString::Format("sound file \"%s\" does not decode; the effect is silent",
                                                         m_sound->GetFileName()));
        }
        return;
    }
    // A level of 800 gives 0.8, and with an effect volume of 0.5 the instance plays at 0.4. Later
    // changes of the level do not reach it.
    instance->SetVolume(PlayerEffectVolume() * m_volume);
    m_instances.push_back(std::move(instance));
}

void TCustomSound::SetPaused(bool pause) {
    for (const auto& instance : m_instances)
        instance->Pause(pause, 0.0f);
}

void TCustomSound::Stop() {
    for (const auto& instance : m_instances)
        instance->Stop(0.0f);
    // The delay is not reset, so a Play soon after may still be refused.
    m_instances.clear();
}

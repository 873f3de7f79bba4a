#pragma once
// One named sound effect of "config/sounds.xml": how many of its instances may play at once,
// how soon after a start it may start again, and its share of the effects' volume. The
// instances get their volume from the current player's preferences when they start. Main
// thread only.
#include "core/foundation/TAsset.h"
#include "core/foundation/TString.h"

#include <cstdint>
#include <list>
#include <memory>

#include "game/core/data/data_element.h"

namespace OC50 {
class TSound;
class TSoundInstance;
} // namespace OC50

// More at once is noise; a longer pause would keep an effect silent for the rest of a level.
constexpr int32_t kMaxSoundRefs = 16;
constexpr double kMaxSoundDelay = 10.0;

class TCustomSound : public OC50::TAsset {
public:
    // Reads "max_refs", "volume" and "delay" from the element (missing: 0), held to
    // 0..kMaxSoundRefs, 0..1 and 0..kMaxSoundDelay seconds; a text of no number reads 0. Each
    // value held or read as 0 is named once (data_ranges).
    TCustomSound(std::shared_ptr<OC50::TSound> sound, TDataElement element);
    ~TCustomSound() override;

    // Starts one instance unless max refs are playing or the delay since the last start has
    // not run out. A sound whose file does not decode is silent, named with its element at the
    // first play.
    void Play();
    // Counts the user interface's time that passed off the delay and lets go of finished
    // instances.
    void Update();
    void SetPaused(bool pause);
    void Stop();

    const std::shared_ptr<OC50::TSound>& GetSound() const { return m_sound; }
    float GetVolume() const { return m_volume; }
    float GetDelay() const { return m_delay; }
    const std::list<std::shared_ptr<OC50::TSoundInstance>>& GetInstances() const { return m_instances; }

private:
    std::shared_ptr<OC50::TSound> m_sound;
    float m_volume = 0.0f;
    int32_t m_maxRefs = 0;
    float m_delay = 0.0f;
    float m_delayLeft = 0.0f;
    std::list<std::shared_ptr<OC50::TSoundInstance>> m_instances;
    // The element, for the line of a file that does not decode, and whether it was written.
    OC50::TString m_place;
    bool m_failureNamed = false;
    // The UI timer's clock at the last start, in milliseconds.
    uint32_t m_lastStartUiTime = 0;
};

/*
 * Moves display and sound preferences between the stored settings and the dialog's controls.
 * Opening the dialog reads them into the controls; releasing a volume slider changes only the live
 * volume of its sound group, and the levels reach the preferences when SaveVolumes is called.
 * Controls are looked up by name each time, and one the dialog lacks is passed over. Closing
 * without SaveVolumes therefore leaves the stored levels alone, but this window does not put the
 * live volumes back.
 */
#include "game/screens/menu/TOptions.h"

#include "core/engine/TDisplay.h"
#include "core/shell/TPrefsDB.h"
#include "core/sound/TSound.h"
#include "core/sound/TSoundInstance.h"
#include "core/sound/TSoundManager.h"
#include "core/windows/TButton.h"
#include "core/windows/TMessage.h"
#include "core/windows/TSlider.h"
#include "game/core/player/TPlayerSettings.h"
#include "game/core/runtime/game_lua.h"
#include "game/screens/kit/screen_flow.h"

#include <cstring>

using OC50::TString;

namespace {

// Reads and writes pass the same user value, so a saved level is found again when the dialog next
// opens.
constexpr int kOptionsCurrentUser = -2;
// Preferences hold whole numbers and sliders hold fractions: a stored 750 shows as 0.75, and a
// slider at 0.5 is saved as 500.
constexpr float kOptionsLevelScale = 1000.0f;
constexpr const char* kOptionsTestClick = "audio/sfx/buttonclick.ogg";

// The volume sliders: their sound group and the preference that keeps their level.
struct TVolumeSlider {
    const char* name;
    int group;
    const char* key;
};
// OnMessage and SaveVolumes both walk this table. PostChildrenInit spells out the same slider
// names and keys itself, so a new row also needs its starting value set there.
constexpr TVolumeSlider kVolumeSliders[] = {
    {"sfxlevelslider", 0, "soundlevel"},
    {"musiclevelslider", 1, "musiclevel"},
    {"voiceoverlevelslider", 2, "voiceoverlevel"},
};

// Null stands for both a missing child and one of another type, so callers need a single test
// before use.
OC50::TButton* OptionsButton(const OC50::TWindow& window, const char* name) {
    OC50::TWindow* child = window.FindChild(name, -1);
    return child && child->IsKindOf(OC50::TButton::ClassId()) ? static_cast<OC50::TButton*>(child) : nullptr;
}

OC50::TSlider* OptionsSlider(const OC50::TWindow& window, const char* name) {
    OC50::TWindow* child = window.FindChild(name, -1);
    return child && child->IsKindOf(OC50::TSlider::ClassId()) ? static_cast<OC50::TSlider*>(child) : nullptr;
}

} // namespace

TGameGlobals<TOptions> TOptions::LuaGlobals() {
    static constexpr TGameGlobal<TOptions> kGlobals[] = {
        {"SaveVolumes", &PushGameMember<&TOptions::SaveVolumes>,
         "stores the sliders' sound, music and voice-over volumes for the current player"},
    };
    return kGlobals;
}

TOptions::TOptions() { BindGameGlobals(*this, LuaGlobals()); }

TOptions::~TOptions() {
    UnbindGameGlobals(*this, LuaGlobals());
}

const char* TOptions::GetClassName() const { return "TOptions"; }

void TOptions::PostChildrenInit(OC50::TWindowStyle& style) {
    TPlayerSettings* settings = TPlayerSettings::GetInstance();
    OC50::TPrefsDB* prefs = settings ? settings->GetPrefsDB() : nullptr;
    // The two display boxes do not depend on the preferences, so they are set even when no
    // preferences are available.
    if (OC50::TButton* fullscreen = OptionsButton(*this, "fullscreen")) {
        fullscreen->SetToggleState(IsFullScreen());
        const OC50::TDisplay* display = OC50::TDisplay::GetInstance();
        // Where windowed mode is not allowed the box still shows its state but cannot be switched.
        // Without a display object it stays enabled.
        if (display && !display->IsWindowedAllowed())
            SetWindowEnabled(*fullscreen, false);
    }
    if (OC50::TButton* letterbox = OptionsButton(*this, "letterbox"))
        letterbox->SetToggleState(IsLetterbox());
    if (prefs) {
        // The box is on only for a stored 1; a missing entry reads as 0 and leaves it off.
        if (OC50::TButton* mute = OptionsButton(*this, "mutebox"))
            mute->SetToggleState(prefs->GetInt("soundoff", 0, kOptionsCurrentUser) == 1);
        if (OC50::TButton* tutorials = OptionsButton(*this, "check_btn_tutorials"))
            tutorials->SetToggleState(prefs->GetInt("tutorialsoff", 0, kOptionsCurrentUser) == 1);
        // Out-of-range stored levels are clamped by the slider.
        if (OC50::TSlider* sfx = OptionsSlider(*this, "sfxlevelslider"))
            sfx->SetValue(float(prefs->GetInt("soundlevel", 750, kOptionsCurrentUser)) / kOptionsLevelScale, true);
        // With nothing stored, the music slider starts at 0.5 and the effects slider above at
        // 0.75.
        if (OC50::TSlider* music = OptionsSlider(*this, "musiclevelslider"))
            music->SetValue(float(prefs->GetInt("musiclevel", 500, kOptionsCurrentUser)) / kOptionsLevelScale, true);
        // The settings can be used without a test here, because the preferences were obtained
        // through them.
        if (OC50::TSlider* voice = OptionsSlider(*this, "voiceoverlevelslider"))
            voice->SetValue(float(settings->GetVoiceOverLevel()) / kOptionsLevelScale, true);
    }
    // The base step runs last, so it finds the controls already in their starting states.
    TWindow::PostChildrenInit(style);
}

bool TOptions::OnMessage(OC50::TMessage* message) {
    if (!message || message->GetType() != OC50::TMessage::kSliderMouseUp)
        return false;
    for (const TVolumeSlider& volume : kVolumeSliders) {
        if (std::strcmp(message->GetName().CStr(), volume.name) != 0)
            continue;
        // The level is taken from the slider itself; the message only tells which one was
        // released. If that child is not a slider, the message counts as unhandled.
        const OC50::TSlider* slider = OptionsSlider(*this, volume.name);
        if (!slider)
            return false;
        const float value = slider->GetValue();
        if (OC50::TSoundManager* sound = OC50::TSoundManager::GetInstance())
            sound->SetGroupVolume(volume.group, value);
        // Only the effects group gets an audible sample. The volume is set after Play because
        // there is no instance to set it on before; if the sound cannot be loaded or started, the
        // message still counts as handled.
        if (volume.group == 0)
            if (const std::shared_ptr<OC50::TSound> click = OC50::TSound::Get(kOptionsTestClick, true))
                if (const std::shared_ptr<OC50::TSoundInstance> playing = click->Play(false, 0.0f))
                    playing->SetVolume(value);
        return true;
    }
    return false;
}

void TOptions::SaveVolumes() {
    TPlayerSettings* settings = TPlayerSettings::GetInstance();
    OC50::TPrefsDB* prefs = settings ? settings->GetPrefsDB() : nullptr;
    if (!prefs)
        return;
    // Levels are read from the sliders as they stand, moved or not. The conversion cuts off the
    // fraction, so 0.7509 is stored as 750. A slider that is absent leaves its stored level
    // untouched.
    for (const TVolumeSlider& volume : kVolumeSliders)
        if (const OC50::TSlider* slider = OptionsSlider(*this, volume.name))
            prefs->SetInt(volume.key, int(slider->GetValue() * kOptionsLevelScale), kOptionsCurrentUser, true);
}

#pragma once
// "TextEdit" for every dialog once the game has started: the engine's text field with a typing
// sound for each character, an initial text that the first click or edit clears ("clearinitial")
// and a window of its dialog that is shown and enabled only while the field holds text
// ("enablewindow", e.g. the OK button of a name dialog). Main thread only.

#include "core/foundation/TAssetMap.h"
#include "core/foundation/TRandom.h"
#include "core/foundation/TString.h"
#include "core/windows/TTextEdit.h"
#include "game/core/screens/TGameWindowType.h"

#include <functional>

class TCustomTextEdit : public TGameWindowType<TCustomTextEdit, OC50::TTextEdit> {
public:
    static constexpr const char* kTypingSound = "audio/sfx/sfx_typing_%02d.ogg?group=0";
    static constexpr int kTypingSounds = 4;

    // Hears the name of every typing sound that starts (tests).
    using TTypingObserver = std::function<void(const OC50::TString&)>;
    static void SetTypingObserver(TTypingObserver observer);

    TCustomTextEdit();
    ~TCustomTextEdit() override;

    const char* GetClassName() const override;
    void Init(OC50::TWindowStyle& style) override;
    // The first click into a field with an initial text only clears it.
    bool OnMouseUp(const OC50::TPoint& point) override;
    bool OnChar(OC50::TString character) override;
    bool OnKeyDown(int8_t key, int modifiers) override;
    bool AllowEdit(int action, int character) override;

    // Shows and enables the enable window when the text's length plus the change (the edit
    // about to be made) is above 0, else hides and disables it.
    void UpdateEnableWindow(int change);

private:
    void ClearInitialText();
    void PlayTypingSound();
    // Brings the enable window in step after an edit that changed the text without asking
    // first (Delete, a paste that leaves nothing, the first click).
    void FollowText(const OC50::TString& before);

    OC50::TAssetMap m_sounds;
    OC50::TRandom m_random;
    OC50::TString m_enableWindow;
    bool m_cleared = true;
};

/*
 * A text field that can wipe its initial text on first use, plays a random typing sound and shows
 * a named window of its modal only while it holds text. AllowEdit updates that window from the
 * length it expects, before the edit is in the text; after each event FollowText corrects it from
 * the real text if that changed.
 */
#include "game/effects/windows/TCustomTextEdit.h"

#include "core/sound/TSound.h"
#include "core/sound/TSoundInstance.h"
#include "core/windows/TModalWindow.h"
#include "core/windows/TWindowManager.h"
#include "core/windows/TWindowStyle.h"

#include <utility>

namespace {

// One observer shared by all fields, created empty on the first call.
TCustomTextEdit::TTypingObserver& TypingObserver() {
    static TCustomTextEdit::TTypingObserver observer;
    return observer;
}

} // namespace

void TCustomTextEdit::SetTypingObserver(TTypingObserver observer) { TypingObserver() = std::move(observer); }

TCustomTextEdit::TCustomTextEdit() {
    // The same range PlayTypingSound draws from; keep the two in step.
    for (int n = 1; n <= kTypingSounds; ++n)
        m_sounds.AddAsset(OC50::TString::Format(kTypingSound, n));
}

TCustomTextEdit::~TCustomTextEdit() = default;

const char* TCustomTextEdit::GetClassName() const { return "TCustomTextEdit"; }

void TCustomTextEdit::Init(OC50::TWindowStyle& style) {
    // Reversed: "clearinitial" true leaves m_cleared false, with the wipe still to come.
    m_cleared = !style.GetBool("clearinitial", false);
    m_enableWindow = style.GetString("enablewindow", "");
    TTextEdit::Init(style);
}

bool TCustomTextEdit::OnMouseUp(const OC50::TPoint& point) {
    if (m_cleared)
        return TTextEdit::OnMouseUp(point);
    // The first click only wipes the text; the base class does not see it.
    const OC50::TString before = GetText();
    ClearInitialText();
    FollowText(before);
    return true;
}

bool TCustomTextEdit::OnChar(OC50::TString character) {
    const OC50::TString before = GetText();
    const bool taken = TTextEdit::OnChar(std::move(character));
    FollowText(before);
    return taken;
}

bool TCustomTextEdit::OnKeyDown(int8_t key, int modifiers) {
    const OC50::TString before = GetText();
    const bool taken = TTextEdit::OnKeyDown(key, modifiers);
    FollowText(before);
    return taken;
}

bool TCustomTextEdit::AllowEdit(int action, int character) {
    // Wiped before the base class judges the edit, and even if it then refuses.
    if (!m_cleared)
        ClearInitialText();
    if (!TTextEdit::AllowEdit(action, character))
        return false;
    if (action == kInsert) {
        PlayTypingSound();
        UpdateEnableWindow(+1);
    } else if (action == kMove && character == 8) {
        UpdateEnableWindow(-1);
    }
    return true;
}

void TCustomTextEdit::UpdateEnableWindow(int change) {
    OC50::TModalWindow* modal = m_enableWindow.IsEmpty() ? nullptr : GetParentModal();
    OC50::TWindow* target = modal ? modal->FindChild(m_enableWindow, -1) : nullptr;
    if (!target)
        return;
    // The field itself, or a window holding it, would go dead with it on an empty text.
    for (const OC50::TWindow* w = this; w; w = w->GetParent())
        if (w == target)
            return;
    // `change` is the edit not yet in the text: inserting into an empty field gives 0 + 1 and
    // shows the target, removing the last character gives 1 - 1 and hides it.
    target->ModifyFlags(OC50::TWindow::kVisible | OC50::TWindow::kEnabled, GetText().Length() + change > 0);
    OC50::TWindowManager::InvalidateInstance();
}

void TCustomTextEdit::ClearInitialText() {
    // Set first, so an AllowEdit call during SetText would not wipe again.
    m_cleared = true;
    SetText(OC50::TString());
}

void TCustomTextEdit::PlayTypingSound() {
    const OC50::TString name = OC50::TString::Format(kTypingSound, m_random.Range(1, kTypingSounds));
    const std::shared_ptr<OC50::TSound> sound = m_sounds.GetSound<OC50::TSound>(name);
    // Without a sound the observer is not told either.
    if (!sound)
        return;
    sound->Play(false, 0.0f);
    if (TypingObserver())
        TypingObserver()(name);
}

void TCustomTextEdit::FollowText(const OC50::TString& before) {
    // The text is final here, hence 0; an unchanged text leaves the target alone.
    if (GetText() != before)
        UpdateEnableWindow(0);
}

#pragma once

#include "core/windows/TText.h"

#include <memory>
#include <string>
#include <vector>

namespace OC50 {

class TClock;

// The one-line text field: typed characters, Backspace, Delete, Left, Right and pasting, a
// caret blinking while it has the focus, asterisks in password mode. The fields of one modal
// form a group in which Tab moves the focus; every change is reported to the dialog's script.
class TTextEdit : public TText {
public:
    using Group = std::vector<TTextEdit*>;

    // What AllowEdit is asked about.
    enum Action { kInsert = 0, kMove = 1, kEnter = 2, kTab = 3, kPaste = 4, kRefused = 5 };

    static TWindow* Create();
    static TClassId ClassId();

    TTextEdit();
    ~TTextEdit() override;

    const char* GetClassName() const override;
    bool IsKindOf(TClassId id) const override;
    bool IsA(TClassId id) const override;
    bool OnAttached() override;
    // "password", "length", "ignore", "utf8" and the text window's keys; "label" is the
    // initial text, never translated.
    void Init(TWindowStyle& style) override;
    void Draw() override;
    bool OnTimer() override;
    bool OnChar(TString character) override;
    bool OnKeyDown(int8_t key, int modifiers) override;

    // The edited text, the caret at its end.
    void SetText(TString text) override;
    TString GetText() override;
    // Asked before each edit; a derived field may accept Enter or Tab, or sound a refusal.
    virtual bool AllowEdit(int action, int character);

    void SetPassword(bool on);
    void Refresh();
    void JoinGroup();
    void LeaveGroup();

    int GetMaxLength() const { return mMaxLength; }
    unsigned GetCaret() const { return mCaret; }
    const std::shared_ptr<Group>& GetGroup() const { return mGroup; }
    TClock& GetClock() const { return *mClock; }

private:
    void PostChanged();
    void DeleteBeforeCaret();

    int mMaxLength = 10;
    std::shared_ptr<Group> mGroup;
    std::u32string mText;
    unsigned mCaret = 0;
    bool mUtf8 = false;
    bool mPassword = false;
    bool mCaretShown = false;
    std::u32string mIgnore;
    std::shared_ptr<TClock> mClock;
};

} // namespace OC50

/*
 * Edits one line of text held as code points in mText, with mCaret counting the code points to its
 * left. OnChar and OnKeyDown change these two, and Refresh then builds a marked-up, escaped string
 * from them, adds the caret and hands it to ShowText. The timer calls Refresh as well, which makes
 * the caret blink. Fields below the same modal share one Group of raw pointers, so a field has to
 * leave it before it goes away. JoinGroup needs a parent chain that reaches the modal and is
 * therefore tried again from several entry points until it succeeds.
 */
#include "core/windows/TTextEdit.h"

#include "core/foundation/TClock.h"
#include "core/render/TTextGraphic.h"
#include "core/shell/TPlatform.h"
#include "core/shell/TPlatformServices.h"
#include "core/shell/TWindowEvent.h"
#include "core/windows/TMessage.h"
#include "core/windows/TModalWindow.h"
#include "core/windows/TWindowManager.h"
#include "core/windows/TWindowSpider.h"
#include "core/windows/TWindowStyle.h"

#include <algorithm>

namespace OC50 {

namespace {

// Key codes reach OnKeyDown narrowed to a signed byte, so codes from 128 up are negative here: 130
// arrives as -126 and 255 as -1.
constexpr int8_t kKeyLeft = -126;
constexpr int8_t kKeyRight = -125;
constexpr int8_t kKeyPaste = -124;
constexpr int8_t kKeyDelete = -1;

// Code points of UTF-8 text, at most `limit` of them; a malformed sequence is dropped byte by
// byte, so clipboard text of any shape decodes without reading past its end.
std::u32string Decode(const TString& text, size_t limit) {
    std::u32string out;
    const auto* p = reinterpret_cast<const unsigned char*>(text.CStr());
    const size_t n = static_cast<size_t>(text.ByteLength());
    size_t i = 0;
    while (i < n && out.size() < limit) {
        const unsigned char b = p[i];
        // The lead byte tells how many bytes follow and gives the top bits. E2 82 AC starts with c
        // = 2, becomes 2 * 64 + 2 = 130, then 130 * 64 + 44 = 8364, which is U+20AC.
        int extra = 0;
        uint32_t c = 0;
        if (b < 0x80) { c = b; }
        else if ((b & 0xE0) == 0xC0) { extra = 1; c = b & 0x1F; }
        else if ((b & 0xF0) == 0xE0) { extra = 2; c = b & 0x0F; }
        else if ((b & 0xF8) == 0xF0) { extra = 3; c = b & 0x07; }
        else { ++i; continue; }
        // The last byte of the sequence is at i + extra, so a sequence cut off by the end of the
        // text fails before its missing bytes are read.
        bool ok = i + static_cast<size_t>(extra) < n;
        for (int k = 1; ok && k <= extra; ++k) {
            const unsigned char t = p[i + k];
            if ((t & 0xC0) != 0x80) ok = false;
            else c = (c << 6) | (t & 0x3F);
        }
        // The smallest code point allowed for each sequence length, indexed by extra. C0 80 would
        // decode to 0, below 0x80, and is dropped as an overlong form; surrogates and values past
        // 0x10FFFF go the same way.
        static constexpr uint32_t kMin[] = {0, 0x80, 0x800, 0x10000};
        if (!ok || c < kMin[extra] || c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF)) { ++i; continue; }
        out.push_back(c);
        i += 1 + static_cast<size_t>(extra);
    }
    return out;
}

TString Encode(const std::u32string& chars) {
    std::string bytes;
    char buffer[8];
    for (char32_t c : chars) bytes.append(buffer, static_cast<size_t>(Utf8Encode(c, buffer)));
    return TString(bytes.c_str(), static_cast<int>(bytes.size()));
}

// The edited text goes into mark-up: what mark-up reads as a tag or an escape is escaped.
void AppendShown(std::u32string& shown, const std::u32string& chars, size_t from, size_t to) {
    // The range is half open, so Refresh can pass the text before and after the caret in two calls
    // without losing or doubling a character.
    for (size_t i = from; i < to; ++i) {
        if (chars[i] == U'<' || chars[i] == U'\\') shown.push_back(U'\\');
        shown.push_back(chars[i]);
    }
}

// Finds the group of the modal's text fields that the joining field belongs to.
class TextSpider : public TWindowSpider {
public:
    explicit TextSpider(TTextEdit* joining) : mJoining(joining) {}
    bool Visit(TWindow* child) override {
        if (mFound) return false;
        if (child != mJoining && child->IsKindOf(TTextEdit::ClassId())) {
            auto* field = static_cast<TTextEdit*>(child);
            // A field that has not joined yet has no group to offer, so the search goes on with
            // its siblings.
            if (!field->GetGroup()) return true;
            mGroup = field->GetGroup();
            mFound = true;
            return false;
        }
        // ApplySpider visits direct children, so the descent happens here. Returning false after a
        // find also ends the walks of the outer levels.
        child->ApplySpider(*this, false);
        return !mFound;
    }
    std::shared_ptr<TTextEdit::Group> mGroup;

private:
    TTextEdit* mJoining;
    bool mFound = false;
};

} // namespace

TWindow* TTextEdit::Create() {
    return new TTextEdit();
}

TClassId TTextEdit::ClassId() {
    return reinterpret_cast<TClassId>(&TTextEdit::Create);
}

TTextEdit::TTextEdit() : TText(false), mClock(std::make_shared<TClock>()) {
    // Being focusable lets a click in TWindow::HandleEvent give the field the focus.
    SetConstructionFlags(kFocusable);
    mClock->Reset();
    mClock->Resume();
}

TTextEdit::~TTextEdit() {
    // The group holds raw pointers; a field that stayed in it would be a dangling target for Tab.
    LeaveGroup();
}

const char* TTextEdit::GetClassName() const {
    return "TTextEdit";
}

bool TTextEdit::IsKindOf(TClassId id) const {
    return id == ClassId() || TText::IsKindOf(id);
}

bool TTextEdit::IsA(TClassId id) const {
    return IsKindOf(id);
}

bool TTextEdit::OnAttached() {
    // AddChild sets the parent before it calls this, so the modal can be found if the chain above
    // is already complete.
    JoinGroup();
    return true;
}

void TTextEdit::Init(TWindowStyle& style) {
    JoinGroup();
    SetPassword(style.GetBool("password", false));
    const int length = style.GetInt("length", 10);
    mIgnore = Decode(style.GetString("ignore", ""), static_cast<size_t>(-1));
    mUtf8 = style.GetBool("utf8", true);

    TWindowManager* manager = TWindowManager::Instance();
    // SetScriptFlag returns the former setting, which is put back once the base class has read the
    // label.
    const bool translating = manager && manager->SetScriptFlag(false);
    TText::Init(style);
    if (manager) manager->SetScriptFlag(translating);
    // Zero refuses typed characters. A negative length must not remain, because pasting converts
    // the limit to size_t, where -1 would mean practically no limit.
    mMaxLength = std::max(length, 0);
}

void TTextEdit::Draw() {
    JoinGroup();
    // A modal pushed over the field stops its blinking, which its timer may no longer see.
    TWindowManager* manager = TWindowManager::Instance();
    if (mCaretShown && manager && manager->IsCoveredByModal(this)) Refresh();
    TText::Draw();
}

bool TTextEdit::OnTimer() {
    Refresh();
    return true;
}

void TTextEdit::SetText(TString text) {
    // Neither the length limit nor the ignored characters are applied here; callers that need them
    // filter first, as pasting does.
    mText = Decode(text, static_cast<size_t>(-1));
    mCaret = static_cast<unsigned>(mText.size());
    Refresh();
}

TString TTextEdit::GetText() {
    // In password mode this still returns the real text, since the asterisks exist only inside
    // Refresh.
    return Encode(mText);
}

bool TTextEdit::AllowEdit(int action, int character) {
    switch (action) {
    case kInsert:
        // The length counts code points, not bytes: with a limit of 10 the tenth character is
        // accepted at size 9 and an eleventh is refused.
        if (static_cast<int>(mText.size()) < mMaxLength && GetTextGraphic() &&
            GetTextGraphic()->CanDisplayChar(static_cast<uint32_t>(character), true))
            return true;
        // The refusal goes through the virtual method again, so a derived field hears of it as
        // kRefused; the answer is not used.
        AllowEdit(kRefused, character);
        return false;
    case kMove:
    case kPaste:
        return true;
    default:
        return false;
    }
}

void TTextEdit::SetPassword(bool on) {
    mPassword = on;
    Refresh();
}

void TTextEdit::Refresh() {
    // One asterisk per code point keeps the caret index valid for the masked text too.
    const std::u32string base = mPassword ? std::u32string(mText.size(), U'*') : mText;
    const size_t caret = std::min<size_t>(mCaret, base.size());
    std::u32string shown;
    TWindowManager* manager = TWindowManager::Instance();
    if (manager && manager->GetFocus() == this) {
        // Under a modal the field is not where typing goes: no caret.
        const bool visible = mClock->GetTime() % 800 > 400 && !manager->IsCoveredByModal(this);
        AppendShown(shown, base, 0, caret);
        // Inserted between the escaped halves, this stays a tag while typed text does not: a<b
        // with the caret at 1 becomes a<cursor>\<b. The caret shows for clock remainders 401 to
        // 799 of 800.
        if (visible) shown += U"<cursor>";
        AppendShown(shown, base, caret, base.size());
        if (visible != mCaretShown) {
            mCaretShown = visible;
            manager->Invalidate();
        }
        // The input method's candidates open at the field while it has the focus.
        if (const auto& place = PlatformServices().setTextInputRect) {
            const TRect r = GetGlobalRect();
            place(r.left, r.top, r.right - r.left, r.bottom - r.top);
        }
    } else {
        AppendShown(shown, base, 0, base.size());
    }
    // ShowText redraws only on a changed text, so timer calls between two blinks cost no redraw.
    ShowText(Encode(shown));
}

void TTextEdit::JoinGroup() {
    if (mGroup) return;
    TModalWindow* modal = GetParentModal();
    if (!modal) return;
    // The timer task belongs to a modal, so this has to come after the modal was found. The group
    // check at the top keeps later calls from scheduling it again.
    SetTimer(200, 1);
    TextSpider spider(this);
    modal->ApplySpider(spider, false);
    // The first field to join creates the group. Joining order is the order in which Tab moves.
    mGroup = spider.mGroup ? spider.mGroup : std::make_shared<Group>();
    mGroup->push_back(this);
}

void TTextEdit::LeaveGroup() {
    if (mGroup) {
        std::erase(*mGroup, this);
        mGroup.reset();
    }
    // Cuts the timer task off from this field, so that it can no longer call OnTimer on it.
    DetachWindowAnim();
}

void TTextEdit::PostChanged() {
    if (TWindowManager* manager = TWindowManager::Instance())
        manager->PostMessage(new TMessage(TMessage::kTextEditChanged, GetName(), 0));
}

void TTextEdit::DeleteBeforeCaret() {
    // With abc and the caret at 2 the b goes and the caret becomes 1; at 0 there is nothing to its
    // left.
    if (mCaret == 0 || mCaret > mText.size()) return;
    mText.erase(mCaret - 1, 1);
    --mCaret;
}

bool TTextEdit::OnChar(TString character) {
    // True consumes the character; false lets HandleEvent offer it to the windows behind and
    // above, which is how Escape gets past the field.
    const uint32_t c = character.CharAt(0);
    switch (c) {
    case 27:
        return false;
    case 13:
        if (!AllowEdit(kEnter, 13)) return false;
        PostChanged();
        return true;
    case 9: {
        if (AllowEdit(kTab, 9)) {
            PostChanged();
            return true;
        }
        if (!mGroup || mGroup->empty()) return false;
        const Group& group = *mGroup;
        const auto self = std::find(group.begin(), group.end(), this);
        const size_t start = self == group.end() ? 0 : static_cast<size_t>(self - group.begin());
        TTextEdit* next = this;
        for (size_t step = 1; step < group.size(); ++step) {
            // Wraps around and leaves out this field: in a group of three, position 2 tries 0,
            // then 1. If neither is enabled and visible, the focus stays here.
            TTextEdit* candidate = group[(start + step) % group.size()];
            if (candidate->IsEnabledAndVisible()) {
                next = candidate;
                break;
            }
        }
        if (TWindowManager* manager = TWindowManager::Instance()) manager->SetFocus(next);
        return false;
    }
    case 8:
        if (mCaret == 0) {
            if (!AllowEdit(kRefused, 8)) return false;
            PostChanged();
            return true;
        }
        // Asked as a move, because kInsert would refuse in a full field.
        if (!AllowEdit(kMove, 8)) return false;
        DeleteBeforeCaret();
        Refresh();
        PostChanged();
        return true;
    default:
        break;
    }
    // These leave the text as it is but count as handled, and the change message is still posted.
    if (c < 32 || std::find(mIgnore.begin(), mIgnore.end(), c) != mIgnore.end()) {
        PostChanged();
        return true;
    }
    if (c > 127 && !mPassword && !mUtf8) return false;
    if (!AllowEdit(kInsert, static_cast<int>(c))) return false;
    mText.insert(std::min<size_t>(mCaret, mText.size()), 1, c);
    ++mCaret;
    Refresh();
    PostChanged();
    return true;
}

bool TTextEdit::OnKeyDown(int8_t key, int modifiers) {
    JoinGroup();
    const unsigned end = static_cast<unsigned>(mText.size());
    if (key == kKeyLeft || key == kKeyRight) {
        // The caret may stand at 0 up to and including the text's size, which is the place after
        // the last character.
        const bool atBoundary = key == kKeyLeft ? mCaret == 0 : mCaret >= end;
        if (atBoundary) {
            AllowEdit(kRefused, key);
            return true;
        }
        if (AllowEdit(kMove, key)) {
            mCaret = key == kKeyLeft ? mCaret - 1 : mCaret + 1;
            Refresh();
            return true;
        }
    } else if (key == kKeyDelete) {
        if (mCaret < end) {
            mText.erase(mCaret, 1);
            Refresh();
        } else {
            AllowEdit(kRefused, key);
        }
        return true;
    } else if (key >= 91) {
        return false;
    } else if (((key == 'V') && (modifiers & TWindowEvent::kControl)) || key == kKeyPaste) {
        if (AllowEdit(kPaste, 0)) {
            TPlatform* platform = TPlatform::GetInstance();
            const TString clipboard = platform ? platform->GetClipboardText() : TString();
            if (clipboard.IsNotEmpty() && (mUtf8 || clipboard.IsAscii())) {
                // The limit is applied while decoding because SetText has none of its own.
                std::u32string pasted = Decode(clipboard, static_cast<size_t>(mMaxLength));
                std::erase_if(pasted, [this](char32_t c) {
                    return c < 32 || std::find(mIgnore.begin(), mIgnore.end(), c) != mIgnore.end();
                });
                // Pasting replaces the whole text instead of inserting at the caret. If filtering
                // leaves nothing, the field stays empty.
                SetText(TString());
                if (!pasted.empty()) {
                    AllowEdit(kInsert, 32);
                    SetText(Encode(pasted));
                }
                return true;
            }
        }
    }
    // A plain key counts as handled although its character comes separately through OnChar;
    // combinations with these modifiers are passed on.
    return (modifiers & (TWindowEvent::kControl | TWindowEvent::kAlt | TWindowEvent::kExtended)) == 0;
}

} // namespace OC50

/*
 * Shows a text through a TTextGraphic and lets a piece of that text act as a link that presses a
 * button of the surrounding modal window. Init reads the description, translates the label and has
 * CreateText make the graphic; until that has happened mGraphic is null and the other methods do
 * nothing or answer empty. Setters that change what is seen compare first and ask the window
 * manager for a redraw only on a real change. A link takes two steps: OnMouseDown remembers it and
 * OnMouseUp runs it.
 */
#include "core/windows/TText.h"

#include "core/foundation/log.h"
#include "core/render/TRenderer.h"
#include "core/render/TTextGraphic.h"
#include "core/shell/TPlatform.h"
#include "core/shell/TStringTable.h"
#include "core/windows/TButton.h"
#include "core/windows/TLuaTable.h"
#include "core/windows/TModalWindow.h"
#include "core/windows/TWindowManager.h"
#include "core/windows/TWindowScript.h"
#include "core/windows/TWindowStyle.h"

#include <algorithm>
#include <cmath>

namespace OC50 {

namespace {

// The font sizes mark-up allows; 0 (and anything unusable below it) is the usual 12.
int FontSize(double value) {
    // Written as a negation so that NaN also lands on 12. 0.5 gives 12, 18.7 gives 18 and 2000
    // gives 1024.
    if (!(value >= 1.0)) return 12;
    return value > 1024.0 ? 1024 : static_cast<int>(value);
}

// Only digits and dots count, so "12.50" and even "1.2.3" pass, while "-5" and "1,000" do not.
bool IsNumberLabel(const TString& label) {
    for (int i = 0; i < label.Length(); ++i) {
        const uint32_t c = label.CharAt(i);
        if (c != '.' && (c < '0' || c > '9')) return false;
    }
    return true;
}

bool LabelFlagOn() {
    TWindowManager* manager = TWindowManager::Instance();
    if (!manager) return false;
    // The flag is read by switching it on and putting the answer back, which relies on
    // SetScriptFlag answering the previous state. Both calls are needed, or asking would leave the
    // flag on.
    const bool on = manager->SetScriptFlag(true);
    manager->SetScriptFlag(on);
    return on;
}

} // namespace

TWindow* TText::Create() {
    return new TText(false);
}

TClassId TText::ClassId() {
    return reinterpret_cast<TClassId>(&TText::Create);
}

TText::TText(bool flag4) {
    if (flag4) SetConstructionFlags(0x4);
}

TText::~TText() = default;

const char* TText::GetClassName() const {
    return "TText";
}

bool TText::IsKindOf(TClassId id) const {
    return id == ClassId() || TWindow::IsKindOf(id);
}

bool TText::IsA(TClassId id) const {
    return IsKindOf(id);
}

// The order matters: with the flag off the label stays whole, even a leading '#'. With it on,
// "#Score" becomes "Score" without a lookup, numbers stay as they are, and the rest goes to the
// string table if there is one.
TString TText::TranslateLabel(const TString& label) {
    if (label.IsEmpty() || !LabelFlagOn()) return label;
    if (label.CharAt(0) == '#') return label.Substring(1);
    if (IsNumberLabel(label)) return label;
    TPlatform* platform = TPlatform::GetInstance();
    TStringTable* table = platform ? platform->GetStringTable() : nullptr;
    if (!table) return label;
    return table->GetString(label, "", "", "", "", "");
}

void TText::Init(TWindowStyle& style) {
    const TString name = style.GetString("name", "");
    TString label = style.GetString("label", "");
    TString font = "__DEFAULT";
    int size = 16;
    TColor color(0.0f, 1.0f, 0.0f, 1.0f);
    if (TLuaTable* table = style.GetTable("font")) {
        font = table->GetString(1.0, "__DEFAULT");
        // A font table without a size keeps 16, but a size that is NaN or below 1 becomes 12
        // through FontSize.
        const double number = table->GetNumber(2.0, 16.0);
        size = FontSize(std::isnan(number) ? 0.0 : std::trunc(number));
        color = table->GetColor(3.0, color);
        // The table handle belongs to the caller of GetTable, so it is deleted once its three
        // entries are read.
        delete table;
    }
    label = TranslateLabel(label);

    const int defflags = style.GetInt("defflags", 0);
    // "flags" replaces "defflags" as a whole when given; the two are not combined.
    const uint32_t flags = static_cast<uint32_t>(style.GetInt("flags", defflags));
    const int padding = style.GetInt("padding", 0);
    float rotation = static_cast<float>(style.GetFloat("rotation", 0.0));
    if (!std::isfinite(rotation)) rotation = 0.0f;
    const int originX = style.GetInt("rotationOriginX", 0);
    const int originY = style.GetInt("rotationOriginY", 0);
    const int align = style.GetInt("rotationAlign", 0);

    TWindow::Init(style);
    // Checked after the base Init, when the window's size is known. Returning here leaves no
    // graphic, so the window stays but shows nothing and ignores later text.
    if (GetWidth() == 0 || GetHeight() == 0) {
        WriteLog(TString::Format("ERROR: Attempting to create text window of size(0,0): named '%s', label '%s'",
                                 name, label));
        return;
    }
    CreateText(label, GetWidth(), GetHeight(), flags, font, size, color);
    if (mGraphic) mGraphic->SetPadding(padding);

    if (rotation != 0.0f) {
        const TWindow* parent = GetParent();
        int64_t x = originX, w = GetWidth();
        int64_t y = originY, h = GetHeight();
        // The low two bits of align steer the horizontal axis and the next two the vertical one: 9
        // is 1 + 8, the first choice across and the second down.
        PlaceAxis(x, w, parent != nullptr, parent ? parent->GetWidth() : 0, (align & 1) != 0, (align & 2) != 0);
        PlaceAxis(y, h, parent != nullptr, parent ? parent->GetHeight() : 0, (align & 4) != 0, (align & 8) != 0);
        SetRotation(rotation, static_cast<int>(-x), static_cast<int>(-y));
    }
}

bool TText::CreateText(const TString& label, int width, int height, uint32_t flags, const TString& font, int size,
                       const TColor& color) {
    // A refused size leaves the current graphic in place.
    if (width == 0 || height == 0) return false;
    mGraphic.reset(TTextGraphic::Create(label, width, height, flags, font, size, &color));
    // The image was used with the previous graphic, so it must drop that before the next Draw.
    mImage.Forget();
    SetSize(width, height);
    SetText(label);
    return true;
}

void TText::Draw() {
    TRenderer* renderer = TRenderer::PeekInstance();
    if (!mGraphic || !renderer || !renderer->IsDrawing()) return;
    const bool entered = !renderer->IsIn2d() && renderer->Begin2d();
    if (!renderer->IsIn2d()) return;
    // The image gets the first try; when it answers false the graphic draws itself.
    if (!mImage.Draw(*mGraphic, TVec2(0.0f, 0.0f), GetWidth(), GetHeight(), mScale, mAlpha, 0))
        mGraphic->Draw(TVec2(0.0f, 0.0f), GetHeight(), mScale, mAlpha, nullptr);
    if (entered) renderer->End2d();
}

void TText::SetScroll(float position, float) {
    if (!mGraphic || !std::isfinite(position)) return;
    const int bottom = mGraphic->GetBottomScrollLine(mScale);
    // The position is a fraction of the way to the bottom: with a bottom line of 40 and no offset,
    // 0.5 scrolls to 20. It is not clamped.
    const float value = static_cast<float>((static_cast<float>(bottom) + mScrollOffset) * position);
    if (value == static_cast<float>(mGraphic->GetLineCount())) return;
    mGraphic->m_scroll = value;
    TWindowManager::InvalidateInstance();
}

bool TText::OnMouseDown(const TPoint& point) {
    if (!mGraphic) return false;
    mLinkCommand = mGraphic->GetTextAtPoint(point);
    // A press on plain text answers false, so only a press on a link is claimed here.
    return mLinkCommand.IsNotEmpty();
}

bool TText::OnMouseUp(const TPoint& point) {
    if (mLinkCommand.IsEmpty()) return false;
    // Emptied first: the command may swap the dialog and delete this window.
    const TString link = mLinkCommand;
    mLinkCommand = TString();
    // The link runs only if the button is released over the same text; sliding off cancels it,
    // though the event still counts as handled.
    if (!mGraphic || mGraphic->GetTextAtPoint(point) != link) return true;
    TModalWindow* modal = GetParentModal();
    TWindow* window = modal ? modal->FindChild(link, -1) : nullptr;
    if (!window) {
        WriteLog(TString::Format("ERROR: Command window %s not found", link));
    } else if (TButton* button = CastToButton(window)) {
        // Nothing of this window may be used after the command, which can have deleted it.
        button->DoCommand();
    } else {
        WriteLog(TString::Format("ERROR: Command window %s not a derived class of TButton", link));
    }
    return true;
}

bool TText::OnMouseMove(const TPoint& point) {
    if (!mGraphic) return false;
    const bool changed = mGraphic->UpdateHover(&point);
    TWindowManager::InvalidateInstance();
    // The mouse is tracked only while UpdateHover reports true.
    TrackMouse(changed);
    return changed;
}

bool TText::OnMouseLeave() {
    if (mGraphic) {
        // A null point stands for no pointer, which ends the hover.
        mGraphic->UpdateHover(nullptr);
        TWindowManager::InvalidateInstance();
    }
    TrackMouse(false);
    return true;
}

void TText::SetText(TString text) {
    ShowText(text);
}

void TText::ShowText(const TString& text) {
    if (!mGraphic || mGraphic->GetText() == text) return;
    mGraphic->SetText(text);
    TWindowManager::InvalidateInstance();
}

TString TText::GetText() {
    return mGraphic ? mGraphic->GetText() : TString();
}

void TText::SetColor(const TColor& color) {
    if (!mGraphic || mGraphic->GetColor() == color) return;
    mGraphic->SetColor(color);
    TWindowManager::InvalidateInstance();
}

void TText::SetAlpha(float alpha) {
    // Values are held to 0..1, so 1.5 becomes 1. NaN and both infinities become 1, leaving the
    // text fully visible.
    const float held = std::isfinite(alpha) ? std::clamp(alpha, 0.0f, 1.0f) : 1.0f;
    if (held == mAlpha) return;
    mAlpha = held;
    TWindowManager::InvalidateInstance();
}

void TText::SetRotation(float degrees, int x, int y) {
    // Without a graphic the rotation is dropped, not kept for later, so this must follow
    // CreateText as it does in Init.
    if (mGraphic && std::isfinite(degrees)) mGraphic->SetRotation(degrees, x, y);
}

} // namespace OC50

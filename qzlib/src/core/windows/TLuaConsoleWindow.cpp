#include "core/windows/TLuaConsoleWindow.h"

#include "core/render/TBasicEffect.h"
#include "core/render/TRenderer.h"
#include "core/render/TTextGraphic.h"
#include "core/render/TTextMarkupState.h"
#include "core/render/TVertexSet.h"

#include <algorithm>
#include <cstring>
#include <string>

namespace OC50 {

TLuaConsoleWindow::TLuaConsoleWindow(int width, int height)
    : mText("Lua Console"), mWidth(width), mHeight(height) {
    const TColor white(1, 1, 1, 1);
    mGraphic.reset(TTextGraphic::Create(mText, width, std::max(height - kInputLineHeight, 0), 0, TString(), kFontSize,
                                        &white));
}

TLuaConsoleWindow::~TLuaConsoleWindow() = default;

void TLuaConsoleWindow::SetText(const TString& text) {
    mTextChanged = true;
    const int excess = text.ByteLength() - kMaxTextBytes;
    if (excess <= 0) {
        mText = text;
        return;
    }
    // Cut at a line start so no line is shown in part; within one long line, at a character.
    const char* bytes = text.CStr();
    const char* cut = std::strchr(bytes + excess, '\n');
    if (!cut) {
        cut = bytes + excess;
        while ((static_cast<unsigned char>(*cut) & 0xC0) == 0x80) ++cut;
    }
    mText = TString(cut);
}

void TLuaConsoleWindow::Draw() {
    TRenderer* renderer = TRenderer::PeekInstance();
    if (!renderer) return;
    const bool began = !renderer->IsIn2d() && renderer->Begin2d();
    if (renderer->IsIn2d()) {
        const float right = static_cast<float>(mWidth);
        const float bottom = static_cast<float>(mHeight);
        const TColor32 shade(0, 0, 0, 128);
        TColorVertex panel[4] = {{0, 0, 0, shade, 0, 0},
                                 {right, 0, 0, shade, 1, 0},
                                 {right, bottom, 0, shade, 1, 1},
                                 {0, bottom, 0, shade, 0, 1}};
        // The 2D effect is shared: whoever drew before (a particle effect) may have left its
        // texture on it.
        if (auto* effect = dynamic_cast<TBasicEffect*>(renderer->Get2dEffect().get())) effect->SetTexture(nullptr);
        renderer->DrawVertices(kTriangleFan, TVertexSet(panel, 4));
        if (mTextChanged) {
            mTextChanged = false;
            // Printed text shows as printed.
            mGraphic->SetText(EscapeMarkup(mText));
            // The last line in view.
            mGraphic->m_scroll = static_cast<float>(mGraphic->GetBottomScrollLine(1.0f));
        }
        mGraphic->Draw(TVec2(0.0f, 0.0f), mGraphic->GetHeight(), 1.0f, 1.0f, nullptr);
    }
    if (began) renderer->End2d();
}

} // namespace OC50

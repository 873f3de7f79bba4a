#include "core/windows/TLuaConsoleWindow.h"

#include "core/render/TRenderer.h"
#include "core/render/TVertexSet.h"

#include <cstring>

namespace OC50 {

TLuaConsoleWindow::TLuaConsoleWindow(int width, int height) : mText("Lua Console"), mWidth(width), mHeight(height) {}

void TLuaConsoleWindow::SetText(const TString& text) {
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
        const TRect area = GetGlobalRect();
        const float left = static_cast<float>(area.left);
        const float top = static_cast<float>(area.top);
        const float right = left + static_cast<float>(mWidth);
        const float bottom = top + static_cast<float>(mHeight);
        const TColor32 shade(0, 0, 0, 128);
        TColorVertex panel[4] = {{left, top, 0, shade, 0, 0},
                                 {right, top, 0, shade, 1, 0},
                                 {right, bottom, 0, shade, 1, 1},
                                 {left, bottom, 0, shade, 0, 1}};
        SetTexture(*renderer->GetData(), nullptr);
        renderer->DrawVertices(kTriangleFan, TVertexSet(panel, 4));
        // The console text is drawn here, at the window's origin at scale 1, by its text graphic
        // once text drawing exists.
    }
    if (began) renderer->End2d();
}

} // namespace OC50

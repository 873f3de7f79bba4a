// Mark-up text laid out with the sample fonts: the first two bytes of the input choose the box
// width and the alignment flags, the rest is the text. Every layout must end, and hit tests and
// scrolling must stay inside the lines.
#include "core/foundation/file_map.h"
#include "core/render/TTextGraphic.h"
#include "tests/support/TestPaths.h"

#include <cstddef>
#include <cstdint>
#include <fstream>
#include <iterator>
#include <string>

namespace {

std::string ReadAll(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// The staged sample fonts, registered as memory files for the whole run.
std::string gDefault, gBold;

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    gDefault = ReadAll(std::string(QZ_STAGE_ASSETS) + "/fonts/default.mvec");
    gBold = ReadAll(std::string(QZ_STAGE_ASSETS) + "/fonts/bold.mvec");
    OC50::RegisterMemoryFile("fonts/default.mvec", gDefault.data(), static_cast<unsigned>(gDefault.size()));
    OC50::RegisterMemoryFile("fonts/bold.mvec", gBold.data(), static_cast<unsigned>(gBold.size()));
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 2 || size > (1u << 16))
        return 0;
    const int width = static_cast<int>(data[0]) * 4 - 16;  // -16 to 1004 pixels
    const std::uint32_t flags = data[1] & 0x1F;
    const std::string text(reinterpret_cast<const char*>(data) + 2, size - 2);

    // Faces named by the input stay loaded; keep the registry from growing without end.
    static int layouts = 0;
    if (++layouts % 256 == 0)
        OC50::TTextGraphic::ClearFonts();

    OC50::TColor color(1, 1, 1, 1);
    OC50::TTextGraphic* graphic =
        OC50::TTextGraphic::Create(text.c_str(), width, 300, flags, "fonts/default.mvec", 20, &color);
    const OC50::TPoint point(width / 2, 10);
    graphic->UpdateHover(&point);
    graphic->m_scroll = 1.5f;
    (void)graphic->GetTextAtPoint(OC50::TPoint(5, 30));
    (void)graphic->GetBottomScrollLine(1.0f);
    graphic->SetFont("fonts/bold.mvec");
    graphic->UpdateHover(nullptr);
    delete graphic;
    return 0;
}

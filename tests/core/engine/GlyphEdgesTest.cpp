// Glyph edges on OpenGL through the engine's own path: the display set-up (which calibrates the
// glyph drawer), the window manager's frame and the text graphic's drawing. The menu labels and a
// pangram, at 12, 22 and 48 pixels and at x origins .0, .25, .5 and .75, in windows of 1024x768
// and 800x600. Each pixel row's runs on the screen must be the runs of the spans the rasteriser
// made (the same text blended into a texture's pixels, span by span), and the coverage must stay
// close to FreeType's of the same DejaVu outlines.
#include "EngineFixture.h"
#include "core/engine/TDisplay.h"
#include "core/engine/display_mode.h"
#include "core/render/TMiniVecFont.h"
#include "core/render/TQzMiniVecDraw.h"
#include "core/render/TRenderer.h"
#include "core/render/TRendererImpl.h"
#include "core/render/TSurfaceTexture.h"
#include "core/render/TTextGraphic.h"
#include "core/shell/TPlatformServices.h"
#include "core/windows/TScreen.h"
#include "core/windows/TWindow.h"
#include "core/windows/TWindowManager.h"
#include "platform/gpu/golden_image.h"

#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_OUTLINE_H

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace {

using namespace OC50;

struct EdgeText {
    const char* text;
    const char* font;  // in the asset tree
    bool bold;         // DejaVu Sans Bold, else DejaVu Sans
};

// The main menu's labels in the menu buttons' face, and a pangram in the body face.
const EdgeText kEdgeTexts[] = {
    {"Players: 1", "fonts/bold.mvec", true},     {"New player", "fonts/bold.mvec", true},
    {"Next player", "fonts/bold.mvec", true},    {"Sound on/off", "fonts/bold.mvec", true},
    {"Full screen", "fonts/bold.mvec", true},    {"Quit", "fonts/bold.mvec", true},
    {"The quick brown fox jumps over the lazy dog", "fonts/default.mvec", false},
};
constexpr int kEdgeSizes[] = {12, 22, 48};
// Quarter-pixel rows and curves drawn as three chords differ most from exact area coverage on
// small glyphs; a pixel's worth of misplaced edge on every row costs several times these.
double FreeTypeBound(int size) { return size < 16 ? 0.085 : size < 32 ? 0.065 : 0.04; }
constexpr float kEdgeFractions[] = {0.0f, 0.25f, 0.5f, 0.75f};

struct Placed {
    std::unique_ptr<TTextGraphic> graphic;
    TVec2 position;
    const EdgeText* text;
};

// Draws its text graphics at their positions in the frame's 2D block.
class TextSheet : public TWindow {
public:
    explicit TextSheet(const std::vector<Placed>* lines) : mLines(lines) {}
    void Draw() override {
        TRenderer* renderer = TRenderer::GetInstance();
        const bool began = !renderer->IsIn2d() && renderer->Begin2d();
        for (const Placed& line : *mLines)
            line.graphic->Draw(line.position, 1 << 20, 1.0f, 1.0f, nullptr);
        if (began)
            renderer->End2d();
    }

private:
    const std::vector<Placed>* mLines;
};

// One face of FreeType, scaled to the engine's font file: its outlines are the same DejaVu
// outlines the converter wrote.
class FreeTypeFace {
public:
    FreeTypeFace(FT_Library library, const std::string& path) {
        if (FT_New_Face(library, path.c_str(), 0, &mFace) != 0)
            mFace = nullptr;
    }
    ~FreeTypeFace() {
        if (mFace)
            FT_Done_Face(mFace);
    }
    FreeTypeFace(const FreeTypeFace&) = delete;
    FreeTypeFace& operator=(const FreeTypeFace&) = delete;
    FT_Face Get() const { return mFace; }

private:
    FT_Face mFace = nullptr;
};

// Coverage 0..1 per pixel, combined as text blended over text.
struct Coverage {
    int width = 0, height = 0;
    std::vector<float> value;
    Coverage(int w, int h) : width(w), height(h), value(static_cast<size_t>(w) * h, 0.0f) {}
};

struct SpanTarget {
    Coverage* coverage;
    int flipRows;  // the image row of FreeType's row y is flipRows - 1 - y
};

void AddSpans(int y, int count, const FT_Span* spans, void* user) {
    auto* target = static_cast<SpanTarget*>(user);
    Coverage& c = *target->coverage;
    const int row = target->flipRows - 1 - y;
    if (row < 0 || row >= c.height)
        return;
    for (int i = 0; i < count; ++i) {
        const float a = static_cast<float>(spans[i].coverage) / 255.0f;
        for (int x = spans[i].x; x < spans[i].x + spans[i].len; ++x) {
            if (x < 0 || x >= c.width)
                continue;
            float& v = c.value[static_cast<size_t>(row) * c.width + x];
            v = v + a - v * a;
        }
    }
}

// FreeType's coverage of a line at the glyph positions the text graphic gives its glyphs.
void FreeTypeLine(FT_Face face, const TTextGraphic& graphic, const TVec2& position, Coverage& out) {
    ASSERT_FALSE(graphic.GetLines().empty());
    const TTextLine& line = *graphic.GetLines()[0];
    ASSERT_EQ(line.runs.size(), 1u);
    const TTextRun& run = line.runs[0];
    const TMiniVecFont* font = run.font;
    // The file's units per design unit, from an advance both know.
    ASSERT_EQ(FT_Load_Char(face, 'M', FT_LOAD_NO_SCALE | FT_LOAD_NO_HINTING | FT_LOAD_NO_BITMAP), 0);
    const double fileUnits = double(font->GetAdvance(font->FindGlyph('M'))) / double(face->glyph->metrics.horiAdvance);
    // As the text graphic places a line: the origin in quarter pixels, then the pen.
    const float sx = position.x + static_cast<float>(line.anchorX) + line.xOffset;
    const float sy = position.y + static_cast<float>(line.ascent) * 0.25f;
    const double originX = std::floor(double(sx) * 4.0), originY = std::floor(double(sy) * 4.0);
    const std::string text = graphic.GetText().CStr();
    float pen = 0.0f;
    for (char c : text) {
        const int glyph = font->FindGlyph(static_cast<unsigned char>(c));
        if (glyph < 0)
            continue;
        const double quarterX = originX + std::floor(double(pen) + 0.5);
        const double pixelsPerUnit = fileUnits * double(run.scale) / 4.0;
        const double heightScale = font->GetGlyphHeightScale(glyph);
        ASSERT_EQ(FT_Load_Char(face, static_cast<unsigned char>(c), FT_LOAD_NO_SCALE | FT_LOAD_NO_HINTING | FT_LOAD_NO_BITMAP),
                  0);
        FT_Outline* outline = &face->glyph->outline;
        // Design units to 26.6 pixels with y up; the image's rows run down from flipRows.
        FT_Matrix matrix;
        matrix.xx = static_cast<FT_Fixed>(std::lround(pixelsPerUnit * 64.0 * 65536.0));
        matrix.yy = static_cast<FT_Fixed>(std::lround(pixelsPerUnit * heightScale * 64.0 * 65536.0));
        matrix.xy = matrix.yx = 0;
        FT_Outline_Transform(outline, &matrix);
        const int flipRows = out.height;
        FT_Outline_Translate(outline, static_cast<FT_Pos>(std::lround(quarterX * 16.0)),
                             static_cast<FT_Pos>(std::lround((double(flipRows) - originY / 4.0) * 64.0)));
        SpanTarget target{&out, flipRows};
        FT_Raster_Params params{};
        params.flags = FT_RASTER_FLAG_AA | FT_RASTER_FLAG_DIRECT;
        params.gray_spans = &AddSpans;
        params.user = &target;
        FT_Outline_Render(face->glyph->library, outline, &params);
        pen += font->GetAdvance(glyph) * run.scale;
    }
}

struct RowRun {
    int start, end;
    bool operator==(const RowRun& other) const { return start == other.start && end == other.end; }
};

std::vector<RowRun> LitRuns(const qztest::Image& image, uint32_t y) {
    std::vector<RowRun> runs;
    for (uint32_t x = 0; x < image.width; ++x) {
        if ((image.At(x, y) & 0xFFFFFFu) == 0)
            continue;
        if (!runs.empty() && runs.back().end == static_cast<int>(x))
            ++runs.back().end;
        else
            runs.push_back({static_cast<int>(x), static_cast<int>(x) + 1});
    }
    return runs;
}

struct EdgeFigures {
    int runs = 0;         // runs the spans made
    int runsOff = 0;      // of them, runs the screen does not show with the same ends
    int pixelsOff = 0;    // pixels differing by more than 2 from the spans' blend
    double ftDifference = 0.0;  // summed |screen - FreeType| over pixels either covers
    int ftPixels = 0;
};

class GlyphEdgesTest : public qztest::EngineFixture {
protected:
    void SetUp() override {
        // The sample fonts, in place before the platform maps the asset folder.
        namespace fs = std::filesystem;
        fs::create_directories(File("assets/fonts"));
        for (const char* name : {"bold.mvec", "default.mvec"})
            fs::copy_file(fs::path(QZ_STAGE_ASSETS) / "fonts" / name, File(std::string("assets/fonts/") + name),
                          fs::copy_options::overwrite_existing);
        EngineFixture::SetUp();
        display = std::make_unique<TDisplay>(data);
        PlatformServices().isDeviceReady = [this] {
            TRendererImpl* impl = TRendererImpl::GetInstance();
            return display && display->GetDevice() && impl && impl->IsDeviceReady();
        };
        FT_Init_FreeType(&freetype);
    }
    void TearDown() override {
        TQzMiniVecDraw::Destroy();
        TTextGraphic::ClearFonts();
        display.reset();
        TRenderer::Destroy();
        if (freetype)
            FT_Done_FreeType(freetype);
        EngineFixture::TearDown();
    }

    // One frame of every text at one size and x fraction, the lines spread over the window and
    // moved down by `shift` rows so that frames meet different rows; figures added to `figures`.
    void CompareFrame(uint32_t w, uint32_t h, int size, float fraction, int shift, EdgeFigures& figures) {
        std::vector<Placed> lines;
        const int count = static_cast<int>(std::size(kEdgeTexts));
        const float step = static_cast<float>(h - 2 * size - 24 - shift) / static_cast<float>(count);
        for (int i = 0; i < count; ++i) {
            const TColor white(1, 1, 1, 1);
            Placed placed;
            placed.graphic.reset(TTextGraphic::Create(TString(kEdgeTexts[i].text), 4000, 2 * size, TTextGraphic::kNoWrap,
                                                      TString(kEdgeTexts[i].font), size, &white));
            placed.position = TVec2(8.0f + 17.0f * static_cast<float>(i) + fraction,
                                    static_cast<float>(4 + shift) + std::floor(step * static_cast<float>(i)));
            placed.text = &kEdgeTexts[i];
            lines.push_back(std::move(placed));
        }

        // On the screen through the window manager's frame.
        TWindowManager* manager = data->GetWindowManager();
        auto* sheet = new TextSheet(&lines);
        sheet->SetSize(static_cast<int>(w), static_cast<int>(h));
        ASSERT_TRUE(manager->GetRootWindow()->AddChild(sheet, true));
        manager->Invalidate();
        manager->Draw();
        qztest::Image screen(w, h);
        ASSERT_EQ(display->GetDevice()->ReadPixels(nullptr, qzgpu::Rect{0, 0, static_cast<int32_t>(w), static_cast<int32_t>(h)}, screen.pixels.data(), w * 4),
                  qzgpu::kOk);
        manager->GetRootWindow()->RemoveChild(sheet);
        delete sheet;

        // The spans the rasteriser made, blended into a texture's pixels one by one.
        auto canvas = TSurfaceTexture::Create(w, h, true, TSurfaceTexture::kKeepPixelsKind, true, true);
        ASSERT_TRUE(canvas);
        std::vector<TColor32> black(static_cast<size_t>(w) * h, TColor32(0xFF000000u));
        ASSERT_TRUE(canvas->GetData()->UploadPixels(w, h, black.data()));
        for (const Placed& line : lines)
            line.graphic->Draw(line.position, 1 << 20, 1.0f, 1.0f, canvas);
        qztest::Image spans(w, h);
        void* bits = nullptr;
        int pitch = 0;
        ASSERT_TRUE(canvas->Lock(&bits, &pitch, 1));
        for (uint32_t y = 0; y < h; ++y)
            for (uint32_t x = 0; x < w; ++x)
                spans.At(x, y) = static_cast<const uint32_t*>(bits)[y * static_cast<uint32_t>(pitch) + x] | 0xFF000000u;
        canvas->Unlock();

        for (uint32_t y = 0; y < h; ++y) {
            const std::vector<RowRun> expected = LitRuns(spans, y), shown = LitRuns(screen, y);
            figures.runs += static_cast<int>(expected.size());
            for (const RowRun& run : expected)
                figures.runsOff += std::find(shown.begin(), shown.end(), run) == shown.end();
            for (uint32_t x = 0; x < w; ++x) {
                const uint32_t a = screen.At(x, y), b = spans.At(x, y);
                int most = 0;
                for (int shiftBits = 0; shiftBits < 24; shiftBits += 8)
                    most = std::max(most, std::abs(static_cast<int>((a >> shiftBits) & 0xFF) -
                                                   static_cast<int>((b >> shiftBits) & 0xFF)));
                figures.pixelsOff += most > 2;
            }
        }
        if (figures.runsOff > 0 && !wroteFailure) {
            wroteFailure = true;
            qztest::MatchesImage(screen, spans, "glyph_edges", 0, 0.0);
        }

        // FreeType's coverage of the same outlines at the same glyph positions.
        FreeTypeFace sans(freetype, QZ_DEJAVU_SANS_TTF), bold(freetype, QZ_DEJAVU_SANS_BOLD_TTF);
        ASSERT_TRUE(sans.Get() && bold.Get());
        Coverage reference(static_cast<int>(w), static_cast<int>(h));
        for (const Placed& line : lines)
            FreeTypeLine(line.text->bold ? bold.Get() : sans.Get(), *line.graphic, line.position, reference);
        for (uint32_t y = 0; y < h; ++y)
            for (uint32_t x = 0; x < w; ++x) {
                const float ft = reference.value[static_cast<size_t>(y) * w + x];
                const float shown = static_cast<float>((screen.At(x, y) >> 8) & 0xFF) / 255.0f;
                if (ft <= 0.0f && shown <= 0.0f)
                    continue;
                figures.ftDifference += std::fabs(double(ft) - double(shown));
                ++figures.ftPixels;
            }
    }

    void CompareWindow(uint32_t w, uint32_t h) {
        if (!SetDisplayMode(w, h, false, false, 0))
            GTEST_SKIP() << "no display here";
        // What the engine main does once the game's initialisation succeeded.
        TRenderer::GetInstance()->PushViewport(TRenderer::GetInstance()->GetViewport());
        ASSERT_TRUE(TQzMiniVecDraw::PeekInstance() && TQzMiniVecDraw::PeekInstance()->IsCalibrated());
        int frame = 0;
        for (int size : kEdgeSizes) {
            EdgeFigures figures;
            for (float fraction : kEdgeFractions)
                CompareFrame(w, h, size, fraction, 3 * frame++, figures);
            const double ft = figures.ftPixels ? figures.ftDifference / figures.ftPixels : 0.0;
            std::printf("%ux%u %2d px: %5d runs, %4d off by a pixel, %5d pixels off; FreeType mean difference %.4f "
                        "over %d pixels\n",
                        w, h, size, figures.runs, figures.runsOff, figures.pixelsOff, ft, figures.ftPixels);
            EXPECT_GT(figures.runs, 500) << size;
            EXPECT_EQ(figures.runsOff, 0) << w << "x" << h << " at " << size << " px";
            EXPECT_EQ(figures.pixelsOff, 0) << w << "x" << h << " at " << size << " px";
            EXPECT_LT(ft, FreeTypeBound(size)) << w << "x" << h << " at " << size << " px";
        }
    }

    std::unique_ptr<TDisplay> display;
    FT_Library freetype = nullptr;
    bool wroteFailure = false;
};

}  // namespace

TEST_F(GlyphEdgesTest, RunsMatchTheSpansAndFreeTypeIn1024x768) {
    CompareWindow(1024, 768);
}

TEST_F(GlyphEdgesTest, RunsMatchTheSpansAndFreeTypeIn800x600) {
    CompareWindow(800, 600);
}

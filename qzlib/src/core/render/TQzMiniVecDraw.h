#pragma once
// The software rasteriser of vector glyphs. Outlines (".mvec" command streams) are filled on the
// CPU with quarter-pixel anti-aliasing and handed to the renderer as one-pixel-high line
// segments whose alpha carries the coverage, or blended into the pixels of a locked texture.
// Outline pens and bold are round-capped strokes, italic a shear. Rasterised glyphs are kept as
// coverage spans, so a glyph drawn again with the same key is replayed.
//
// Line segments land on different pixels on different drivers, so the drawer calibrates itself:
// it draws test segments into a texture, reads them back and keeps the vertex offsets with which
// a segment lights exactly the pixels of its span.
//
// Units: outline coordinates are font units; the scales turn them into layout units (quarter
// pixels); glyph positions are quarter pixels from the origin set by BeginText.
//
// Main thread only.
#include "core/foundation/TColor.h"
#include "core/foundation/TColor32.h"
#include "core/foundation/TRect.h"
#include "core/render/TVertexSet.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <unordered_map>
#include <vector>

namespace OC50 {

class TTexture;

class TQzMiniVecDraw {
public:
    static constexpr int kBatchVertices = 256;
    static constexpr int kSmallBatchVertices = 64;
    static constexpr int kColumns = 3200;
    // Glyph cache bounds: past either the cache starts empty again, so text drawn at a scale or
    // angle that changes every frame cannot grow it without end.
    static constexpr std::size_t kMaxCachedGlyphs = 8192;
    static constexpr std::size_t kMaxCachedSpans = 1u << 20;
    // Scanline rows at most (quarter pixels, half above and half below the glyph origin).
    static constexpr int kMaxBuckets = 1 << 16;

    // Made on first use; making it runs the calibration.
    static TQzMiniVecDraw* GetInstance();
    // The drawer if it exists, without making one.
    static TQzMiniVecDraw* PeekInstance();
    static void Destroy();
    virtual ~TQzMiniVecDraw();

    // Sets the origin (pixels) and the target: none draws to the current render target through
    // the renderer, a texture is locked and drawn into until Flush or the next change of target.
    // False for an origin that is not a finite number.
    bool BeginText(float x, float y, std::shared_ptr<TTexture> target);
    // Palette slot s (0..255): 255 and 254 are the outline pens, 1 the fill, the others glyph
    // colours. The alpha is the colour's alpha times the factor, at most 1.
    void SetColor(int slot, const TColor& color, float alphaFactor);
    // Draws one glyph's commands (at most size bytes are read) at x, y quarter pixels from the
    // origin. Glyph streams stay valid and unchanged while the drawer may replay them (fonts live
    // for the run; ClearCache forgets them).
    void DrawGlyph(const std::uint8_t* data, std::size_t size, int x, int y);
    // Draws what is pending and releases a locked target.
    void Flush();
    // Layered writing into target textures: the target is taken as `layers` images of
    // layerHeight rows stacked top to bottom, and each segment's colour and coverage are written
    // as they are into the first layer still empty at each pixel, so that drawing the layers in
    // order with the screen's blending gives what the segments give on the screen. Rows past
    // layerHeight are dropped; a pixel that finds no empty layer sets the overflow flag, and so
    // does, when strict, a segment reaching past the layer's edges. 0 layers goes back to
    // blending into the target's pixels.
    void SetTargetLayers(int layerHeight, int layers, bool strict = false);
    // How many layers the segments since SetTargetLayers filled, and whether some did not fit.
    int GetLayersUsed() const { return m_layersUsed; }
    // The pixels a layer received (rows within the layer), empty when none; layers from
    // kMaxTargetLayers on are not followed.
    static constexpr int kMaxTargetLayers = 4;
    TRect GetLayerArea(int layer) const {
        return layer >= 0 && layer < kMaxTargetLayers ? m_layerAreas[static_cast<std::size_t>(layer)] : TRect(0, 0, 0, 0);
    }
    bool DidLayersOverflow() const { return m_layerOverflow; }
    void CalibrateText();
    // Forgets every cached glyph (the font registry calls it when it drops its fonts).
    void ClearCache();

    // Set by the caller before DrawGlyph.
    float m_scaleX = 1.0f;
    float m_scaleY = 1.0f;
    float m_cos = 1.0f;
    float m_sin = 0.0f;
    float m_penWidth[2] = {0.0f, 0.0f};  // pixels; 0 = no pen
    bool m_italic = false;

    // Calibration candidates: start x, end x and y offsets in quarter-pixel steps.
    static constexpr int kCalibrationCandidates = 128;
    // The candidate the calibration keeps, from the two lit test pixels' sum of each candidate
    // that lit exactly them (0 for the others); -1 when none did. Of the brightest, the one
    // farthest from every failing candidate: a match on the edge of the passing range sits on
    // the rasteriser's tie point, where float rounding of the row lets it fail elsewhere on the
    // screen. Equally far ones: the one nearest the middle of the matches.
    static int ChooseCalibrationCandidate(const std::array<std::uint32_t, kCalibrationCandidates>& lit);

    // What the calibration chose, for the log and the tests.
    float GetStartOffset() const { return m_startOffset; }
    float GetEndOffset() const { return m_endOffset; }
    float GetYOffset() const { return m_yOffset; }
    int GetBatchCapacity() const { return m_batchCapacity; }
    bool IsCalibrated() const { return m_calibrated; }
    // Counters for tests and benchmarks.
    int GetRasterisedCount() const { return m_rasterised; }
    int GetReplayedCount() const { return m_replayed; }
    std::size_t GetCachedGlyphCount() const { return m_cache.size(); }
    // A palette entry: row 0..3, entry 0..31.
    TColor32 GetPaletteEntry(int row, int entry) const { return m_palette[row & 3][entry & 31]; }
    static int PaletteRowOf(int slot);

    // The coverage spans a glyph produced, relative to the glyph's pixel (tests read them).
    struct Span {
        std::int16_t start;  // column
        std::int16_t end;    // column after the span
        std::int16_t row;
        std::uint8_t index;  // coverage entry; 0xFF ends a glyph
        std::uint8_t paletteRow;
    };
    // Spans recorded for the last glyph rasterised (empty when it was replayed).
    const std::vector<Span>& GetLastSpans() const { return m_lastSpans; }

private:
    TQzMiniVecDraw();
    TQzMiniVecDraw(const TQzMiniVecDraw&) = delete;
    TQzMiniVecDraw& operator=(const TQzMiniVecDraw&) = delete;

    struct Edge {
        float topX, topY, bottomX, bottomY;
        float step;
        std::uint8_t fill;
        std::uint8_t layer;
    };
    struct Key {
        const std::uint8_t* data;
        std::uint8_t fracX, fracY, italic;
        float scaleX, scaleY, pen0, pen1, cos, sin;
        bool operator==(const Key& other) const;
    };
    struct KeyHash {
        std::size_t operator()(const Key& key) const;
    };

    friend void DrawRectangleGlyph(TQzMiniVecDraw* drawer, float x1, float x2, float y1, float y2, int x, int y);
    void DrawGlyphCached(const std::uint8_t* data, std::size_t size, int x, int y, bool cacheable);
    bool LockTarget(std::shared_ptr<TTexture> target);
    void ReadCommands(const std::uint8_t* data, std::size_t size);
    void AddFillEdge(float x0, float y0, float x1, float y1, int fill, int layer);
    void AddStrokeEdges(int pen, float x0, float y0, float x1, float y1);
    void AddSegment(float x0, float y0, float x1, float y1, int fill, int layer);
    void Rasterise();
    void AddSpan(int row, std::int64_t x0, std::int64_t x1);
    void FlushRow(int pixelRow);
    void WriteLayered(int row, int x0, int x1, TColor32 color);
    void AddLine(float x0, float x1, float y, TColor32 color);
    void DrawPending();
    void ReplayCachedGlyph(std::size_t first);
    void SetLineOffsets(int a, int b, int c);
    void DrawCalibrationSpan(int x0, int x1, int quarterRow);
    bool RunCalibration();

    // Vertex batch.
    std::array<TScreenVertex, kBatchVertices> m_vertices{};
    int m_vertexCount = 0;
    int m_batchCapacity = kBatchVertices;

    // Palette.
    std::array<std::array<TColor32, 4>, 256> m_shades{};
    std::array<std::array<TColor32, 32>, 4> m_palette{};

    // Coverage rows: byte deltas per column (two spare columns take the closing deltas).
    std::array<std::array<std::uint8_t, kColumns + 2>, 4> m_coverage{};
    std::array<bool, 4> m_touched{};
    int m_minColumn = kColumns;
    int m_maxColumn = -1;

    // Origin and the glyph being drawn.
    int m_originX = 0, m_originY = 0;
    int m_fracX = 0, m_fracY = 0;
    int m_glyphX = 0, m_glyphY = 0;

    // Edges and scanline buckets (edge indices chained through m_bucketNext).
    std::vector<Edge> m_edges;
    std::vector<int> m_buckets;
    std::vector<int> m_bucketNext;
    int m_bucketOffset = 0;
    int m_minBucket = 0, m_maxBucket = -1, m_maxRow = 0;

    // Glyph cache.
    std::unordered_map<Key, std::size_t, KeyHash> m_cache;
    std::vector<Span> m_spans;
    bool m_recording = false;
    std::vector<Span> m_lastSpans;
    int m_rasterised = 0;
    int m_replayed = 0;

    // Target texture.
    std::shared_ptr<TTexture> m_target;
    TColor32* m_pixels = nullptr;
    int m_targetWidth = 0, m_targetHeight = 0, m_pitch = 0;  // pitch in pixels
    int m_layerHeight = 0, m_layers = 0, m_layersUsed = 0;
    std::array<TRect, kMaxTargetLayers> m_layerAreas{};
    bool m_layerOverflow = false, m_layersStrict = false;

    // Calibration.
    bool m_calibrating = false;
    bool m_calibrated = false;
    float m_startOffset = 0.25f, m_endOffset = 0.25f, m_yOffset = 0.25f;
};

// Draws a rectangle (font units x1..x2, y1..y2) as a glyph at x, y quarter pixels, with the
// drawer's current scales, pens and italic switch: the text cursor and underlines. Never cached.
void DrawRectangleGlyph(TQzMiniVecDraw* drawer, float x1, float x2, float y1, float y2, int x, int y);

}  // namespace OC50

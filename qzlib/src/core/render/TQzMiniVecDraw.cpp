/*
 * Draws vector glyphs as antialiased horizontal lines, either through the renderer or straight
 * into a locked texture. BeginText fixes the origin and target, then DrawGlyphCached replays a
 * recorded glyph or reads its commands into edges, scans those at four rows and four columns per
 * pixel, and turns the coverage into runs of one palette shade. AddLine collects the runs and
 * DrawPending sends them out, so Flush must follow the last glyph to empty the batch and unlock a
 * texture. Edge buckets and coverage counters are shared between glyphs. Calibration picks the
 * line offsets that light the intended pixels.
 */
#include "core/render/TQzMiniVecDraw.h"

#include "core/foundation/TRect.h"
#include "core/foundation/log.h"
#include "core/render/TBasicEffect.h"
#include "core/render/TRenderer.h"
#include "core/render/TTexture.h"
#include "core/shell/TPlatformServices.h"
#include "core/shell/TSettings.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>
#include <numbers>

namespace OC50 {

namespace {

TQzMiniVecDraw* gDrawer = nullptr;

constexpr int kCalibrationWidth = 800;
constexpr int kCalibrationHeight = 512;
// Has to stay four times kColumns / 2, the shift that FlushRow takes off again; otherwise glyphs
// would move sideways.
constexpr std::int64_t kColumnBias = 6400;  // column 1,600 in quarter pixels
// Bytes per command, command bytes 1 to 8.
constexpr std::uint8_t kCommandLength[9] = {0, 1, 2, 2, 5, 5, 9, 4, 1};
// Glyph fill numbers stay below the pen slots 254 and 255.
constexpr int kMaxFill = 253;
constexpr int kLastLayer = 3;

int ClampToInt(double v, double limit) {
    if (!(v == v))
        return 0;
    return static_cast<int>(std::clamp(v, -limit, limit));
}

std::uint8_t Channel(float v) {
    const float scaled = v * 255.0f;
    // Written as a negated test so that a NaN also gives 0. The cast further down truncates, so
    // 0.5 gives 127.
    if (!(scaled > 0.0f))
        return 0;
    return scaled >= 255.0f ? 255 : static_cast<std::uint8_t>(scaled);
}

float Coordinate(const std::uint8_t* at) {
    // Little-endian signed 16 bits in steps of 1/128: the bytes 80 01 are 384, which gives 3.0,
    // and the range is -256 to just under 256.
    return static_cast<float>(static_cast<std::int16_t>(at[0] | (at[1] << 8))) / 128.0f;
}

bool Finite(float v) { return std::isfinite(v); }

}  // namespace

namespace {

std::uint32_t Bits(float f) { return std::bit_cast<std::uint32_t>(f); }

}  // namespace

bool TQzMiniVecDraw::Key::operator==(const Key& other) const {
    // Floats by their bits, so that a key always finds itself.
    return data == other.data && fracX == other.fracX && fracY == other.fracY && italic == other.italic &&
           Bits(scaleX) == Bits(other.scaleX) && Bits(scaleY) == Bits(other.scaleY) && Bits(pen0) == Bits(other.pen0) &&
           Bits(pen1) == Bits(other.pen1) && Bits(cos) == Bits(other.cos) && Bits(sin) == Bits(other.sin);
}

std::size_t TQzMiniVecDraw::KeyHash::operator()(const Key& key) const {
    std::size_t h = std::hash<const void*>()(key.data);
    auto mix = [&h](std::uint32_t v) { h ^= v + 0x9e3779b97f4a7c15ull + (h << 6) + (h >> 2); };
    // Hashes only what operator== compares, and floats by the same bits, so equal keys get equal
    // hashes. A field hashed here but not compared there would break lookups.
    mix(key.fracX | (key.fracY << 8) | (key.italic << 16));
    for (float f : {key.scaleX, key.scaleY, key.pen0, key.pen1, key.cos, key.sin})
        mix(Bits(f));
    return h;
}

TQzMiniVecDraw* TQzMiniVecDraw::GetInstance() {
    if (gDrawer == nullptr) {
        // gDrawer is set before calibration runs, so a nested call would find this object instead
        // of building a second one.
        gDrawer = new TQzMiniVecDraw();
        gDrawer->CalibrateText();
    }
    return gDrawer;
}

TQzMiniVecDraw* TQzMiniVecDraw::PeekInstance() { return gDrawer; }

void TQzMiniVecDraw::Destroy() {
    delete gDrawer;
    gDrawer = nullptr;
}

TQzMiniVecDraw::TQzMiniVecDraw() {
    for (auto& v : m_vertices) {
        v.z = 0.1f;
        v.rhw = 0.5f;
    }
    m_edges.reserve(512);
    m_buckets.assign(4096, -1);
    m_bucketOffset = 2048;
}

TQzMiniVecDraw::~TQzMiniVecDraw() {
    // m_pixels is set only while a lock is held, so it tells whether there is one to release.
    // Lines still pending are dropped.
    if (m_target && m_pixels)
        m_target->Unlock();
}

int TQzMiniVecDraw::PaletteRowOf(int slot) {
    // Slots 255 and 254 are the two pens and slot 1 the first glyph fill. Every other slot shares
    // row 2, so there the latest SetColor decides the shade. The result also picks the coverage
    // row, and FlushRow draws those from 0 to 3.
    switch (slot) {
    case 255: return 0;
    case 254: return 1;
    case 1: return 3;
    default: return 2;
    }
}

void TQzMiniVecDraw::SetColor(int slot, const TColor& color, float alphaFactor) {
    slot &= 0xFF;
    // Past 255 the alpha would wrap round in its byte: a bright colour would turn transparent.
    const float product = static_cast<float>(Channel(color.a)) * alphaFactor;
    const int a = product > 0.0f ? static_cast<int>(std::min(product, 255.0f)) : 0;
    const std::uint8_t r = Channel(color.r), g = Channel(color.g), b = Channel(color.b);
    // Shares of 256 for one to four covered quarters, read by DrawCalibrationSpan. With a at 255
    // they give alphas 16, 39, 72 and 127.
    const int shade[4] = {17, 40, 73, 128};
    for (int k = 0; k < 4; ++k)
        m_shades[slot][k] = TColor32(r, g, b, static_cast<std::uint8_t>((a * shade[k]) >> 8));
    auto& row = m_palette[PaletteRowOf(slot)];
    for (int i = 0; i < 32; ++i) {
        // Entry i stands for i + 1 of the 16 cells in a pixel. With a at 255, entry 0 gives 4080
        // >> 8 = 15 and entry 15 gives 255; the entries from 16 on hold nearly full alpha, 254.
        const int alpha = i < 16 ? (a * 16 * (i + 1)) >> 8 : (a * 255) >> 8;
        row[i] = TColor32(r, g, b, static_cast<std::uint8_t>(alpha));
    }
}

bool TQzMiniVecDraw::BeginText(float x, float y, std::shared_ptr<TTexture> target) {
    if (!Finite(x) || !Finite(y))
        return false;
    if (!target) {
        if (TRenderer* renderer = TRenderer::PeekInstance()) {
            if (auto* effect = dynamic_cast<TBasicEffect*>(renderer->Get2dEffect().get()))
                effect->SetTexture(nullptr);
        }
    }
    // Floor, not truncation, so that text starting left of or above the target keeps its place.
    const double fx = std::floor(double(x) * 4.0), fy = std::floor(double(y) * 4.0);
    const double limit = 1.0e9;
    m_originX = ClampToInt(std::floor(fx / 4.0), limit);
    m_originY = ClampToInt(std::floor(fy / 4.0), limit);
    m_fracX = static_cast<int>(fx - 4.0 * std::floor(fx / 4.0)) & 3;
    m_fracY = static_cast<int>(fy - 4.0 * std::floor(fy / 4.0)) & 3;
    if (target != m_target) {
        // Pending lines belong to the old target and must go out before m_target changes. The new
        // target then stays locked across further BeginText calls until Flush or another target.
        DrawPending();
        if (m_target)
            Flush();
        m_target = std::move(target);
        if (m_target)
            LockTarget(m_target);
    }
    return true;
}

bool TQzMiniVecDraw::LockTarget(std::shared_ptr<TTexture> target) {
    m_pixels = nullptr;
    m_targetWidth = static_cast<int>(std::min<std::uint32_t>(target->GetWidth(), 1u << 16));
    m_targetHeight = static_cast<int>(std::min<std::uint32_t>(target->GetHeight(), 1u << 16));
    void* bits = nullptr;
    int pitch = 0;
    if (!target->Lock(&bits, &pitch, 0))
        return false;
    // The pitch counts pixels, not bytes, as it is compared with the width here and later
    // multiplies rows of TColor32. A shorter one would make rows overlap, so the target is refused
    // and DrawPending discards its lines.
    if (bits == nullptr || pitch < m_targetWidth) {
        target->Unlock();
        return false;
    }
    m_pixels = static_cast<TColor32*>(bits);
    m_pitch = pitch;
    return true;
}

void TQzMiniVecDraw::Flush() {
    DrawPending();
    if (!m_target)
        return;
    if (m_pixels) {
        m_target->Unlock();
        m_pixels = nullptr;
        if (PlatformServices().redrawWindows)
            PlatformServices().redrawWindows();
    }
    m_target.reset();
}

void TQzMiniVecDraw::ClearCache() {
    // Both go together: the map's values are indices into m_spans, and one without the other would
    // replay foreign spans.
    m_cache.clear();
    m_spans.clear();
    m_spans.shrink_to_fit();
}

void TQzMiniVecDraw::DrawGlyph(const std::uint8_t* data, std::size_t size, int x, int y) {
    // The cache knows a glyph by its address alone, so the bytes at data must not change while it
    // is cached.
    DrawGlyphCached(data, size, x, y, true);
}

void TQzMiniVecDraw::DrawGlyphCached(const std::uint8_t* data, std::size_t size, int x, int y, bool cacheable) {
    if (data == nullptr || size == 0)
        return;
    // A scale of 0 or a value that is not a number has no shape to draw.
    if (!Finite(m_scaleX) || !Finite(m_scaleY) || m_scaleX == 0.0f || m_scaleY == 0.0f || !Finite(m_cos) ||
        !Finite(m_sin))
        return;
    // Done before the key is built, so that a negative, NaN or infinite width shares the entry of
    // width 0 and draws no stroke.
    for (float& w : m_penWidth) {
        if (!(w > 0.0f) || !Finite(w))
            w = 0.0f;
    }
    const std::int64_t px = std::int64_t(x) + m_fracX, py = std::int64_t(y) + m_fracY;
    // x and y are quarter pixels. The shift rounds down for negative values too: px = 9 gives
    // pixel 2 with fraction 1, px = -1 gives pixel -1 with fraction 3.
    m_glyphX = static_cast<int>(px >> 2);
    m_glyphY = static_cast<int>(py >> 2);
    const Key key{cacheable ? data : nullptr,
                  static_cast<std::uint8_t>(px & 3),
                  static_cast<std::uint8_t>(py & 3),
                  static_cast<std::uint8_t>(m_italic ? 1 : 0),
                  m_scaleX,
                  m_scaleY,
                  m_penWidth[0],
                  m_penWidth[1],
                  m_cos,
                  m_sin};
    m_lastSpans.clear();
    if (cacheable) {
        const auto hit = m_cache.find(key);
        if (hit != m_cache.end()) {
            ++m_replayed;
            ReplayCachedGlyph(hit->second);
            return;
        }
        // Checked before the new entry is added, because clearing later would drop the spans being
        // recorded. At the limit the whole cache goes, not single glyphs.
        if (m_cache.size() >= kMaxCachedGlyphs || m_spans.size() >= kMaxCachedSpans)
            ClearCache();
        m_cache.emplace(key, m_spans.size());
    }
    // Rectangle glyphs are built in one buffer whose bytes change while its address does not:
    // they are never cached.
    m_recording = cacheable;
    ++m_rasterised;

    // The edge positions carry the glyph's quarter-pixel fraction.
    const int fracX = static_cast<int>(px & 3), fracY = static_cast<int>(py & 3);
    const int savedFracX = m_fracX, savedFracY = m_fracY;
    m_fracX = fracX;
    m_fracY = fracY;
    const double rows = std::min(std::floor(std::fabs(double(m_scaleY)) + 1.0), double(kMaxBuckets / 1024));
    // 1024 rows per whole step of scale: below the cap, a scale of 2.5 gives 3 steps, so 3072
    // buckets and rows -1536 to 1535.
    const int bucketCount = std::max(1, static_cast<int>(rows)) * 1024;
    // The table only grows, and needs no clearing per glyph because Rasterise puts each used
    // bucket back to -1.
    if (static_cast<int>(m_buckets.size()) < bucketCount)
        m_buckets.assign(static_cast<std::size_t>(bucketCount), -1);
    m_bucketOffset = bucketCount / 2;
    m_edges.clear();
    m_bucketNext.clear();
    m_minBucket = bucketCount;
    m_maxBucket = -1;
    m_maxRow = INT32_MIN;

    ReadCommands(data, size);
    Rasterise();
    m_fracX = savedFracX;
    m_fracY = savedFracY;
    // Index 0xFF ends the glyph's run of spans for ReplayCachedGlyph. A glyph without ink still
    // records it, or its replay would run on into the next glyph.
    if (m_recording)
        m_spans.push_back(Span{0, 0, 0, 0xFF, 0});
    m_recording = false;
}

void TQzMiniVecDraw::ReadCommands(const std::uint8_t* data, std::size_t size) {
    int layer = 2, colours = 0, base = 0, fill1 = 0, fill2 = 0;
    float cx = 0.0f, cy = 0.0f;
    // Clears palette row 2, which slot 0 shares with slots 2 to 253, so no colour is left over
    // there from the glyph before.
    SetColor(0, TColor(0, 0, 0, 0), 1.0f);
    // Fill numbers are counted from the colours defined before the latest command 1: with two of
    // them, number 1 means slot 3. Zero stays zero and means no fill.
    auto fillNumber = [&base](int n) { return n == 0 ? 0 : std::min(n + base, kMaxFill); };
    std::size_t at = 0;
    // A glyph ends at its end byte, at a byte that is no command, or at the end of the font image.
    while (at < size) {
        const std::uint8_t command = data[at];
        // at is below size here, so the subtraction cannot wrap. A command whose operands run past
        // the end stops the glyph before any of them is read.
        if (command < 1 || command > 8 || size - at < kCommandLength[command])
            break;
        const std::uint8_t* operands = data + at + 1;
        switch (command) {
        case 1:
            layer = std::min(layer + 1, kLastLayer);
            base = colours;
            fill1 = fill2 = 0;
            break;
        case 2: fill1 = fillNumber(operands[0]); break;
        case 3: fill2 = fillNumber(operands[0]); break;
        case 4:
            cx = Coordinate(operands);
            cy = Coordinate(operands + 2);
            break;
        case 5: {
            const float x = Coordinate(operands), y = Coordinate(operands + 2);
            AddSegment(cx, cy, x, y, fill1 != 0 ? fill1 : fill2, layer);
            cx = x;
            cy = y;
            break;
        }
        case 6: {
            const float p1x = Coordinate(operands), p1y = Coordinate(operands + 2);
            const float p2x = Coordinate(operands + 4), p2y = Coordinate(operands + 6);
            float lx = cx, ly = cy;
            for (int i = 1; i <= 3; ++i) {
                // Three chords stand for the quadratic curve with control point p1. From 0 through
                // control 3 to 0, t = 1/3 gives 2 - 2/3, about 1.33, and t = 1 lands on p2.
                const float t = static_cast<float>(i) / 3.0f;
                const float x = cx + 2.0f * t * (p1x - cx) + t * t * (cx - 2.0f * p1x + p2x);
                const float y = cy + 2.0f * t * (p1y - cy) + t * t * (cy - 2.0f * p1y + p2y);
                AddSegment(lx, ly, x, y, fill1 != 0 ? fill1 : fill2, layer);
                lx = x;
                ly = y;
            }
            cx = p2x;
            cy = p2y;
            break;
        }
        case 7:
            // Past slot 253 further colours are ignored, which keeps the pen slots 254 and 255 out
            // of reach; the operands are still skipped below.
            if (colours < kMaxFill) {
                ++colours;
                SetColor(colours, TColor(operands[0] / 255.0f, operands[1] / 255.0f, operands[2] / 255.0f, 1.0f), 1.0f);
            }
            break;
        case 8: return;
        }
        at += kCommandLength[command];
    }
}

void TQzMiniVecDraw::AddSegment(float x0, float y0, float x1, float y1, int fill, int layer) {
    // Strokes go in per segment as closed outlines of their own, each pen in the layer of its
    // number; Rasterise unites them by winding.
    for (int pen = 0; pen < 2; ++pen) {
        if (m_penWidth[pen] != 0.0f)
            AddStrokeEdges(pen, x0, y0, x1, y1);
    }
    AddFillEdge(x0, y0, x1, y1, fill, layer);
}

void TQzMiniVecDraw::AddStrokeEdges(int pen, float x0, float y0, float x1, float y1) {
    const float dx = x1 - x0, dy = y1 - y0;
    const float length = std::sqrt(dx * dx + dy * dy);
    if (!(length > 0.0f))
        return;
    const float w = m_penWidth[pen];
    const float ux = dx / length, uy = dy / length;
    // Divided by the scale because AddFillEdge multiplies by it again. With equal scales the pen
    // thus reaches w pixels, or 4w quarters, to each side. DrawGlyphCached has already turned away
    // a scale of 0.
    const float ax = ux * w * 4.0f / m_scaleX, ay = uy * w * 4.0f / m_scaleY;
    const float nx = ay, ny = -ax;
    // Half a circle at each end, finer for wide pens: steps of 90, 45 and 30 degrees give 6, 10
    // and 14 points, and 14 is all that points can hold.
    const int step = w <= 2.0f ? 90 : w <= 4.0f ? 45 : 30;
    float points[14][2];
    int count = 0;
    auto add = [&](float ox, float oy, int degrees) {
        const double t = degrees * std::numbers::pi / 180.0;
        const float c = static_cast<float>(std::cos(t)), s = static_cast<float>(std::sin(t));
        points[count][0] = ox + c * ax + s * nx;
        points[count][1] = oy + c * ay + s * ny;
        ++count;
    };
    for (int d = 90; d <= 270; d += step)
        add(x0, y0, d);
    for (int d = 270; d <= 450; d += step)
        add(x1, y1, d);
    for (int i = 0; i < count; ++i) {
        const int j = (i + 1) % count;
        AddFillEdge(points[i][0], points[i][1], points[j][0], points[j][1], 1, pen);
    }
}

void TQzMiniVecDraw::AddFillEdge(float x0, float y0, float x1, float y1, int fill, int layer) {
    // The slant is taken in glyph units, before scaling and turning, so it turns with the glyph: a
    // point at y = -3 moves 1 unit right.
    if (m_italic) {
        x0 -= y0 / 3.0f;
        x1 -= y1 / 3.0f;
    }
    x0 *= m_scaleX;
    x1 *= m_scaleX;
    y0 *= m_scaleY;
    y1 *= m_scaleY;
    if (m_sin != 0.0f) {
        const float rx0 = x0 * m_cos - y0 * m_sin, ry0 = x0 * m_sin + y0 * m_cos;
        const float rx1 = x1 * m_cos - y1 * m_sin, ry1 = x1 * m_sin + y1 * m_cos;
        x0 = rx0;
        y0 = ry0;
        x1 = rx1;
        y1 = ry1;
    }
    x0 += static_cast<float>(m_fracX);
    x1 += static_cast<float>(m_fracX);
    y0 += static_cast<float>(m_fracY);
    y1 += static_cast<float>(m_fracY);
    if (!Finite(x0) || !Finite(y0) || !Finite(x1) || !Finite(y1))
        return;
    const bool swapped = y0 > y1;
    if (swapped) {
        std::swap(x0, x1);
        std::swap(y0, y1);
    }
    // Scanline y crosses the edge when top < y <= bottom; an edge between two scanlines crosses
    // none, and every contour crosses each scanline an even number of times.
    const int bucketCount = m_bucketOffset * 2;
    const double lowest = -double(m_bucketOffset), highest = double(bucketCount - m_bucketOffset - 1);
    // From 2.3 to 5.0 the edge covers rows 3, 4 and 5; from 2.3 to 2.9 first is 3 and last is 2,
    // so it is dropped. What passes has y1 greater than y0, so the step below never divides by
    // zero.
    double first = std::floor(double(y0)) + 1.0, last = std::floor(double(y1));
    if (first > last || last < lowest || first > highest)
        return;
    // Rows outside the buckets are cut off: the part of the shape there is not drawn.
    first = std::max(first, lowest);
    last = std::min(last, highest);
    Edge edge;
    edge.topX = x0;
    edge.topY = y0;
    edge.bottomX = x1;
    edge.bottomY = y1;
    edge.step = (x1 - x0) / (y1 - y0);
    // Pen layers keep the edge's direction instead of a fill number, since Rasterise counts their
    // winding.
    edge.fill = static_cast<std::uint8_t>(layer < 2 ? (swapped ? 1 : 0) : fill);
    edge.layer = static_cast<std::uint8_t>(layer);
    const int firstRow = static_cast<int>(first), lastRow = static_cast<int>(last);
    const int bucket = firstRow + m_bucketOffset;
    const int index = static_cast<int>(m_edges.size());
    m_edges.push_back(edge);
    // Each bucket heads a list linked by index through m_bucketNext, which must grow in step with
    // m_edges.
    m_bucketNext.push_back(m_buckets[static_cast<std::size_t>(bucket)]);
    m_buckets[static_cast<std::size_t>(bucket)] = index;
    m_minBucket = std::min(m_minBucket, bucket);
    m_maxBucket = std::max(m_maxBucket, bucket);
    m_maxRow = std::max(m_maxRow, lastRow);
}

void TQzMiniVecDraw::Rasterise() {
    if (m_maxBucket < m_minBucket)
        return;
    struct Crossing {
        std::int64_t x;
        int edge;
    };
    std::vector<int> active;
    std::vector<Crossing> crossings;
    int slot = 0, paletteRow = 2;
    const int firstRow = m_minBucket - m_bucketOffset;
    for (int row = firstRow; row <= m_maxRow; ++row) {
        const int bucket = row + m_bucketOffset;
        if (bucket <= m_maxBucket) {
            for (int e = m_buckets[static_cast<std::size_t>(bucket)]; e >= 0; e = m_bucketNext[static_cast<std::size_t>(e)])
                active.push_back(e);
            m_buckets[static_cast<std::size_t>(bucket)] = -1;
        }
        crossings.clear();
        std::size_t kept = 0;
        for (int e : active) {
            const Edge& edge = m_edges[static_cast<std::size_t>(e)];
            // Row floor(bottomY) is the last one an edge crosses. Ended edges drop out here by
            // compacting active in place.
            if (std::floor(double(edge.bottomY)) < row)
                continue;
            active[kept++] = e;
            // Taken from the edge's real top each time, so rows cut off above do not shift it and
            // no rounding error builds up.
            const double x = double(edge.topX) + (double(row) - double(edge.topY)) * double(edge.step);
            const double rounded = x < 0 ? std::ceil(x - 0.5) : std::floor(x + 0.5);
            crossings.push_back({static_cast<std::int64_t>(std::clamp(rounded, -1.0e12, 1.0e12)), e});
        }
        active.resize(kept);
        std::stable_sort(crossings.begin(), crossings.end(),
                         [](const Crossing& a, const Crossing& b) { return a.x < b.x; });

        int layerFill[4] = {0, 0, 0, 0};
        int penCount[2] = {0, 0};
        std::int64_t start = 0, end = 0;
        bool begun = false;
        for (const Crossing& crossing : crossings) {
            // The style in force to the left of this crossing: the highest layer wins, so glyph
            // layers cover both pens and pen 1 covers pen 0.
            int style = 0;
            for (int layer = 3; layer >= 0 && style == 0; --layer)
                style = layerFill[layer];
            if (!begun) {
                start = end = crossing.x;
                begun = true;
            }
            if (style == 0) {
                // The cell at the closing crossing is not part of the run: crossings at 4 and 9
                // cover cells 4 to 8.
                if (start != end)
                    AddSpan(paletteRow, start, end - 1);
                start = end = crossing.x;
            } else {
                if (style != slot) {
                    if (start != end)
                        AddSpan(paletteRow, start, end - 1);
                    start = end;
                    slot = style;
                    paletteRow = PaletteRowOf(style);
                }
                end = crossing.x;
            }
            const Edge& edge = m_edges[static_cast<std::size_t>(crossing.edge)];
            if (edge.layer < 2) {
                // Non-zero winding, so overlapping strokes of neighbouring segments join instead
                // of cancelling each other.
                penCount[edge.layer] += edge.fill ? 1 : -1;
                layerFill[edge.layer] = penCount[edge.layer] != 0 ? (edge.layer == 0 ? 255 : 254) : 0;
            } else {
                // An edge of the fill in force ends it; an edge of another fill replaces it.
                layerFill[edge.layer] = layerFill[edge.layer] == edge.fill ? 0 : edge.fill;
            }
        }
        if (start != end)
            AddSpan(paletteRow, start, end - 1);
        // Four rows make one pixel row, and the last row flushes a partial one. The mask and shift
        // also hold above the origin: rows -4 to -1 are pixel row -1.
        if ((row & 3) == 3 || row == m_maxRow)
            FlushRow(row >> 2);
    }
}

void TQzMiniVecDraw::AddSpan(int row, std::int64_t x0, std::int64_t x1) {
    // Quarter-pixel cells x0..x1 in column space; what lies outside the columns is cut off.
    const std::int64_t limit = std::int64_t(kColumns) * 4;
    const std::int64_t q0 = std::clamp<std::int64_t>(x0 + kColumnBias, 0, limit);
    const std::int64_t q1 = std::clamp<std::int64_t>(x1 + 1 + kColumnBias, 0, limit);
    if (q1 <= q0)
        return;
    // Only changes of coverage are stored, and FlushRow sums them up. Cells 2 to 9 put +2, +2, -2,
    // -2 in columns 1600 to 1603, which sums to 2, 4, 2, 0 covered cells. Subtraction may wrap in
    // the byte, as the sum wraps back.
    const int c0 = static_cast<int>(q0 >> 2), f0 = static_cast<int>(q0 & 3);
    const int c1 = static_cast<int>(q1 >> 2), f1 = static_cast<int>(q1 & 3);
    auto& counters = m_coverage[static_cast<std::size_t>(row)];
    counters[static_cast<std::size_t>(c0)] += static_cast<std::uint8_t>(4 - f0);
    counters[static_cast<std::size_t>(c0 + 1)] += static_cast<std::uint8_t>(f0);
    counters[static_cast<std::size_t>(c1)] -= static_cast<std::uint8_t>(4 - f1);
    // A span cut at the right border has c1 equal to kColumns, so each row needs kColumns + 2
    // counters.
    counters[static_cast<std::size_t>(c1 + 1)] -= static_cast<std::uint8_t>(f1);
    m_minColumn = std::min(m_minColumn, c0);
    m_maxColumn = std::max(m_maxColumn, c1);
    m_touched[static_cast<std::size_t>(row)] = true;
}

void TQzMiniVecDraw::FlushRow(int pixelRow) {
    if (m_maxColumn < m_minColumn)
        return;
    const float baseX = static_cast<float>(m_glyphX + m_originX - kColumns / 2);
    const float y = static_cast<float>(m_originY + m_glyphY + pixelRow) + m_yOffset;
    for (int row = 0; row < 4; ++row) {
        if (!m_touched[static_cast<std::size_t>(row)])
            continue;
        m_touched[static_cast<std::size_t>(row)] = false;
        auto& counters = m_coverage[static_cast<std::size_t>(row)];
        // Starting at 0xFF makes the sum coverage minus one: 0xFF means no cell, 0 one cell and 15
        // all sixteen, which is the palette index.
        std::uint8_t sum = 0xFF;
        std::uint8_t runIndex = 0xFF;
        int runStart = m_minColumn;
        // One column past the last change the sum is back at 0xFF, so the final run is closed
        // inside the loop.
        for (int c = m_minColumn; c <= m_maxColumn + 1; ++c) {
            sum = static_cast<std::uint8_t>(sum + counters[static_cast<std::size_t>(c)]);
            counters[static_cast<std::size_t>(c)] = 0;
            if (sum == runIndex)
                continue;
            if (runIndex != 0xFF) {
                AddLine(baseX + static_cast<float>(runStart) + m_startOffset, baseX + static_cast<float>(c) + m_endOffset,
                        y, m_palette[static_cast<std::size_t>(row)][std::min<int>(runIndex, 31)]);
                // Stored relative to the glyph's origin and without the line offsets, so a replay
                // can add a new position and the current offsets.
                const Span span{static_cast<std::int16_t>(runStart - kColumns / 2),
                                static_cast<std::int16_t>(c - kColumns / 2), static_cast<std::int16_t>(pixelRow),
                                runIndex, static_cast<std::uint8_t>(row)};
                if (m_recording)
                    m_spans.push_back(span);
                m_lastSpans.push_back(span);
            }
            runIndex = sum;
            runStart = c;
        }
    }
    m_minColumn = kColumns;
    m_maxColumn = -1;
}

void TQzMiniVecDraw::ReplayCachedGlyph(std::size_t first) {
    const float baseX = static_cast<float>(m_glyphX + m_originX);
    const float baseY = static_cast<float>(m_originY + m_glyphY) + m_yOffset;
    for (std::size_t i = first; i < m_spans.size() && m_spans[i].index != 0xFF; ++i) {
        const Span& span = m_spans[i];
        // The colour is looked up at replay, which is why the key holds none.
        AddLine(baseX + span.start + m_startOffset, baseX + span.end + m_endOffset, baseY + span.row,
                m_palette[span.paletteRow & 3][std::min<int>(span.index, 31)]);
    }
}

void TQzMiniVecDraw::AddLine(float x0, float x1, float y, TColor32 color) {
    // A transparent segment changes nothing on the screen or in a texture.
    if (color.GetAlpha() == 0)
        return;
    if (m_vertexCount + 2 > m_batchCapacity)
        DrawPending();
    TScreenVertex& a = m_vertices[static_cast<std::size_t>(m_vertexCount)];
    TScreenVertex& b = m_vertices[static_cast<std::size_t>(m_vertexCount + 1)];
    a.x = x0;
    b.x = x1;
    a.y = b.y = y;
    a.color = b.color = color;
    m_vertexCount += 2;
}

void TQzMiniVecDraw::DrawPending() {
    if (m_vertexCount == 0)
        return;
    const int count = m_vertexCount;
    m_vertexCount = 0;
    if (m_target) {
        if (!m_pixels)
            return;
        for (int i = 0; i + 1 < count; i += 2) {
            const TScreenVertex& a = m_vertices[static_cast<std::size_t>(i)];
            const TScreenVertex& b = m_vertices[static_cast<std::size_t>(i + 1)];
            // Takes off the offsets that were added before AddLine, to get whole pixels back. The
            // offsets must therefore not change while lines for a texture are pending.
            const double row = std::floor(double(a.y) - m_yOffset);
            const double start = std::floor(double(a.x) - m_startOffset), end = std::floor(double(b.x) - m_endOffset);
            // Strict layers report a visible line that reaches outside the layer area, even though
            // the clipping below would cut it off.
            if (m_layersStrict && a.color.GetAlpha() != 0 && start < end &&
                (row < 0 || row >= m_layerHeight || start < 0 || end > m_targetWidth))
                m_layerOverflow = true;
            if (row < 0 || row >= m_targetHeight)
                continue;
            const int x0 = static_cast<int>(std::clamp(start, 0.0, double(m_targetWidth)));
            const int x1 = static_cast<int>(std::clamp(end, 0.0, double(m_targetWidth)));
            const std::uint32_t alpha = a.color.GetAlpha();
            if (m_layers > 0) {
                WriteLayered(static_cast<int>(row), x0, x1, a.color);
                continue;
            }
            TColor32* line = m_pixels + static_cast<std::ptrdiff_t>(row) * m_pitch;
            for (int x = x0; x < x1; ++x) {
                const std::uint32_t old = line[x].argb;
                std::uint32_t out = old & 0xFF000000u;
                for (int shift = 0; shift < 24; shift += 8) {
                    const std::uint32_t o = (old >> shift) & 0xFF, n = (a.color.argb >> shift) & 0xFF;
                    // Blends each colour byte and keeps the alpha of the target. Old 100 and new
                    // 200 at alpha 51 give (20400 + 10200) / 255 = 120.
                    out |= ((o * (255 - alpha) + n * alpha) / 255) << shift;
                }
                line[x].argb = out;
            }
        }
        return;
    }
    if (TRenderer* renderer = TRenderer::PeekInstance()) {
        if (auto* effect = dynamic_cast<TBasicEffect*>(renderer->Get2dEffect().get()))
            effect->SetTexture(nullptr);
        renderer->DrawVertices(kLineList, TVertexSet(m_vertices.data(), count));
    }
}

void TQzMiniVecDraw::SetTargetLayers(int layerHeight, int layers, bool strict) {
    // Lines already collected still go out under the old layer settings.
    DrawPending();
    const bool on = layerHeight > 0 && layers > 0;
    m_layersStrict = on && strict;
    m_layerHeight = on ? layerHeight : 0;
    m_layers = on ? layers : 0;
    m_layersUsed = 0;
    m_layerAreas.fill(TRect(0, 0, 0, 0));
    m_layerOverflow = false;
}

// A segment of no coverage changes nothing on the screen, so it takes no layer either.
void TQzMiniVecDraw::WriteLayered(int row, int x0, int x1, TColor32 color) {
    if (color.GetAlpha() == 0 || row >= m_layerHeight)
        return;
    // The layers lie below one another in the target, so all of them have to fit in its height;
    // the product is taken in 64 bits so that it cannot overflow.
    if (static_cast<std::int64_t>(m_layerHeight) * m_layers > m_targetHeight) {
        m_layerOverflow = true;
        return;
    }
    for (int x = x0; x < x1; ++x) {
        int layer = 0;
        TColor32* pixel = m_pixels + static_cast<std::ptrdiff_t>(row) * m_pitch + x;
        // A pixel goes into the first layer still transparent there, so the target must start with
        // alpha 0. With a layer height of 64, the third write at row 10 lands in row 138.
        while (layer < m_layers && pixel->GetAlpha() != 0) {
            ++layer;
            pixel += static_cast<std::ptrdiff_t>(m_layerHeight) * m_pitch;
        }
        if (layer == m_layers) {
            m_layerOverflow = true;
            continue;
        }
        *pixel = color;
        m_layersUsed = std::max(m_layersUsed, layer + 1);
        if (layer < kMaxTargetLayers) {
            TRect& area = m_layerAreas[static_cast<std::size_t>(layer)];
            if (area.left >= area.right)
                area = TRect(x, row, x + 1, row + 1);
            else
                area.Union(TRect(x, row, x + 1, row + 1));
        }
    }
}

void TQzMiniVecDraw::SetLineOffsets(int a, int b, int c) {
    // The arguments are quarter pixels, with start and end lowered by one pixel: 1, 1, 1 gives
    // -0.75, -0.75 and 0.25.
    m_startOffset = static_cast<float>(a) / 4.0f - 1.0f;
    m_endOffset = static_cast<float>(b) / 4.0f - 1.0f;
    m_yOffset = static_cast<float>(c) / 4.0f;
}

void TQzMiniVecDraw::DrawCalibrationSpan(int x0, int x1, int quarterRow) {
    if (!m_calibrating || x1 < x0)
        return;
    const float y = static_cast<float>(m_originY + (quarterRow >> 2)) + m_yOffset;
    auto segment = [&](int pixel, int pixels, int quarters) {
        const float left = static_cast<float>(m_originX + pixel);
        AddLine(left + m_startOffset, left + static_cast<float>(pixels) + m_endOffset, y,
                m_shades[0][static_cast<std::size_t>(std::clamp(quarters, 1, 4) - 1)]);
    };
    // Both ends are included. Cells 2 to 9 give pixel 0 two quarters, pixel 2 two quarters and
    // pixel 1 in between all four.
    const int p0 = x0 >> 2, p1 = x1 >> 2;
    if (p0 == p1) {
        segment(p0, 1, x1 - x0 + 1);
        return;
    }
    int middle = p0;
    if ((x0 & 3) != 0) {
        segment(p0, 1, 4 - (x0 & 3));
        ++middle;
    }
    int middleEnd = p1;
    if ((x1 & 3) != 3)
        segment(p1, 1, (x1 & 3) + 1);
    else
        ++middleEnd;
    if (middleEnd > middle)
        segment(middle, middleEnd - middle, 4);
}

int TQzMiniVecDraw::ChooseCalibrationCandidate(const std::array<std::uint32_t, kCalibrationCandidates>& lit) {
    const std::uint32_t brightest = *std::max_element(lit.begin(), lit.end());
    if (brightest == 0)
        return -1;
    // A candidate's offsets in quarter pixels (start, end, y), and squared distances between them.
    struct Point {
        double start, end, y;
    };
    // The candidate number packs the offsets: bits 0 to 2 the end, 3 and 4 the start, the rest y.
    // So 45 is start 1, end 5, y 1, and RunCalibration unpacks it the same way.
    auto point = [](int k) { return Point{double((k >> 3) & 3), double(k & 7), double(k >> 5)}; };
    auto distance = [](const Point& a, const Point& b) {
        return (a.start - b.start) * (a.start - b.start) + (a.end - b.end) * (a.end - b.end) + (a.y - b.y) * (a.y - b.y);
    };
    // The middle of the brightest matches breaks ties between equally safe ones.
    Point centre{0, 0, 0};
    int matches = 0;
    for (int k = 0; k < kCalibrationCandidates; ++k) {
        if (lit[static_cast<std::size_t>(k)] != brightest)
            continue;
        const Point p = point(k);
        centre = {centre.start + p.start, centre.end + p.end, centre.y + p.y};
        ++matches;
    }
    centre = {centre.start / matches, centre.end / matches, centre.y / matches};

    int best = -1;
    double bestMargin = -1.0, bestFromCentre = 0.0;
    for (int k = 0; k < kCalibrationCandidates; ++k) {
        if (lit[static_cast<std::size_t>(k)] != brightest)
            continue;
        const Point p = point(k);
        // To the nearest candidate that lit a wrong pixel or none (the grid's own edges do not count).
        double margin = 1.0e9;
        for (int j = 0; j < kCalibrationCandidates; ++j) {
            // Dimmer matches are neither chosen nor counted as failures. With no failure at all,
            // every margin stays 1e9 and the distance to the centre decides.
            if (lit[static_cast<std::size_t>(j)] == 0)
                margin = std::min(margin, distance(p, point(j)));
        }
        const double fromCentre = distance(p, centre);
        if (margin > bestMargin || (margin == bestMargin && fromCentre < bestFromCentre)) {
            best = k;
            bestMargin = margin;
            bestFromCentre = fromCentre;
        }
    }
    return best;
}

void TQzMiniVecDraw::CalibrateText() {
    // Ends after two passes at most: a repeat is asked for only while the batch is not yet small,
    // and asking makes it small.
    while (RunCalibration()) {
    }
    m_calibrating = false;
}

// One pass; true when it is to be run again with the small batch.
bool TQzMiniVecDraw::RunCalibration() {
    m_calibrating = true;
    m_calibrated = false;
    TRenderer* renderer = TRenderer::PeekInstance();
    if (renderer && renderer->IsDrawing()) {
        // Made by the first text of a frame: no render-target block can open inside it, and a
        // texture made now would disturb the frame's target. The next device reset measures.
        m_calibrating = false;
        SetLineOffsets(1, 1, 1);
        return false;
    }
    std::shared_ptr<TTexture> texture =
        renderer ? TTexture::Create(kCalibrationWidth, kCalibrationHeight, true, 1) : nullptr;
    if (!texture || !renderer) {
        m_calibrating = false;
        m_startOffset = m_endOffset = m_yOffset = 0.25f;
        return false;
    }
    const bool debug = GetSettingBool(TString("debugtextcalibration"));
    int blank = 0;
    std::array<std::uint32_t, kCalibrationCandidates> lit{};
    if (renderer->BeginRenderTarget(texture)) {
        renderer->FillRect(TRect(0, 0, kCalibrationWidth, 4), TColor(0, 0, 0, 1));
        const bool in2d = renderer->Begin2d();
        SetColor(0, TColor(1, 1, 1, 1), 1.0f);
        BeginText(0.0f, 0.0f, nullptr);
        for (int k = 0; k < kCalibrationCandidates; ++k) {
            SetLineOffsets((k >> 3) & 3, k & 7, k >> 5);
            // Candidate k owns four columns from 4k. Fitting offsets light just pixel 4k + 1 in
            // row 1 and pixel 4k + 2 in row 2.
            DrawCalibrationSpan(4 + 16 * k, 7 + 16 * k, 4);
            DrawCalibrationSpan(8 + 16 * k, 11 + 16 * k, 8);
        }
        // The test lines have to go out while the texture is still the render target.
        Flush();
        if (in2d)
            renderer->End2d();
        renderer->EndRenderTarget();
        if (debug)
            WriteLog(TString("TEXT CALIBRATION pass 1"));

        void* bits = nullptr;
        int pitch = 0;
        if (texture->Lock(&bits, &pitch, 1)) {
            const auto* pixels = static_cast<const std::uint32_t*>(bits);
            const bool readable = pixels != nullptr && pitch >= kCalibrationWidth &&
                                  texture->GetHeight() >= 4;
            for (int k = 0; readable && k < kCalibrationCandidates; ++k) {
                const int p = 1 + 4 * k;
                auto at = [&](int x, int y) { return pixels[y * pitch + x] & 0x00FFFFFFu; };
                const std::uint32_t v[8] = {at(p - 1, 1), at(p, 1),     at(p + 1, 1), at(p, 0),
                                            at(p, 2),     at(p + 1, 2), at(p + 2, 2), at(p + 1, 3)};
                SetLineOffsets((k >> 3) & 3, k & 7, k >> 5);
                if (debug) {
                    WriteLog(TString::FormatPrintf(
                        "TEXT CALIBRATION PIXELS x1: %f x2: %f y: %f: %08x %08x %08x %08x %08x %08x %08x %08x",
                        double(m_startOffset), double(m_endOffset), double(m_yOffset), v[0], v[1], v[2], v[3], v[4],
                        v[5], v[6], v[7]));
                }
                if (std::all_of(std::begin(v), std::end(v), [](std::uint32_t value) { return value == 0; })) {
                    ++blank;
                    continue;
                }
                // The two intended pixels must be lit and their sampled neighbours black; a line
                // that is too long, too short or a row off fails here and stays 0 in lit.
                const bool others = v[0] == 0 && v[2] == 0 && v[3] == 0 && v[4] == 0 && v[6] == 0 && v[7] == 0;
                if (v[1] != 0 && v[5] != 0 && others) {
                    if (debug) {
                        WriteLog(TString::FormatPrintf("TEXT CALIBRATION SUCCESS: %f %f %f", double(m_startOffset),
                                                       double(m_endOffset), double(m_yOffset)));
                    }
                    lit[static_cast<std::size_t>(k)] = v[1] + v[5];
                }
            }
            texture->Unlock();
        }
    }
    const int best = ChooseCalibrationCandidate(lit);
    bool again = false;
    if (best >= 0) {
        SetLineOffsets((best >> 3) & 3, best & 7, best >> 5);
        m_calibrated = true;
    } else {
        SetLineOffsets(1, 1, 1);
        // More than 75 candidates without a lit pixel lead to one more pass with the small batch,
        // which stays in force afterwards.
        if (blank > 75 && m_batchCapacity != kSmallBatchVertices) {
            m_calibrating = false;
            m_batchCapacity = kSmallBatchVertices;
            again = true;
        }
    }
    // The test segments never reach the screen; the screen starts cleared. Inside a frame (a
    // drawer first made by text) that would wipe what the frame drew so far.
    TRendererData* data = renderer->GetData();
    if (!again && !renderer->IsDrawing() && data->width > 0 && data->height > 0)
        renderer->FillRect(TRect(0, 0, data->width, data->height), TColor(0, 0, 0, 0));
    return again;
}

void DrawRectangleGlyph(TQzMiniVecDraw* drawer, float x1, float x2, float y1, float y2, int x, int y) {
    if (drawer == nullptr)
        return;
    // Exactly full: 2 bytes for the fill, 5 for the start point, 20 for four lines and 1 for the
    // end.
    std::uint8_t commands[28];
    std::size_t at = 0;
    auto put = [&](float v) {
        // The inverse of Coordinate: 1.5 becomes 192, stored as C0 00. Values beyond 16 bits are
        // clamped, and a NaN becomes 0 without being cast.
        const double fixed = std::clamp(std::round(double(v) * 128.0), -32768.0, 32767.0);
        const int value = (v == v) ? static_cast<int>(fixed) : 0;
        commands[at++] = static_cast<std::uint8_t>(value & 0xFF);
        commands[at++] = static_cast<std::uint8_t>((value >> 8) & 0xFF);
    };
    // Fill number 1 with no colour command, so the rectangle takes whatever SetColor last gave
    // slot 1.
    commands[at++] = 2;
    commands[at++] = 1;
    commands[at++] = 4;
    put(x1);
    put(y1);
    // The last line returns to the start point, because the scan needs a closed outline to meet an
    // even number of edges in each row.
    for (auto [px, py] : {std::pair{x2, y1}, {x2, y2}, {x1, y2}, {x1, y1}}) {
        commands[at++] = 5;
        put(px);
        put(py);
    }
    commands[at++] = 8;
    drawer->DrawGlyphCached(commands, at, x, y, false);
}

}  // namespace OC50

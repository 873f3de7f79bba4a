#include "platform/gpu/gpu_frame_record.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <string_view>
#include <type_traits>

namespace qzgpu {

namespace {

// Pixels added around a primitive's box: filtering and the half-pixel rules reach that far.
constexpr int32_t kMargin = 2;
constexpr int32_t kLineMargin = 3;
// The changed area is gathered on a grid of tiles and handed out as at most this many rectangles.
constexpr int32_t kTile = 16;
constexpr size_t kMaxRects = 32;
// Past this share of the target the whole frame is drawn: cutting would save little.
constexpr double kWholeShare = 0.5;

template <class T>
bool SameBytes(const T& a, const T& b) {
    return std::memcmp(&a, &b, sizeof(T)) == 0;
}

float ReadPositionFloat(const uint8_t* p) {
    float f;
    std::memcpy(&f, p, sizeof f);
    return f;
}

Rect Intersect(const Rect& a, const Rect& b) {
    Rect r{std::max(a.left, b.left), std::max(a.top, b.top), std::min(a.right, b.right), std::min(a.bottom, b.bottom)};
    if (r.right < r.left) r.right = r.left;
    if (r.bottom < r.top) r.bottom = r.top;
    return r;
}

bool IsEmpty(const Rect& r) { return r.right <= r.left || r.bottom <= r.top; }

uint64_t HashBytes(const void* p, size_t n) {
    return std::hash<std::string_view>{}(std::string_view(static_cast<const char*>(p), n));
}

uint64_t Mix(uint64_t h, uint64_t v) { return h ^ (v + 0x9e3779b97f4a7c15ull + (h << 6) + (h >> 2)); }

// The area a draw under `state` can reach at all.
Rect ClipArea(const DrawState& state, bool rhw, uint32_t tw, uint32_t th) {
    Rect clip{0, 0, static_cast<int32_t>(tw), static_cast<int32_t>(th)};
    if (!rhw) {
        const Viewport& vp = state.viewport;
        clip = Intersect(clip, Rect{static_cast<int32_t>(vp.x), static_cast<int32_t>(vp.y),
                                    static_cast<int32_t>(vp.x + vp.width), static_cast<int32_t>(vp.y + vp.height)});
    }
    if (state.renderStates[EnumIndex(RenderState::ScissorTestEnable)]) clip = Intersect(clip, state.scissor);
    return clip;
}

// Grows a box from vertex positions in target pixels; a vertex it cannot place makes it the clip.
class BoxBuilder {
public:
    BoxBuilder(const DrawCall& call, const DrawState& state, uint32_t tw, uint32_t th)
        : call_(call), state_(state), rhw_((call.format.flags & kVertexPositionRhw) != 0),
          clip_(ClipArea(state, rhw_, tw, th)) {
        if (!rhw_)
            wvp_ = state.transforms[EnumIndex(TransformKind::World)] * state.transforms[EnumIndex(TransformKind::View)] *
                   state.transforms[EnumIndex(TransformKind::Projection)];
        if (call.type == PrimitiveType::PointList) whole_ = true;
        margin_ = (call.type == PrimitiveType::LineList || call.type == PrimitiveType::LineStrip) ? kLineMargin : kMargin;
    }

    void Reset() {
        minX_ = minY_ = std::numeric_limits<float>::infinity();
        maxX_ = maxY_ = -std::numeric_limits<float>::infinity();
        whole_ = call_.type == PrimitiveType::PointList;
    }

    void Add(uint32_t vertex) {
        if (whole_ || vertex >= call_.vertexCount) return;
        const uint8_t* p = call_.vertices + static_cast<size_t>(vertex) * call_.format.stride;
        float x = ReadPositionFloat(p), y = ReadPositionFloat(p + 4);
        if (!rhw_) {
            const float z = ReadPositionFloat(p + 8);
            const auto& m = wvp_.m;
            const float cx = x * m[0][0] + y * m[1][0] + z * m[2][0] + m[3][0];
            const float cy = x * m[0][1] + y * m[1][1] + z * m[2][1] + m[3][1];
            const float cw = x * m[0][3] + y * m[1][3] + z * m[2][3] + m[3][3];
            // Behind the eye the projection folds over: such a primitive can reach anywhere.
            if (!(cw > 1e-6f)) {
                whole_ = true;
                return;
            }
            const Viewport& vp = state_.viewport;
            x = static_cast<float>(vp.x) + (cx / cw + 1.0f) * 0.5f * static_cast<float>(vp.width);
            y = static_cast<float>(vp.y) + (1.0f - cy / cw) * 0.5f * static_cast<float>(vp.height);
        }
        if (!std::isfinite(x) || !std::isfinite(y)) {
            whole_ = true;
            return;
        }
        minX_ = std::min(minX_, x);
        minY_ = std::min(minY_, y);
        maxX_ = std::max(maxX_, x);
        maxY_ = std::max(maxY_, y);
    }

    Rect Box() const {
        if (whole_) return clip_;
        if (minX_ > maxX_) return Rect{};
        auto pixel = [](float v) { return static_cast<int32_t>(std::clamp(v, -1.0e7f, 1.0e7f)); };
        const Rect box{pixel(std::floor(minX_)) - margin_, pixel(std::floor(minY_)) - margin_,
                       pixel(std::ceil(maxX_)) + margin_, pixel(std::ceil(maxY_)) + margin_};
        return Intersect(box, clip_);
    }

private:
    const DrawCall& call_;
    const DrawState& state_;
    bool rhw_;
    Rect clip_;
    Matrix4 wvp_{};
    int32_t margin_ = kMargin;
    bool whole_ = false;
    float minX_ = std::numeric_limits<float>::infinity(), minY_ = std::numeric_limits<float>::infinity();
    float maxX_ = -std::numeric_limits<float>::infinity(), maxY_ = -std::numeric_limits<float>::infinity();
};

// The vertices (through the indices) of primitive `k`; returns how many.
uint32_t PrimitiveVertices(const DrawCall& call, uint32_t k, uint32_t out[3]) {
    uint32_t n = 0;
    switch (call.type) {
        case PrimitiveType::PointList: out[n++] = k; break;
        case PrimitiveType::LineList: out[n++] = 2 * k, out[n++] = 2 * k + 1; break;
        case PrimitiveType::LineStrip: out[n++] = k, out[n++] = k + 1; break;
        case PrimitiveType::TriangleList: out[n++] = 3 * k, out[n++] = 3 * k + 1, out[n++] = 3 * k + 2; break;
        case PrimitiveType::TriangleStrip: out[n++] = k, out[n++] = k + 1, out[n++] = k + 2; break;
        case PrimitiveType::TriangleFan: out[n++] = 0, out[n++] = k + 1, out[n++] = k + 2; break;
    }
    if (call.indices)
        for (uint32_t i = 0; i < n; ++i) out[i] = out[i] < call.indexCount ? call.indices[out[i]] : 0;
    return n;
}

// One box round all the rectangles, or the whole target when that box is most of it.
void MergeIntoOneBox(ChangedArea& area, int32_t width, int32_t height) {
    Rect box = area.rects.front();
    for (const Rect& r : area.rects)
        box = Rect{std::min(box.left, r.left), std::min(box.top, r.top), std::max(box.right, r.right), std::max(box.bottom, r.bottom)};
    area.rects.assign(1, box);
    if (double(box.right - box.left) * (box.bottom - box.top) > kWholeShare * double(width) * height) {
        area.rects.clear();
        area.whole = true;
    }
}

// Collects changed rectangles on a grid of tiles over the target.
class TileGrid {
public:
    TileGrid(uint32_t tw, uint32_t th)
        : width_(static_cast<int32_t>(tw)), height_(static_cast<int32_t>(th)), cols_((width_ + kTile - 1) / kTile),
          rows_((height_ + kTile - 1) / kTile), marked_(static_cast<size_t>(cols_) * rows_, 0),
          wholeCount_(static_cast<size_t>(kWholeShare * double(width_) * height_ / (kTile * kTile))) {}

    void Mark(const Rect& r) {
        const Rect c = Intersect(r, Rect{0, 0, width_, height_});
        if (IsEmpty(c) || Whole()) return;
        for (int32_t y = c.top / kTile; y <= (c.bottom - 1) / kTile; ++y)
            for (int32_t x = c.left / kTile; x <= (c.right - 1) / kTile; ++x) {
                const size_t tile = static_cast<size_t>(y) * cols_ + x;
                count_ += !marked_[tile];
                marked_[tile] = 1;
            }
    }

    // The marked tiles already make the frame whole: nothing marked later can change that.
    bool Whole() const { return count_ > wholeCount_; }

    ChangedArea Area() const {
        ChangedArea out;
        if (count_ == 0) return out;
        if (Whole()) {
            out.whole = true;
            return out;
        }
        // Runs of marked tiles in each row; a run continues the rectangle above with the same span.
        struct Open {
            int32_t x0, x1, y0;
        };
        std::vector<Open> open, next;
        auto close = [&](const Open& o, int32_t y1) {
            out.rects.push_back(Rect{o.x0 * kTile, o.y0 * kTile, std::min(o.x1 * kTile, width_), std::min(y1 * kTile, height_)});
        };
        for (int32_t y = 0; y <= rows_; ++y) {
            next.clear();
            int32_t x = 0;
            while (y < rows_ && x < cols_) {
                if (!marked_[static_cast<size_t>(y) * cols_ + x]) {
                    ++x;
                    continue;
                }
                const int32_t x0 = x;
                while (x < cols_ && marked_[static_cast<size_t>(y) * cols_ + x]) ++x;
                auto same = std::find_if(open.begin(), open.end(), [&](const Open& o) { return o.x0 == x0 && o.x1 == x; });
                if (same != open.end()) {
                    next.push_back(*same);
                    open.erase(same);
                } else {
                    next.push_back(Open{x0, x, y});
                }
            }
            for (const Open& o : open) close(o, y);
            open.swap(next);
        }
        if (out.rects.size() > kMaxRects) {
            // Too many pieces.
            MergeIntoOneBox(out, width_, height_);
        }
        return out;
    }

private:
    int32_t width_, height_, cols_, rows_;
    std::vector<uint8_t> marked_;
    size_t count_ = 0;
    // More marked tiles than this cover more than the whole share of the target.
    size_t wholeCount_;
};

bool Meets(const Rect& a, const Rect& b) {
    return a.left < b.right && b.left < a.right && a.top < b.bottom && b.top < a.bottom;
}

// The smallest rectangle round both.
Rect Union(const Rect& a, const Rect& b) {
    return Rect{std::min(a.left, b.left), std::min(a.top, b.top), std::max(a.right, b.right), std::max(a.bottom, b.bottom)};
}

// What drawing one op again costs the driver besides its pixels, in pixels: its state put back, its
// vertices sent, set up and binned (a software rasteriser's share per draw, the draw call's on a GPU).
constexpr double kOpPixels = 1024;

// A table over (cols + 1) x (rows + 1) cells; after Sum each cell holds the total of the cells at or
// before it in both directions.
class SummedTable {
public:
    SummedTable(int32_t cols, int32_t rows) : w_(cols + 1), h_(rows + 1), cells_(static_cast<size_t>(w_) * h_, 0) {}
    void Add(int32_t u, int32_t v, int64_t value) { cells_[static_cast<size_t>(v) * w_ + u] += value; }
    void Sum() {
        for (int32_t v = 0; v < h_; ++v)
            for (int32_t u = 0; u < w_; ++u) {
                int64_t& c = cells_[static_cast<size_t>(v) * w_ + u];
                if (u > 0) c += cells_[static_cast<size_t>(v) * w_ + u - 1];
                if (v > 0) c += cells_[static_cast<size_t>(v - 1) * w_ + u];
                if (u > 0 && v > 0) c -= cells_[static_cast<size_t>(v - 1) * w_ + u - 1];
            }
    }
    // The total at or before (u, v); nothing before the table.
    int64_t At(int32_t u, int32_t v) const {
        if (u < 0 || v < 0) return 0;
        return cells_[static_cast<size_t>(std::min(v, h_ - 1)) * w_ + std::min(u, w_ - 1)];
    }

private:
    int32_t w_, h_;
    std::vector<int64_t> cells_;
};

// What drawing the frame's ops again inside a rectangle on the tile grid costs: each op that meets it
// costs kOpPixels and its pixels inside it (what a software rasteriser, and a GPU's fill, pays:
// pixels times the ops that cover them). Both are read off tables summed over the tiles, made once
// from the ops' bounds: the pixels each op covers in each tile, and the ops by the tiles where they
// end, so that those that miss a rectangle (wholly left, right, above or below it) are counted.
class ReplayCost {
public:
    ReplayCost(const std::vector<FrameOp>& ops, int32_t width, int32_t height)
        : cols_((width + kTile - 1) / kTile), rows_((height + kTile - 1) / kTile), pixels_(cols_, rows_),
          endLeftUp_(cols_, rows_), endLeftDown_(cols_, rows_), endRightUp_(cols_, rows_),
          endRightDown_(cols_, rows_) {
        for (const FrameOp& op : ops) {
            const Rect b = Intersect(op.bounds, Rect{0, 0, width, height});
            if (IsEmpty(b)) continue;
            ++count_;
            // Tiles [x0, x1) x [y0, y1).
            const int32_t x0 = b.left / kTile, x1 = (b.right + kTile - 1) / kTile;
            const int32_t y0 = b.top / kTile, y1 = (b.bottom + kTile - 1) / kTile;
            endLeftUp_.Add(x1, y1, 1);
            endLeftDown_.Add(x1, rows_ - y0, 1);
            endRightUp_.Add(cols_ - x0, y1, 1);
            endRightDown_.Add(cols_ - x0, rows_ - y0, 1);
            // The pixels of a tile inside the op are its width there times its height there: each
            // side a full tile's inside the op, less what its first and last tiles lack.
            const auto spans = [](int32_t lo, int32_t hi, Span out[3]) {
                const int32_t first = lo / kTile, last = (hi - 1) / kTile;
                if (first == last) {
                    out[0] = Span{first, last, hi - lo};
                    return 1;
                }
                out[0] = Span{first, last, kTile};
                out[1] = Span{first, first, first * kTile - lo};
                out[2] = Span{last, last, hi - (last + 1) * kTile};
                return 3;
            };
            Span xs[3], ys[3];
            const int nx = spans(b.left, b.right, xs), ny = spans(b.top, b.bottom, ys);
            for (int i = 0; i < nx; ++i)
                for (int j = 0; j < ny; ++j) {
                    const int64_t v = int64_t(xs[i].value) * ys[j].value;
                    if (v == 0) continue;
                    pixels_.Add(xs[i].from, ys[j].from, v);
                    pixels_.Add(xs[i].to + 1, ys[j].from, -v);
                    pixels_.Add(xs[i].from, ys[j].to + 1, -v);
                    pixels_.Add(xs[i].to + 1, ys[j].to + 1, v);
                }
        }
        pixels_.Sum();  // each tile's pixels
        pixels_.Sum();  // summed over the tiles
        endLeftUp_.Sum();
        endLeftDown_.Sum();
        endRightUp_.Sum();
        endRightDown_.Sum();
    }

    // For rectangles whose edges lie on tile edges or the target's.
    double Cost(const Rect& r) const { return kOpPixels * double(OpsMeeting(r)) + double(Pixels(r)); }

    uint32_t OpsMeeting(const Rect& r) const {
        const Tiles t = TilesOf(r);
        // An op misses the rectangle when it ends left of it, starts right of it, ends above it or
        // starts below it; it can miss two ways at once only at a corner.
        const int64_t left = endLeftUp_.At(t.x0, rows_), right = endRightUp_.At(cols_ - t.x1, rows_);
        const int64_t up = endLeftUp_.At(cols_, t.y0), down = endLeftDown_.At(cols_, rows_ - t.y1);
        const int64_t corners = endLeftUp_.At(t.x0, t.y0) + endLeftDown_.At(t.x0, rows_ - t.y1) +
                                endRightUp_.At(cols_ - t.x1, t.y0) + endRightDown_.At(cols_ - t.x1, rows_ - t.y1);
        return static_cast<uint32_t>(int64_t(count_) - left - right - up - down + corners);
    }

    int64_t Pixels(const Rect& r) const {
        const Tiles t = TilesOf(r);
        return pixels_.At(t.x1 - 1, t.y1 - 1) - pixels_.At(t.x0 - 1, t.y1 - 1) - pixels_.At(t.x1 - 1, t.y0 - 1) +
               pixels_.At(t.x0 - 1, t.y0 - 1);
    }

private:
    struct Span {
        int32_t from = 0, to = 0, value = 0;  // tiles [from, to], each `value` pixels along this side
    };
    struct Tiles {
        int32_t x0, x1, y0, y1;  // [x0, x1) x [y0, y1)
    };
    static Tiles TilesOf(const Rect& r) {
        return Tiles{r.left / kTile, (r.right + kTile - 1) / kTile, r.top / kTile, (r.bottom + kTile - 1) / kTile};
    }

    int32_t cols_, rows_;
    uint32_t count_ = 0;
    SummedTable pixels_;
    // Ops by the tile after their last column and row, and by their first column and row counted
    // from the far side: each table counts those that end (or start) before a given tile.
    SummedTable endLeftUp_, endLeftDown_, endRightUp_, endRightDown_;
};

// Each rectangle draws again every op that meets it. Separate rectangles stay separate unless one
// box round some of them (and every other it then meets) costs less to draw again than they do.
// Where the rectangles together would still draw more ops than the frame has (a burst of small
// changes over a frame of many draws), or are more than a present shows apart, the merges that
// cost least are made until they are not: a frame drawn where it changes never draws more ops
// than drawn whole. Past the whole share of the target the frame is drawn whole.
ChangedArea WeighRects(ChangedArea area, const std::vector<FrameOp>& ops, uint32_t tw, uint32_t th) {
    if (area.whole || area.rects.size() < 2) return area;
    static_assert(kMaxRects <= 64, "a merge's pieces are a bit mask");
    const ReplayCost weigh(ops, static_cast<int32_t>(tw), static_cast<int32_t>(th));
    struct Piece {
        Rect box;
        double cost;
        uint32_t ops;
    };
    std::vector<Piece> pieces;
    size_t replayed = 0;
    for (const Rect& r : area.rects) {
        pieces.push_back(Piece{r, weigh.Cost(r), weigh.OpsMeeting(r)});
        replayed += pieces.back().ops;
    }
    for (;;) {
        struct Merge {
            uint64_t pieces = 0;
            Piece merged{};
            double gain = 0;
            size_t replayed = 0;
        };
        std::optional<Merge> best;
        const size_t n = pieces.size();
        for (size_t i = 0; i < n; ++i)
            for (size_t j = i + 1; j < n; ++j) {
                // The box round both takes in every piece it meets, so the pieces stay disjoint.
                uint64_t in = (uint64_t{1} << i) | (uint64_t{1} << j);
                Rect box = Union(pieces[i].box, pieces[j].box);
                for (bool grew = true; grew;) {
                    grew = false;
                    for (size_t k = 0; k < n; ++k)
                        if (!(in >> k & 1) && Meets(box, pieces[k].box)) {
                            in |= uint64_t{1} << k;
                            box = Union(box, pieces[k].box);
                            grew = true;
                        }
                }
                double before = 0;
                size_t opsBefore = 0;
                for (size_t k = 0; k < n; ++k)
                    if (in >> k & 1) {
                        before += pieces[k].cost;
                        opsBefore += pieces[k].ops;
                    }
                const Piece merged{box, weigh.Cost(box), weigh.OpsMeeting(box)};
                const Merge m{in, merged, before - merged.cost, replayed - opsBefore + merged.ops};
                const bool worth = m.gain > 0 || n > kMaxChangedRects || (replayed > ops.size() && m.replayed < replayed);
                if (worth && (!best || m.gain > best->gain)) best = m;
            }
        if (!best) break;
        std::vector<Piece> kept;
        for (size_t k = 0; k < n; ++k)
            if (!(best->pieces >> k & 1)) kept.push_back(pieces[k]);
        kept.push_back(best->merged);
        pieces.swap(kept);
        replayed = best->replayed;
    }
    area.rects.clear();
    double covered = 0;
    for (const Piece& p : pieces) {
        area.rects.push_back(p.box);
        covered += double(p.box.right - p.box.left) * (p.box.bottom - p.box.top);
    }
    // No merge brought the replay within the frame's ops (it always can: this is a last guard).
    if (replayed > ops.size()) {
        MergeIntoOneBox(area, static_cast<int32_t>(tw), static_cast<int32_t>(th));
        return area;
    }
    if (covered > kWholeShare * double(tw) * th) {
        area.rects.clear();
        area.whole = true;
    }
    return area;
}

}  // namespace

namespace {

template <class T>
bool SameField(const T& a, const T& b) {
    static_assert(std::is_trivially_copyable_v<T>);
    return SameBytes(a, b);
}
bool SameField(const std::optional<ToonShading>& a, const std::optional<ToonShading>& b) {
    return a.has_value() == b.has_value() && (!a || SameBytes(*a, *b));
}
bool SameField(const StageTextures& a, const StageTextures& b) {
    for (size_t i = 0; i < a.size(); ++i)
        if (a[i].id != b[i].id || a[i].version != b[i].version) return false;
    return true;
}

}  // namespace

bool DrawState::SameAs(const DrawState& o) const {
    const DrawState& s = *this;
#define QZGPU_SAME_FIELD(deviceType, stateType, name, when) \
    if ((when) && !SameField(name, o.name)) return false;
    QZGPU_DRAW_STATE_FIELDS(QZGPU_SAME_FIELD)
#undef QZGPU_SAME_FIELD
    return true;
}

void FrameRecord::Start(uint32_t targetWidth, uint32_t targetHeight) {
    width_ = targetWidth;
    height_ = targetHeight;
    ops_.clear();
    states_.clear();
    vertices_.clear();
    indices_.clear();
}

void FrameRecord::UseState(DrawState&& state) { states_.push_back(std::move(state)); }

void FrameRecord::AddClear(uint32_t flags, uint32_t argb, float depth, const Rect& area) {
    FrameOp op;
    op.kind = FrameOpKind::Clear;
    op.state = states_.empty() ? 0 : static_cast<uint32_t>(states_.size() - 1);
    op.clearFlags = flags;
    op.argb = argb;
    op.depth = depth;
    op.bounds = Intersect(area, Rect{0, 0, static_cast<int32_t>(width_), static_cast<int32_t>(height_)});
    op.hash = Mix(Mix(Mix(HashBytes(&op.bounds, sizeof op.bounds), flags), argb), HashBytes(&depth, sizeof depth));
    ops_.push_back(op);
}

void FrameRecord::AddDraw(const DrawCall& call) {
    if (states_.empty()) return;
    FrameOp op;
    op.kind = FrameOpKind::Draw;
    op.state = static_cast<uint32_t>(states_.size() - 1);
    op.type = call.type;
    op.format = call.format;
    op.vertexCount = call.vertexCount;
    op.indexCount = call.indices ? call.indexCount : 0;
    op.primitiveCount = call.primitiveCount;
    const size_t bytes = static_cast<size_t>(call.format.stride) * call.vertexCount;
    op.vertexOffset = vertices_.size();
    vertices_.insert(vertices_.end(), call.vertices, call.vertices + bytes);
    op.indexOffset = indices_.size();
    if (call.indices) indices_.insert(indices_.end(), call.indices, call.indices + op.indexCount);
    uint64_t h = HashBytes(call.vertices, bytes);
    if (call.indices) h = Mix(h, HashBytes(call.indices, op.indexCount * sizeof(uint16_t)));
    op.hash = Mix(Mix(Mix(h, static_cast<uint64_t>(call.type)), call.format.flags), call.vertexCount);
    BoxBuilder box(call, states_.back(), width_, height_);
    for (uint32_t i = 0; i < call.vertexCount; ++i) box.Add(i);
    op.bounds = box.Box();
    ops_.push_back(op);
}

DrawCall FrameRecord::CallOf(const FrameOp& op) const {
    DrawCall call;
    call.type = op.type;
    call.format = op.format;
    call.vertices = vertices_.data() + op.vertexOffset;
    call.vertexCount = op.vertexCount;
    call.indices = op.indexCount ? indices_.data() + op.indexOffset : nullptr;
    call.indexCount = op.indexCount;
    call.primitiveCount = op.primitiveCount;
    return call;
}

void FrameRecord::RefreshTextureVersions() {
    for (DrawState& s : states_)
        for (StageTexture& t : s.textures)
            if (t.texture) t.version = t.texture->ContentVersion();
}

void FrameRecord::DropTextures() {
    for (DrawState& s : states_)
        for (StageTexture& t : s.textures) t.texture = nullptr;
}

Rect DrawBounds(const DrawCall& call, const DrawState& state, uint32_t targetWidth, uint32_t targetHeight) {
    BoxBuilder box(call, state, targetWidth, targetHeight);
    for (uint32_t i = 0; i < call.vertexCount; ++i) box.Add(i);
    return box.Box();
}

ChangedArea FindChangedArea(const FrameRecord& now, const FrameRecord& before) {
    ChangedArea whole;
    whole.whole = true;
    if (now.TargetWidth() != before.TargetWidth() || now.TargetHeight() != before.TargetHeight()) return whole;
    const std::vector<FrameOp>& cur = now.Ops();
    const std::vector<FrameOp>& old = before.Ops();

    // Each state of this frame remembers the last state of the other it was compared with: ops in
    // a row share their state, and are compared with ops in a row of the other frame.
    struct Alike {
        uint32_t other = std::numeric_limits<uint32_t>::max();
        bool same = false;
    };
    std::vector<Alike> alike(now.StateCount());
    auto sameState = [&](const FrameOp& a, const FrameOp& b) {
        Alike& memo = alike[a.state];
        if (memo.other != b.state) memo = Alike{b.state, now.StateOf(a).SameAs(before.StateOf(b))};
        return memo.same;
    };
    // Same primitives from the same vertices and indices, under the same state.
    auto sameShape = [&](const FrameOp& a, const FrameOp& b) {
        if (a.kind != FrameOpKind::Draw || b.kind != FrameOpKind::Draw) return false;
        if (a.type != b.type || a.format.flags != b.format.flags || a.format.stride != b.format.stride ||
            a.vertexCount != b.vertexCount || a.indexCount != b.indexCount)
            return false;
        const DrawCall ca = now.CallOf(a), cb = before.CallOf(b);
        if (a.indexCount && std::memcmp(ca.indices, cb.indices, a.indexCount * sizeof(uint16_t)) != 0) return false;
        return sameState(a, b);
    };
    auto sameOp = [&](const FrameOp& a, const FrameOp& b) {
        if (a.kind != b.kind || a.hash != b.hash) return false;
        if (a.kind == FrameOpKind::Clear)
            return a.clearFlags == b.clearFlags && a.argb == b.argb && SameBytes(a.depth, b.depth) &&
                   SameBytes(a.bounds, b.bounds);
        if (!sameShape(a, b)) return false;
        const DrawCall ca = now.CallOf(a), cb = before.CallOf(b);
        return std::memcmp(ca.vertices, cb.vertices, static_cast<size_t>(a.format.stride) * a.vertexCount) == 0;
    };

    // Pair alike ops in order: each op of this frame takes the first alike op of the other frame
    // after the last one taken. The other frame's ops sorted by hash, in order within a hash; each
    // run of one hash keeps, at its first entry, how far it has been taken.
    std::vector<std::pair<uint64_t, uint32_t>> byHash(old.size());
    for (uint32_t j = 0; j < old.size(); ++j) byHash[j] = {old[j].hash, j};
    std::sort(byHash.begin(), byHash.end());
    std::vector<uint32_t> cursor(byHash.size());
    for (size_t k = 0; k < byHash.size(); ++k) cursor[k] = static_cast<uint32_t>(k);
    std::vector<std::pair<uint32_t, uint32_t>> anchors;
    uint32_t next = 0;
    for (uint32_t i = 0; i < cur.size(); ++i) {
        const uint64_t h = cur[i].hash;
        const auto first = std::lower_bound(byHash.begin(), byHash.end(), std::pair<uint64_t, uint32_t>{h, 0});
        if (first == byHash.end() || first->first != h) continue;
        uint32_t& pos = cursor[static_cast<size_t>(first - byHash.begin())];
        while (pos < byHash.size() && byHash[pos].first == h && byHash[pos].second < next) ++pos;
        for (uint32_t k = pos; k < byHash.size() && byHash[k].first == h; ++k) {
            if (sameOp(cur[i], old[byHash[k].second])) {
                anchors.emplace_back(i, byHash[k].second);
                next = byHash[k].second + 1;
                pos = k + 1;
                break;
            }
        }
    }

    TileGrid grid(now.TargetWidth(), now.TargetHeight());
    // Between two pairs, the ops left over: those of the same shape, taken in order, add only the
    // primitives that moved; the others all they can touch.
    // Once the marks make the frame whole, the rest is not compared: it is drawn whole anyway.
    auto gap = [&](uint32_t i0, uint32_t i1, uint32_t j0, uint32_t j1) {
        uint32_t i = i0, j = j0;
        for (; i < i1 && j < j1 && !grid.Whole(); ++i, ++j) {
            const FrameOp& a = cur[i];
            const FrameOp& b = old[j];
            if (!sameShape(a, b)) {
                grid.Mark(a.bounds);
                grid.Mark(b.bounds);
                continue;
            }
            const DrawCall ca = now.CallOf(a), cb = before.CallOf(b);
            BoxBuilder boxA(ca, now.StateOf(a), now.TargetWidth(), now.TargetHeight());
            BoxBuilder boxB(cb, before.StateOf(b), before.TargetWidth(), before.TargetHeight());
            const size_t stride = a.format.stride;
            for (uint32_t k = 0; k < a.primitiveCount && !grid.Whole(); ++k) {
                uint32_t v[3];
                const uint32_t n = PrimitiveVertices(ca, k, v);
                bool moved = false;
                for (uint32_t q = 0; q < n && !moved; ++q)
                    moved = v[q] < a.vertexCount &&
                            std::memcmp(ca.vertices + v[q] * stride, cb.vertices + v[q] * stride, stride) != 0;
                if (!moved) continue;
                boxA.Reset();
                boxB.Reset();
                for (uint32_t q = 0; q < n; ++q) {
                    boxA.Add(v[q]);
                    boxB.Add(v[q]);
                }
                grid.Mark(boxA.Box());
                grid.Mark(boxB.Box());
            }
        }
        for (; i < i1; ++i) grid.Mark(cur[i].bounds);
        for (; j < j1; ++j) grid.Mark(old[j].bounds);
    };
    uint32_t i0 = 0, j0 = 0;
    for (const auto& [i, j] : anchors) {
        gap(i0, i, j0, j);
        if (grid.Whole()) return whole;
        i0 = i + 1;
        j0 = j + 1;
    }
    gap(i0, static_cast<uint32_t>(cur.size()), j0, static_cast<uint32_t>(old.size()));
    return WeighRects(grid.Area(), cur, now.TargetWidth(), now.TargetHeight());
}

}  // namespace qzgpu

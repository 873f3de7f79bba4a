/*
 * Collects thumbnails of images and writes them as one PNG, grouped by folder under header bars.
 * Add scales its image into a new surface at once, and the sheet owns that surface until it is
 * destroyed. Write first works out every position and the total height, then draws from the same
 * sorted list, so places[i] must stay in step with entries[i]. It changes no stored entry.
 */
#include "ContactSheet.h"

#include "PngFile.h"

#include <algorithm>
#include <cmath>

namespace artgen {

namespace {
constexpr double kRowHeight = 96;
constexpr double kMaxWidth = 600;
constexpr int kSheetWidth = 2400;
constexpr int kMargin = 10;
constexpr int kCaption = 16;
constexpr int kHeader = 26;
// Narrow thumbs still get a cell this wide, which leaves room for the caption below them.
constexpr int kMinCell = 112;

struct Placed {
    double x, y;
};
}  // namespace

ContactSheet::~ContactSheet() {
    for (Entry& entry : m_entries)
        cairo_surface_destroy(entry.thumb);
}

void ContactSheet::Add(const std::string& path, cairo_surface_t* image) {
    const int w = cairo_image_surface_get_width(image), h = cairo_image_surface_get_height(image);
    // The tightest limit wins: 512 by 256 gets 0.375 and becomes 192 by 96, 1200 by 100 gets 0.5,
    // and a 32 by 32 icon stops at 2.
    const double scale = std::min({2.0, kRowHeight / h, kMaxWidth / w});
    // A very flat image could round to nothing: 4000 by 2 scales to a height of 0.3, which is
    // raised to 1.
    const int tw = std::max(1, int(std::lround(w * scale))), th = std::max(1, int(std::lround(h * scale)));
    cairo_surface_t* thumb = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, tw, th);
    cairo_t* cr = cairo_create(thumb);
    cairo_scale(cr, scale, scale);
    cairo_set_source_surface(cr, image, 0, 0);
    // Set after the source, since the filter belongs to the pattern made for it. Nearest keeps the
    // pixels of enlarged images sharp.
    cairo_pattern_set_filter(cairo_get_source(cr), scale > 1 ? CAIRO_FILTER_NEAREST : CAIRO_FILTER_GOOD);
    cairo_paint(cr);
    cairo_destroy(cr);
    const size_t slash = path.rfind('/');
    const std::string folder = slash == std::string::npos ? "" : path.substr(0, slash);
    const std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
    // A name without a dot is kept whole, because substr then receives npos as its length.
    m_entries.push_back({folder, name.substr(0, name.rfind('.')), thumb});
}

bool ContactSheet::Write(const std::string& file, const Lettering& text) const {
    // Each folder once, its images in the recipe's order.
    std::vector<const Entry*> entries;
    for (const Entry& entry : m_entries)
        entries.push_back(&entry);
    // Stable, so images of one folder keep the order in which they were added.
    std::stable_sort(entries.begin(), entries.end(), [](const Entry* a, const Entry* b) { return a->folder < b->folder; });
    // Lay the cells out first, so the sheet is made at its final height.
    std::vector<Placed> places;
    std::vector<std::pair<std::string, double>> headers;
    double x = kMargin, y = kMargin, rowHeight = 0;
    // Differs from an empty folder name, so the first entry gets a header even if its path had no
    // folder.
    std::string folder = "\x01";
    for (const Entry* entry : entries) {
        const int tw = cairo_image_surface_get_width(entry->thumb);
        const int th = cairo_image_surface_get_height(entry->thumb);
        const double cell = std::max(tw, kMinCell);
        if (entry->folder != folder || x + cell > kSheetWidth - kMargin) {
            // Moves down only if the current row holds something; at the very first entry x is
            // still at the margin.
            if (x > kMargin)
                y += rowHeight + kCaption + kMargin;
            x = kMargin;
            rowHeight = 0;
            if (entry->folder != folder) {
                headers.emplace_back(entry->folder.empty() ? "." : entry->folder, y);
                y += kHeader;
                folder = entry->folder;
            }
        }
        // A thumb 64 wide in a cell of 112 is shifted right by 24.
        places.push_back({x + (cell - tw) / 2, y});
        rowHeight = std::max(rowHeight, double(th));
        x += cell + kMargin;
    }
    const int height = int(y + rowHeight + kCaption + kMargin);
    cairo_surface_t* sheet = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, kSheetWidth, height);
    cairo_t* cr = cairo_create(sheet);
    cairo_set_source_rgb(cr, 0.86, 0.86, 0.86);
    cairo_paint(cr);
    // A checkerboard, so light and transparent parts of an image can be told apart.
    cairo_set_source_rgb(cr, 0.74, 0.74, 0.74);
    // Odd rows start 8 pixels further right; all squares gather in one path for a single fill.
    for (int cy = 0; cy < height; cy += 8)
        for (int cx = (cy / 8) % 2 * 8; cx < kSheetWidth; cx += 16)
            cairo_rectangle(cr, cx, cy, 8, 8);
    cairo_fill(cr);
    for (const auto& [name, top] : headers) {
        cairo_set_source_rgb(cr, 0.18, 0.2, 0.32);
        cairo_rectangle(cr, 0, top, kSheetWidth, kHeader - 4);
        cairo_fill(cr);
        text.Centred(cr, name, kSheetWidth / 2.0, top + (kHeader - 4) / 2.0, 16, {1, 1, 1}, kSheetWidth);
    }
    for (size_t i = 0; i < entries.size(); ++i) {
        const Entry& entry = *entries[i];
        const int tw = cairo_image_surface_get_width(entry.thumb);
        const int th = cairo_image_surface_get_height(entry.thumb);
        cairo_set_source_surface(cr, entry.thumb, places[i].x, places[i].y);
        cairo_paint(cr);
        cairo_set_source_rgba(cr, 0, 0, 0, 0.25);
        cairo_set_line_width(cr, 1);
        // The half pixel offset puts the one pixel line just outside the thumb instead of over its
        // edge.
        cairo_rectangle(cr, places[i].x - 0.5, places[i].y - 0.5, tw + 1, th + 1);
        cairo_stroke(cr);
        const double cell = std::max(tw, kMinCell);
        text.Centred(cr, entry.name, places[i].x + tw / 2.0, places[i].y + th + kCaption / 2.0 + 1, 10,
                     {0.1, 0.1, 0.15}, cell);
    }
    cairo_destroy(cr);
    const bool ok = WritePng(file, sheet);
    cairo_surface_destroy(sheet);
    return ok;
}

}  // namespace artgen

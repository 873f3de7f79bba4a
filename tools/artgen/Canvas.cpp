/*
 * Colour arithmetic, repeatable random numbers and shape drawing on a cairo context. Path methods
 * append to the context's current path, and paint methods use up that whole path, so several
 * shapes can be gathered before one paint call. Body, Ball and Barrel measure the path, build a
 * gradient from tints of one colour and share FillAndOutline. Shine, Shadow and Line build and
 * paint in one call, so a path left pending would be painted with them.
 */
#include "Canvas.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace artgen {

namespace {
constexpr double kPi = 3.14159265358979323846;

Rgb OutlineOf(Rgb c) { return Tint(c, -0.62); }

void SetSource(cairo_t* cr, Rgb c, double alpha) { cairo_set_source_rgba(cr, c.r, c.g, c.b, alpha); }

void AddStop(cairo_pattern_t* pattern, double at, Rgb c, double alpha = 1) {
    cairo_pattern_add_color_stop_rgba(pattern, at, c.r, c.g, c.b, alpha);
}

// Fills the path (kept) with the pattern, then outlines it.
void FillAndOutline(cairo_t* cr, cairo_pattern_t* pattern, Rgb c, double outline) {
    cairo_set_source(cr, pattern);
    // The context holds its own reference to the source, so the caller's is given up here and the
    // pattern must not be used afterwards.
    cairo_pattern_destroy(pattern);
    // Zero means no outline; the callers have already replaced a negative width by the canvas's
    // line width.
    if (outline <= 0) {
        cairo_fill(cr);
        return;
    }
    cairo_fill_preserve(cr);
    SetSource(cr, OutlineOf(c), 1);
    cairo_set_line_width(cr, outline);
    cairo_set_line_join(cr, CAIRO_LINE_JOIN_ROUND);
    cairo_stroke(cr);
}
}  // namespace

Rgb Byte(int r, int g, int b) { return {r / 255.0, g / 255.0, b / 255.0}; }

Rgb Mix(Rgb a, Rgb b, double t) { return {a.r + (b.r - a.r) * t, a.g + (b.g - a.g) * t, a.b + (b.b - a.b) * t}; }

// On a channel of 0.5, t = -0.62 gives 0.19 and t = 0.3 gives 0.65. The cap at 1 stops Mix from
// overshooting black or white.
Rgb Tint(Rgb c, double t) { return t >= 0 ? Mix(c, {1, 1, 1}, std::min(t, 1.0)) : Mix(c, {0, 0, 0}, std::min(-t, 1.0)); }

double Luma(Rgb c) { return 0.3 * c.r + 0.6 * c.g + 0.1 * c.b; }

double Rng::Next() {
    // xorshift32
    m_state ^= m_state << 13;
    m_state ^= m_state >> 17;
    m_state ^= m_state << 5;
    // Keeps the upper 24 bits and divides by 2^24, so the largest result is 16777215 / 16777216,
    // still below 1.
    return (m_state >> 8) / 16777216.0;
}

void Canvas::Rect(double x, double y, double w, double h) {
    cairo_new_sub_path(cr);
    cairo_rectangle(cr, x, y, w, h);
}

void Canvas::RoundRect(double x, double y, double w, double h, double r) {
    // At most half the shorter side: a radius of 8 on a 20 by 10 box becomes 5.
    r = std::max(0.0, std::min({r, w / 2, h / 2}));
    cairo_new_sub_path(cr);
    // Runs clockwise from the top right corner; cairo joins each arc to the previous one with a
    // straight line, which makes the sides.
    cairo_arc(cr, x + w - r, y + r, r, -kPi / 2, 0);
    cairo_arc(cr, x + w - r, y + h - r, r, 0, kPi / 2);
    cairo_arc(cr, x + r, y + h - r, r, kPi / 2, kPi);
    cairo_arc(cr, x + r, y + r, r, kPi, 1.5 * kPi);
    cairo_close_path(cr);
}

void Canvas::Ellipse(double cx, double cy, double rx, double ry) {
    if (rx <= 0 || ry <= 0)
        return;
    cairo_new_sub_path(cr);
    // The matrix is restored on return but the path is not part of the saved state, so the ellipse
    // stays and a later outline has an even width instead of being stretched by rx and ry.
    Saved saved(cr);
    cairo_translate(cr, cx, cy);
    cairo_scale(cr, rx, ry);
    cairo_arc(cr, 0, 0, 1, 0, 2 * kPi);
    cairo_close_path(cr);
}

void Canvas::Poly(std::initializer_list<Pt> points, bool close) {
    bool first = true;
    for (const Pt& p : points) {
        if (first)
            cairo_move_to(cr, p.x, p.y);
        else
            cairo_line_to(cr, p.x, p.y);
        first = false;
    }
    if (close)
        cairo_close_path(cr);
}

void Canvas::Star(double cx, double cy, double outer, double inner, int points, double turn) {
    for (int i = 0; i < points * 2; ++i) {
        // Tips and notches alternate: 4 points give 8 vertices 45 degrees apart, with even i on
        // the outer radius.
        const double a = -kPi / 2 + turn + i * kPi / points;
        const double r = i % 2 ? inner : outer;
        if (i == 0)
            cairo_move_to(cr, cx + r * std::cos(a), cy + r * std::sin(a));
        else
            cairo_line_to(cr, cx + r * std::cos(a), cy + r * std::sin(a));
    }
    cairo_close_path(cr);
}

void Canvas::Blob(std::initializer_list<Pt> points) {
    const std::vector<Pt> p(points);
    const size_t n = p.size();
    if (n < 3)
        return;
    // Catmull-Rom through every point, closed.
    auto at = [&](size_t i) { return p[i % n]; };
    cairo_move_to(cr, p[0].x, p[0].y);
    for (size_t i = 0; i < n; ++i) {
        // Adding n - 1 instead of subtracting 1 keeps the unsigned index from wrapping at i = 0;
        // with 4 points that takes points 3, 0, 1 and 2.
        const Pt p0 = at(i + n - 1), p1 = at(i), p2 = at(i + 1), p3 = at(i + 2);
        // The tangent at p1 is (p2 - p0) / 2 and a Bezier control point lies a third of it away,
        // hence the 6.
        cairo_curve_to(cr, p1.x + (p2.x - p0.x) / 6, p1.y + (p2.y - p0.y) / 6, p2.x - (p3.x - p1.x) / 6,
                       p2.y - (p3.y - p1.y) / 6, p2.x, p2.y);
    }
    cairo_close_path(cr);
}

void Canvas::Fill(Rgb c, double alpha) {
    SetSource(cr, c, alpha);
    cairo_fill(cr);
}

void Canvas::Body(Rgb c, double outline) {
    double x0, y0, x1, y1;
    // Must come before painting, which clears the path the gradient is fitted to.
    cairo_path_extents(cr, &x0, &y0, &x1, &y1);
    cairo_pattern_t* pattern = cairo_pattern_create_linear(0, y0, 0, y1);
    AddStop(pattern, 0, Tint(c, 0.3));
    AddStop(pattern, 0.45, c);
    AddStop(pattern, 1, Tint(c, -0.28));
    FillAndOutline(cr, pattern, c, outline < 0 ? line : outline);
}

void Canvas::Ball(Rgb c, double outline) {
    double x0, y0, x1, y1;
    cairo_path_extents(cr, &x0, &y0, &x1, &y1);
    const double r = std::max(x1 - x0, y1 - y0);
    // A 100 by 100 shape at the origin is lit from (35, 30), with the gradient running from radius
    // 5 to 95.
    const double cx = x0 + (x1 - x0) * 0.35, cy = y0 + (y1 - y0) * 0.3;
    cairo_pattern_t* pattern = cairo_pattern_create_radial(cx, cy, r * 0.05, cx, cy, r * 0.95);
    AddStop(pattern, 0, Tint(c, 0.45));
    AddStop(pattern, 0.45, c);
    AddStop(pattern, 1, Tint(c, -0.45));
    FillAndOutline(cr, pattern, c, outline < 0 ? line : outline);
}

void Canvas::Barrel(Rgb c, double outline) {
    double x0, y0, x1, y1;
    cairo_path_extents(cr, &x0, &y0, &x1, &y1);
    cairo_pattern_t* pattern = cairo_pattern_create_linear(x0, 0, x1, 0);
    AddStop(pattern, 0, Tint(c, -0.15));
    AddStop(pattern, 0.3, Tint(c, 0.35));
    AddStop(pattern, 0.55, c);
    AddStop(pattern, 1, Tint(c, -0.35));
    FillAndOutline(cr, pattern, c, outline < 0 ? line : outline);
}

void Canvas::Stroke(Rgb c, double width, double alpha) {
    SetSource(cr, c, alpha);
    cairo_set_line_width(cr, width);
    cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
    cairo_set_line_join(cr, CAIRO_LINE_JOIN_ROUND);
    cairo_stroke(cr);
}

void Canvas::Gradient(Rgb top, Rgb bottom, double alphaTop, double alphaBottom) {
    double x0, y0, x1, y1;
    cairo_path_extents(cr, &x0, &y0, &x1, &y1);
    cairo_pattern_t* pattern = cairo_pattern_create_linear(0, y0, 0, y1);
    AddStop(pattern, 0, top, alphaTop);
    AddStop(pattern, 1, bottom, alphaBottom);
    cairo_set_source(cr, pattern);
    cairo_pattern_destroy(pattern);
    cairo_fill(cr);
}

void Canvas::Shine(double cx, double cy, double rx, double ry, double alpha) {
    SoftOval(cx, cy, rx, ry, {1, 1, 1}, alpha, 0.5, 0.6);
}

void Canvas::Shadow(double cx, double cy, double rx, double ry, double alpha) {
    SoftOval(cx, cy, rx, ry, {0, 0, 0}, alpha, 0.6, 0.7);
}

void Canvas::SoftOval(double cx, double cy, double rx, double ry, Rgb c, double alpha, double knee, double kneeAlpha) {
    if (rx <= 0 || ry <= 0)
        return;
    Saved saved(cr);
    cairo_translate(cr, cx, cy);
    cairo_scale(cr, rx, ry);
    // Built in the scaled space, where the oval is a unit circle, so the fade follows its shape.
    // Shine's default gives 0.55 at the centre, 0.33 halfway out and 0 at the rim.
    cairo_pattern_t* pattern = cairo_pattern_create_radial(0, 0, 0, 0, 0, 1);
    AddStop(pattern, 0, c, alpha);
    AddStop(pattern, knee, c, alpha * kneeAlpha);
    AddStop(pattern, 1, c, 0);
    cairo_set_source(cr, pattern);
    cairo_pattern_destroy(pattern);
    cairo_arc(cr, 0, 0, 1, 0, 2 * kPi);
    cairo_fill(cr);
}

void Canvas::Line(double x0, double y0, double x1, double y1, Rgb c, double width, double alpha) {
    cairo_move_to(cr, x0, y0);
    cairo_line_to(cr, x1, y1);
    Stroke(c, width, alpha);
}

}  // namespace artgen

// The interface's art: buttons, panels, bars, badges, the cursor, the hint arrow, clouds and the
// HUD's clock and mood faces.
#include "Art.h"
#include "Lettering.h"
#include "Motifs.h"

#include <algorithm>
#include <cmath>

namespace artgen {

namespace {
constexpr double kPi = 3.14159265358979323846;

// A flat fill: overlays that must stay one colour.
void Plain(const Piece& p) {
    p.c.Rect(0, 0, p.w, p.h);
    p.c.Fill(p.colour);
}

void Box(const Piece& p) {
    const double l = p.c.line;
    p.c.RoundRect(l / 2, l / 2, p.w - l, p.h - l, std::min(p.w, p.h) * 0.12);
    p.c.Body(p.colour);
}

void Pill(const Piece& p) {
    const double l = p.c.line;
    p.c.RoundRect(l / 2, l / 2, p.w - l, p.h - l, std::min(p.w, p.h) / 2);
    p.c.Body(p.colour);
    p.c.Shine(p.w * 0.4, p.h * 0.3, p.w * 0.3, p.h * 0.15, 0.45);
}

// The pointer, its tip in the top left corner.
void Cursor(const Piece& p) {
    const double s = std::min(p.w, p.h) / 32.0;
    auto path = [&] {
        p.c.Poly({{1.5 * s, 1.5 * s},
                  {1.5 * s, 24 * s},
                  {7.5 * s, 18.5 * s},
                  {11.5 * s, 28 * s},
                  {16 * s, 26 * s},
                  {12 * s, 17 * s},
                  {20 * s, 17 * s}});
    };
    {
        Saved saved(p.cr);
        cairo_translate(p.cr, 1.5 * s, 1.5 * s);
        path();
        p.c.Fill({0, 0, 0}, 0.3);
    }
    path();
    p.c.Body(p.colour, 1.6 * s);
    p.c.Poly({{4 * s, 6 * s}, {4 * s, 14 * s}, {9 * s, 11 * s}});
    p.c.Fill({1, 1, 1}, 0.5);
}

// A glossy pill; "down" pressed in; "label" the content's own word on it.
void Button(const Piece& p) {
    cairo_t* cr = p.cr;
    const double l = std::max(1.5, p.c.line * 0.9);
    const double r = (p.h - l) / 2;
    const bool down = p.opt.Has("down");
    p.c.RoundRect(l / 2, l / 2 + 1, p.w - l, p.h - l - 1, r);
    p.c.Fill(Tint(p.colour, -0.6), 0.9);
    p.c.RoundRect(l / 2, l / 2, p.w - l, p.h - l - 2, r);
    {
        cairo_pattern_t* g = cairo_pattern_create_linear(0, 0, 0, p.h);
        const Rgb top = down ? Tint(p.colour, -0.2) : Tint(p.colour, 0.28), bottom = down ? Tint(p.colour, 0.1)
                                                                                           : Tint(p.colour, -0.22);
        cairo_pattern_add_color_stop_rgb(g, 0, top.r, top.g, top.b);
        cairo_pattern_add_color_stop_rgb(g, 0.5, p.colour.r, p.colour.g, p.colour.b);
        cairo_pattern_add_color_stop_rgb(g, 1, bottom.r, bottom.g, bottom.b);
        cairo_set_source(cr, g);
        cairo_pattern_destroy(g);
        cairo_fill_preserve(cr);
        const Rgb edge = Tint(p.colour, -0.55);
        cairo_set_source_rgb(cr, edge.r, edge.g, edge.b);
        cairo_set_line_width(cr, l);
        cairo_stroke(cr);
    }
    if (!down) {
        // The gloss over the upper half.
        p.c.RoundRect(r * 0.6, l + 1.5, p.w - r * 1.2, (p.h - l) * 0.42, (p.h - l) * 0.21);
        p.c.Gradient({1, 1, 1}, {1, 1, 1}, 0.5, 0.08);
    }
    const std::string label = p.opt.Get("label");
    if (!label.empty())
        p.text.Centred(cr, label, p.w / 2, p.h / 2 + (down ? 1 : 0), p.h * 0.42, {1, 1, 1}, p.w - r * 1.2,
                       std::max(1.0, p.h * 0.04), Tint(p.colour, -0.6));
}

// A board: a framed face in the colour, its frame in "frame" (else the colour darkened), with
// studs in the corners; "paper" adds ruled lines; "coinx"/"coiny" set a piaster there (the
// count the game writes beside it would otherwise stand without a name).
void Panel(const Piece& p) {
    cairo_t* cr = p.cr;
    const double l = p.c.line;
    const double border = std::clamp(std::min(p.w, p.h) * 0.05, 4.0, 16.0);
    const double radius = std::clamp(std::min(p.w, p.h) * 0.08, 4.0, 24.0);
    const Rgb frame = p.opt.ColourOf("frame", Tint(p.colour, -0.42));
    p.c.RoundRect(l / 2, l / 2, p.w - l, p.h - l, radius);
    p.c.Body(frame);
    // The frame's bevel: light along the top, dark along the bottom.
    p.c.RoundRect(l * 1.5, l * 1.5, p.w - l * 3, p.h - l * 3, radius - l);
    p.c.Stroke(Tint(frame, 0.35), std::max(1.0, l * 0.7), 0.6);
    const double fx = border, fy = border, fw = p.w - 2 * border, fh = p.h - 2 * border;
    p.c.RoundRect(fx, fy, fw, fh, std::max(2.0, radius - border * 0.6));
    {
        cairo_pattern_t* g = cairo_pattern_create_linear(0, fy, 0, fy + fh);
        const Rgb top = Tint(p.colour, 0.18), bottom = Tint(p.colour, -0.06);
        cairo_pattern_add_color_stop_rgb(g, 0, top.r, top.g, top.b);
        cairo_pattern_add_color_stop_rgb(g, 1, bottom.r, bottom.g, bottom.b);
        cairo_set_source(cr, g);
        cairo_pattern_destroy(g);
        cairo_fill(cr);
    }
    if (p.opt.Has("paper"))
        for (double y = fy + 22; y < fy + fh - 8; y += 22)
            p.c.Line(fx + 8, y, fx + fw - 8, y, Byte(150, 180, 210), 1, 0.5);
    // An inner shadow under the frame's top edge.
    p.c.RoundRect(fx, fy, fw, fh, std::max(2.0, radius - border * 0.6));
    p.c.Stroke(Tint(frame, -0.4), std::max(1.0, l * 0.8), 0.5);
    if (std::min(p.w, p.h) >= 60) {
        const double s = border * 0.28;
        for (int i = 0; i < 4; ++i) {
            p.c.Circle(i % 2 ? p.w - border / 2 - 0.5 : border / 2 + 0.5, i / 2 ? p.h - border / 2 - 0.5 : border / 2 + 0.5, s);
            p.c.Ball(Byte(225, 190, 110), std::max(0.6, l * 0.4));
        }
    }
    if (!p.opt.Get("coinx").empty())
        Coin(p.c, p.opt.Number("coinx", 0), p.opt.Number("coiny", p.h / 2), p.opt.Number("coinr", 11), Gold(), "hole");
}

// A rounded tube (a progress bar or a gauge's fill), along its longer side; "hollow" draws a
// dark trough to hold one.
void Bar(const Piece& p) {
    const double l = std::max(1.0, std::min(p.w, p.h) / 10);
    const double r = std::min(p.w, p.h) / 2;
    if (p.opt.Has("hollow")) {
        p.c.RoundRect(0, 0, p.w, p.h, r);
        p.c.Fill(Tint(p.colour, 0.08));
        p.c.RoundRect(l, l, p.w - 2 * l, p.h - 2 * l, r - l);
        p.c.Gradient({0, 0, 0}, Tint(p.colour, 0.2), 0.7, 0.3);
        return;
    }
    p.c.RoundRect(l / 2, l / 2, p.w - l, p.h - l, r);
    if (p.w >= p.h)
        p.c.Body(p.colour, l);
    else
        p.c.Barrel(p.colour, l);
    if (p.w >= p.h)
        p.c.RoundRect(r * 0.5, l + p.h * 0.08, p.w - r, p.h * 0.28, p.h * 0.14);
    else
        p.c.RoundRect(l + p.w * 0.15, r * 0.5, p.w * 0.25, p.h - r, p.w * 0.12);
    p.c.Fill({1, 1, 1}, 0.45);
}

// A plate for a count the game writes on it; "coin" sets a piaster at its left end.
void Plaque(const Piece& p) {
    Bar(p);
    if (p.opt.Has("coin")) {
        const double r = p.h / 2 - 2;
        Coin(p.c, r + 3, p.h / 2, r, Gold(), "hole");
    }
}

// A round badge with the line's label (the number a cloud's item comes in).
void Badge(const Piece& p) {
    const double r = std::min(p.w, p.h) / 2 - p.c.line;
    p.c.Circle(p.w / 2, p.h / 2, r);
    p.c.Ball(p.colour);
    p.c.Circle(p.w / 2, p.h / 2, r * 0.82);
    p.c.Stroke({1, 1, 1}, std::max(0.8, r * 0.1), 0.7);
    p.text.Centred(p.cr, p.opt.Get("label"), p.w / 2, p.h / 2, r * 1.2, {1, 1, 1}, r * 1.6);
}

void CheckStroke(Canvas& c, double cx, double cy, double s, Rgb colour, double width) {
    c.Poly({{cx - s * 0.5, cy}, {cx - s * 0.15, cy + s * 0.38}, {cx + s * 0.55, cy - s * 0.45}}, false);
    c.Stroke(Tint(colour, -0.6), width + 2);
    c.Poly({{cx - s * 0.5, cy}, {cx - s * 0.15, cy + s * 0.38}, {cx + s * 0.55, cy - s * 0.45}}, false);
    c.Stroke(colour, width);
}

// A round seal with a tick ("kind=check") or a cross.
void Mark(const Piece& p) {
    const double r = std::min(p.w, p.h) / 2 - p.c.line;
    p.c.Circle(p.w / 2, p.h / 2, r);
    p.c.Ball(p.colour);
    if (p.opt.Get("kind") == "check") {
        CheckStroke(p.c, p.w / 2, p.h / 2, r * 1.2, {1, 1, 1}, std::max(2.0, r * 0.3));
    } else {
        const double s = r * 0.45;
        for (int i = 0; i < 2; ++i) {
            p.c.Line(p.w / 2 - s, p.h / 2 - s, p.w / 2 + s, p.h / 2 + s, i ? Rgb{1, 1, 1} : Tint(p.colour, -0.6),
                     std::max(2.0, r * 0.3) + (i ? 0 : 2));
            p.c.Line(p.w / 2 + s, p.h / 2 - s, p.w / 2 - s, p.h / 2 + s, i ? Rgb{1, 1, 1} : Tint(p.colour, -0.6),
                     std::max(2.0, r * 0.3) + (i ? 0 : 2));
        }
    }
}

// A check box, ticked with the word "on".
void CheckBox(const Piece& p) {
    const double l = p.c.line;
    p.c.RoundRect(l, l, p.w - 2 * l, p.h - 2 * l, p.w * 0.18);
    p.c.Body(p.colour);
    p.c.RoundRect(p.w * 0.2, p.h * 0.2, p.w * 0.6, p.h * 0.6, p.w * 0.1);
    p.c.Gradient(Tint(p.colour, -0.25), Tint(p.colour, 0.1));
    if (p.opt.Has("on"))
        CheckStroke(p.c, p.w / 2, p.h / 2, p.w * 0.55, Byte(70, 170, 70), std::max(2.5, p.w * 0.1));
}

// A price tag with its string hole on the left and a coin, so it reads as "for sale".
void Tag(const Piece& p) {
    const double l = p.c.line, h = p.h, w = p.w;
    p.c.Poly({{l, h / 2}, {h * 0.45, l}, {w - l, l}, {w - l, h - l}, {h * 0.45, h - l}});
    p.c.Body(p.colour);
    p.c.Circle(h * 0.42, h / 2, h * 0.11);
    p.c.Fill(Tint(p.colour, -0.6));
    p.c.Line(h * 0.62, l * 2.5, w - l * 2.5, l * 2.5, {1, 1, 1}, std::max(1.0, l * 0.7), 0.45);
    Coin(p.c, (h * 0.6 + w) / 2, h / 2, h * 0.3, Tint(p.colour, -0.2), "star");
}

// A round tag with a coin on it (the collections' price: affordable or not by colour).
void Medal(const Piece& p) {
    const double r = std::min(p.w, p.h) / 2 - p.c.line;
    p.c.Circle(p.w / 2, p.h / 2, r);
    p.c.Ball(p.colour);
    Coin(p.c, p.w / 2, p.h / 2, r * 0.55, Gold(), "hole");
}

// The level clock: the time left as a wedge that shrinks frame by frame, and a hand.
void Clock(const Piece& p) {
    const double cx = p.w / 2, cy = p.h / 2, r = std::min(p.w, p.h) / 2 - p.c.line;
    p.c.Circle(cx, cy, r);
    p.c.Ball(Tint(p.colour, -0.2));
    p.c.Circle(cx, cy, r * 0.8);
    p.c.Fill(Byte(252, 250, 240));
    const double left = 1 - double(p.frame) / std::max(1, p.frames);
    const double start = -kPi / 2, end = start + left * 2 * kPi;
    cairo_move_to(p.cr, cx, cy);
    cairo_arc(p.cr, cx, cy, r * 0.74, start, end);
    cairo_close_path(p.cr);
    p.c.Fill(p.colour, 0.85);
    for (int i = 0; i < 12; ++i) {
        const double a = i * kPi / 6;
        p.c.Line(cx + std::cos(a) * r * 0.66, cy + std::sin(a) * r * 0.66, cx + std::cos(a) * r * 0.76,
                 cy + std::sin(a) * r * 0.76, Byte(60, 60, 80), std::max(1.0, r * 0.05));
    }
    p.c.Line(cx, cy, cx + std::cos(end) * r * 0.7, cy + std::sin(end) * r * 0.7, Byte(200, 50, 40), std::max(1.5, r * 0.08));
    p.c.Circle(cx, cy, r * 0.09);
    p.c.Fill(Byte(60, 60, 80));
    p.c.Shine(cx - r * 0.3, cy - r * 0.45, r * 0.45, r * 0.22, 0.5);
}

// A hanging board (the closed sign): planks on two ropes.
void Sign(const Piece& p) {
    const double l = p.c.line;
    const double top = p.h * 0.22;
    p.c.Line(p.w * 0.2, top + 4, p.w / 2, 1.5, Byte(110, 80, 50), std::max(1.5, l));
    p.c.Line(p.w * 0.8, top + 4, p.w / 2, 1.5, Byte(110, 80, 50), std::max(1.5, l));
    p.c.RoundRect(l / 2, top, p.w - l, p.h - top - l / 2, p.h * 0.15);
    p.c.Body(p.colour);
    for (int i = 1; i < 3; ++i) {
        const double y = top + (p.h - top) * i / 3;
        p.c.Line(l * 2, y, p.w - l * 2, y, Tint(p.colour, -0.35), std::max(1.0, l * 0.6), 0.6);
    }
    for (int i = 0; i < 2; ++i) {
        p.c.Circle(i ? p.w * 0.8 : p.w * 0.2, top + 5, std::max(1.5, l));
        p.c.Ball(Byte(200, 200, 210), 0.6);
    }
}

// A ribbon banner: the band with folded tails at both ends.
void Ribbon(const Piece& p) {
    const double l = p.c.line, w = p.w, h = p.h;
    const Rgb dark = Tint(p.colour, -0.3);
    const double tail = std::min(w * 0.14, h * 0.9);
    for (int side = 0; side < 2; ++side) {
        const double x0 = side ? w - tail - l : l, x1 = side ? w - l : tail + l;
        const double notch = side ? x1 - tail * 0.35 : x0 + tail * 0.35;
        const double outer = side ? x1 : x0;
        p.c.Poly({{side ? x0 : x1, h * 0.3}, {outer, h * 0.3}, {notch, h * 0.6}, {outer, h * 0.9}, {side ? x0 : x1, h * 0.9}});
        p.c.Body(dark, l);
    }
    p.c.RoundRect(tail * 0.6, h * 0.1, w - tail * 1.2, h * 0.68, h * 0.1);
    p.c.Body(p.colour, l);
    p.c.RoundRect(tail * 0.6 + l * 2, h * 0.1 + l * 2, w - tail * 1.2 - l * 4, h * 0.68 - l * 4, h * 0.08);
    {
        Saved saved(p.cr);
        const double dashes[] = {l * 2.5, l * 2};
        cairo_set_dash(p.cr, dashes, 2, 0);
        p.c.Stroke(Tint(p.colour, 0.45), std::max(1.0, l * 0.6), 0.8);
    }
    p.c.RoundRect(tail * 0.8, h * 0.14, w - tail * 1.6, h * 0.22, h * 0.1);
    p.c.Fill({1, 1, 1}, 0.3);
}

// A thought cloud (an order's, the tray's, the collections' name): "tail" adds its small puffs.
void Thought(const Piece& p) {
    Cloud(p.c, p.c.line, p.c.line, p.w - 2 * p.c.line, p.h - 2 * p.c.line, p.colour, p.opt.Has("tail"),
          uint32_t(p.w * 7 + p.h), std::max(1.2, p.c.line * 0.8));
}

// A soft glow fading from the middle.
void Glow(const Piece& p) {
    Saved saved(p.cr);
    cairo_translate(p.cr, p.w / 2, p.h / 2);
    cairo_scale(p.cr, p.w / 2, p.h / 2);
    cairo_pattern_t* g = cairo_pattern_create_radial(0, 0, 0, 0, 0, 1);
    cairo_pattern_add_color_stop_rgba(g, 0, p.colour.r, p.colour.g, p.colour.b, 0.9);
    cairo_pattern_add_color_stop_rgba(g, 0.55, p.colour.r, p.colour.g, p.colour.b, 0.55);
    cairo_pattern_add_color_stop_rgba(g, 1, p.colour.r, p.colour.g, p.colour.b, 0);
    cairo_set_source(p.cr, g);
    cairo_pattern_destroy(g);
    cairo_arc(p.cr, 0, 0, 1, 0, 2 * kPi);
    cairo_fill(p.cr);
}

// The guest's mood, one face a mood point: red and frowning at the first frame, green and
// beaming at the last.
void Mood(const Piece& p) {
    const double t = p.Run();
    const double cx = p.w / 2, cy = p.h / 2, r = std::min(p.w, p.h) / 2 - p.c.line;
    const Rgb colour = t < 0.5 ? Mix(Byte(230, 70, 50), Byte(250, 205, 60), t * 2) : Mix(Byte(250, 205, 60), Byte(120, 205, 70), t * 2 - 1);
    p.c.Circle(cx, cy, r);
    p.c.Ball(colour, std::max(1.0, p.c.line * 0.8));
    const Rgb ink = Byte(60, 35, 25);
    const double eye = std::max(1.0, r * 0.13);
    p.c.Ellipse(cx - r * 0.35, cy - r * 0.2, eye, eye * 1.3);
    p.c.Fill(ink);
    p.c.Ellipse(cx + r * 0.35, cy - r * 0.2, eye, eye * 1.3);
    p.c.Fill(ink);
    // Brows slant down to the middle when cross.
    if (t < 0.35) {
        const double s = (0.35 - t) / 0.35;
        p.c.Line(cx - r * 0.6, cy - r * 0.55, cx - r * 0.15, cy - r * (0.55 - 0.25 * s), ink, std::max(1.0, r * 0.12));
        p.c.Line(cx + r * 0.6, cy - r * 0.55, cx + r * 0.15, cy - r * (0.55 - 0.25 * s), ink, std::max(1.0, r * 0.12));
    }
    const double curve = (t - 0.4) * 1.2;  // below zero a frown
    cairo_move_to(p.cr, cx - r * 0.45, cy + r * 0.35);
    cairo_curve_to(p.cr, cx - r * 0.2, cy + r * (0.35 + curve * 0.6), cx + r * 0.2, cy + r * (0.35 + curve * 0.6),
                   cx + r * 0.45, cy + r * 0.35);
    p.c.Stroke(ink, std::max(1.0, r * 0.14));
}

// The hint's arrow, pointing up, bobbing over its frames.
void UpArrow(const Piece& p) {
    const double bob = std::sin(p.Loop() * 2 * kPi) * p.h * 0.05;
    Saved saved(p.cr);
    cairo_translate(p.cr, 0, bob);
    const double w = p.w, h = p.h, l = p.c.line;
    p.c.Poly({{w / 2, l + h * 0.05}, {w - l, h * 0.5}, {w * 0.68, h * 0.5}, {w * 0.68, h * 0.9}, {w * 0.32, h * 0.9},
              {w * 0.32, h * 0.5}, {l, h * 0.5}});
    p.c.Body(p.colour);
    p.c.Poly({{w / 2, h * 0.14}, {w * 0.75, h * 0.44}, {w * 0.5, h * 0.38}});
    p.c.Fill({1, 1, 1}, 0.5);
}

// A round button with an arrow pointing "dir" (left or right).
void ArrowButton(const Piece& p) {
    const double cx = p.w / 2, cy = p.h / 2, r = std::min(p.w, p.h) / 2 - p.c.line;
    const bool down = p.opt.Has("down");
    p.c.Circle(cx, cy + 1, r);
    p.c.Fill(Tint(p.colour, -0.6));
    p.c.Circle(cx, cy, r);
    p.c.Ball(p.colour);
    const double s = p.opt.Get("dir") == "left" ? -1 : 1;
    const double d = down ? 1 : 0;
    p.c.Poly({{cx + s * r * 0.55, cy + d}, {cx - s * r * 0.05, cy - r * 0.5 + d}, {cx - s * r * 0.05, cy - r * 0.22 + d},
              {cx - s * r * 0.5, cy - r * 0.22 + d}, {cx - s * r * 0.5, cy + r * 0.22 + d}, {cx - s * r * 0.05, cy + r * 0.22 + d},
              {cx - s * r * 0.05, cy + r * 0.5 + d}});
    p.c.Body(Byte(255, 250, 235), std::max(1.0, p.c.line * 0.8));
}

// A level's stone on the map: a disc in the state's colour with a face for the number the game
// writes on it; "on" rings it in gold (the chosen level), "star" marks a level won at the expert
// score and "check" one with its tasks done. The map writes an expert level's number in white, so
// a starred stone's face is dark and the others' pale.
void LevelButton(const Piece& p) {
    Canvas& c = p.c;
    const double cx = p.w / 2, cy = p.h / 2, r = std::min(p.w, p.h) / 2 - 2;
    c.Circle(cx, cy + 2, r);
    c.Fill({0, 0, 0}, 0.3);
    if (p.opt.Has("on")) {
        c.Circle(cx, cy, r);
        c.Ball(Gold(), 1.5);
        c.Circle(cx, cy, r * 0.84);
        c.Ball(p.colour, 1.2);
    } else {
        c.Circle(cx, cy, r);
        c.Ball(p.colour, 1.5);
    }
    const bool star = p.opt.Has("star");
    c.Circle(cx, cy, r * 0.62);
    if (star)
        c.Gradient(Tint(p.colour, -0.35), Tint(p.colour, -0.5));
    else
        c.Gradient(Tint(p.colour, 0.75), Tint(p.colour, 0.5));
    c.Circle(cx, cy, r * 0.62);
    c.Stroke(Tint(p.colour, star ? -0.6 : -0.35), 1.2, 0.8);
    if (star)
        StarShape(c, cx + r * 0.62, cy - r * 0.62, r * 0.36, Byte(255, 205, 50));
    if (p.opt.Has("check")) {
        c.Circle(cx + r * 0.62, cy + r * 0.62, r * 0.3);
        c.Ball(Byte(80, 170, 70), 1);
        CheckStroke(c, cx + r * 0.62, cy + r * 0.62, r * 0.36, {1, 1, 1}, 2);
    }
    c.Shine(cx - r * 0.35, cy - r * 0.55, r * 0.35, r * 0.16, 0.6);
}

// The queue pointer over a station: a marker pointing down at it.
void Pointer(const Piece& p) {
    Canvas& c = p.c;
    const double w = p.w, h = p.h, l = std::max(1.0, c.line * 0.8);
    c.Blob({{w / 2, h - l}, {w * 0.2, h * 0.45}, {w * 0.15, h * 0.2}, {w / 2, l + 1}, {w * 0.85, h * 0.2}, {w * 0.8, h * 0.45}});
    c.Ball(p.colour, l);
    c.Circle(w / 2, h * 0.32, h * 0.12);
    c.Fill({1, 1, 1}, 0.8);
}

// A slider's thumb: a lit knob with grip lines.
void Knob(const Piece& p) {
    const double l = p.c.line;
    p.c.RoundRect(l, l, p.w - 2 * l, p.h - 2 * l, p.w * 0.35);
    p.c.Ball(p.colour);
    for (int i = -1; i <= 1; ++i)
        p.c.Line(p.w * 0.3, p.h / 2 + i * p.h * 0.14, p.w * 0.7, p.h / 2 + i * p.h * 0.14, Tint(p.colour, -0.4),
                 std::max(1.0, l * 0.6));
}
}  // namespace

void AddUiPainters(Painters& table) {
    table["plain"] = Plain;
    table["box"] = Box;
    table["pill"] = Pill;
    table["cursor"] = Cursor;
    table["button"] = Button;
    table["panel"] = Panel;
    table["bar"] = Bar;
    table["plaque"] = Plaque;
    table["badge"] = Badge;
    table["mark"] = Mark;
    table["checkbox"] = CheckBox;
    table["tag"] = Tag;
    table["medal"] = Medal;
    table["clock"] = Clock;
    table["sign"] = Sign;
    table["ribbon"] = Ribbon;
    table["thought"] = Thought;
    table["glow"] = Glow;
    table["mood"] = Mood;
    table["uparrow"] = UpArrow;
    table["arrowbutton"] = ArrowButton;
    table["knob"] = Knob;
    table["levelbutton"] = LevelButton;
    table["pointer"] = Pointer;
}

}  // namespace artgen

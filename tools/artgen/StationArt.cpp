// The stations a hero works at, each drawn as what it is: the trash bin, the soda and ice-cream
// stands, the straw trays, the fruit trees, the coconut box, the water cooler, the juice bar's
// blenders, the bar's blender and drink plates, the ice box and the fireworks.
#include "Art.h"
#include "Motifs.h"

#include <algorithm>
#include <cmath>

namespace artgen {

namespace {
constexpr double kPi = 3.14159265358979323846;

const Rgb kMetal = Byte(185, 192, 205);
const Rgb kDark = Byte(70, 72, 85);

void Planks(Canvas& c, double x, double y, double w, double h, Rgb wood, int count, bool vertical) {
    for (int i = 1; i < count; ++i) {
        if (vertical)
            c.Line(x + w * i / count, y + 1, x + w * i / count, y + h - 1, Tint(wood, -0.35), std::max(1.0, c.line * 0.5), 0.7);
        else
            c.Line(x + 1, y + h * i / count, x + w - 1, y + h * i / count, Tint(wood, -0.35), std::max(1.0, c.line * 0.5), 0.7);
    }
}

// The bin: a metal can with ribs; its lid tips up in frame 2.
void TrashBin(const Piece& p) {
    Canvas& c = p.c;
    const double w = p.w, h = p.h, l = c.line;
    c.Shadow(w / 2, h - 4, w * 0.4, 4);
    c.Poly({{w * 0.18, h * 0.3}, {w * 0.82, h * 0.3}, {w * 0.76, h - 5}, {w * 0.24, h - 5}});
    c.Barrel(p.colour, l);
    for (int i = 0; i < 4; ++i) {
        const double x = w * (0.3 + 0.13 * i);
        c.Line(x, h * 0.36, x - (x - w / 2) * 0.08, h - 10, Tint(p.colour, -0.3), l * 0.8, 0.8);
    }
    const bool open = p.frame == 1;
    Saved saved(p.cr);
    if (open) {
        cairo_translate(p.cr, w * 0.8, h * 0.3);
        cairo_rotate(p.cr, 0.55);
        cairo_translate(p.cr, -w * 0.8, -h * 0.3);
    }
    c.RoundRect(w * 0.12, h * 0.22, w * 0.76, h * 0.09, 3);
    c.Body(Tint(p.colour, 0.1), l);
    c.RoundRect(w * 0.42, h * 0.15, w * 0.16, h * 0.08, 3);
    c.Body(Tint(p.colour, -0.2), l);
}

// A stand: kind=soda (a fountain on a cabinet) or icecream (a freezer cart); frame 2 serves.
void Stand(const Piece& p) {
    Canvas& c = p.c;
    const double w = p.w, h = p.h, l = c.line;
    const bool serving = p.frame == 1;
    c.Shadow(w / 2, h - 4, w * 0.45, 5);
    if (p.opt.Get("kind") == "icecream") {
        // Cart: body, wheels, a glass top over tubs of three flavours, a cone on a pole.
        c.Line(w * 0.84, h * 0.5, w * 0.84, h * 0.08, kDark, 2.5);
        c.Circle(w * 0.84, h * 0.1, w * 0.09);
        c.Ball(Byte(245, 150, 180), l * 0.8);
        c.Poly({{w * 0.78, h * 0.14}, {w * 0.9, h * 0.14}, {w * 0.84, h * 0.3}});
        c.Body(Byte(225, 165, 85), l * 0.8);
        c.RoundRect(w * 0.08, h * 0.45, w * 0.84, h * 0.42, 6);
        c.Body(p.colour, l);
        c.RoundRect(w * 0.14, h * 0.55, w * 0.72, h * 0.12, 4);
        c.Fill(Tint(p.colour, -0.2), 0.6);
        for (int i = 0; i < 2; ++i) {
            c.Circle(w * (0.26 + 0.48 * i), h - 8, 7);
            c.Body(kDark, l);
            c.Circle(w * (0.26 + 0.48 * i), h - 8, 2.5);
            c.Fill(kMetal);
        }
        const Rgb flavours[] = {Byte(255, 245, 215), Byte(245, 150, 180), Byte(130, 85, 55)};
        for (int i = 0; i < 3; ++i) {
            c.Ellipse(w * (0.24 + 0.26 * i), h * 0.44, w * 0.11, h * 0.05);
            c.Ball(flavours[i], l * 0.7);
        }
        // The lid: glass, tipped back while serving.
        if (serving) {
            c.Poly({{w * 0.1, h * 0.42}, {w * 0.9, h * 0.42}, {w * 0.85, h * 0.22}, {w * 0.15, h * 0.22}});
            c.Fill(Byte(210, 235, 250), 0.55);
            c.Poly({{w * 0.1, h * 0.42}, {w * 0.9, h * 0.42}, {w * 0.85, h * 0.22}, {w * 0.15, h * 0.22}});
            c.Stroke(Byte(90, 120, 150), l * 0.8);
            const double sx = w * 0.5, sy = h * 0.3;
            c.Line(sx, sy, sx + 6, sy - 6, kMetal, 2.5);
            c.Circle(sx, sy + 2, 4);
            c.Ball(Byte(245, 150, 180), l * 0.6);
        } else {
            c.RoundRect(w * 0.08, h * 0.38, w * 0.84, h * 0.09, 4);
            c.Fill(Byte(210, 235, 250), 0.6);
            c.RoundRect(w * 0.08, h * 0.38, w * 0.84, h * 0.09, 4);
            c.Stroke(Byte(90, 120, 150), l * 0.8);
        }
        c.Shine(w * 0.35, h * 0.52, w * 0.2, h * 0.04, 0.4);
        return;
    }
    // Soda: a cabinet with a fountain on it, a big bottle sign and two taps.
    c.RoundRect(w * 0.06, h * 0.5, w * 0.88, h * 0.45, 4);
    c.Body(Byte(165, 110, 65), l);
    Planks(c, w * 0.06, h * 0.5, w * 0.88, h * 0.45, Byte(165, 110, 65), 4, true);
    c.RoundRect(w * 0.2, h * 0.12, w * 0.6, h * 0.4, 6);
    c.Body(p.colour, l);
    c.Circle(w * 0.5, h * 0.28, w * 0.15);
    c.Ball(Byte(175, 40, 85), l * 0.8);
    for (int i = 0; i < 5; ++i) {
        c.Circle(w * (0.44 + 0.03 * i), h * (0.25 + 0.015 * (i % 2)), 1.2 + (i % 2));
        c.Stroke({1, 1, 1}, 1, 0.85);
    }
    c.Shine(w * 0.44, h * 0.22, w * 0.06, h * 0.03, 0.7);
    for (int i = 0; i < 2; ++i) {
        const double tx = w * (0.36 + 0.28 * i);
        c.RoundRect(tx - 3, h * 0.43, 6, 8, 2);
        c.Body(kMetal, l * 0.8);
    }
    if (serving) {
        c.Rect(w * 0.36 - 1, h * 0.52, 2, 8);
        c.Fill(Byte(175, 40, 85));
        GlassSpec glass;
        glass.kind = "soda";
        glass.liquid = Byte(175, 40, 85);
        glass.level = 0.6;
        glass.bubbles = true;
        Glass(c, w * 0.27, h * 0.56, w * 0.18, h * 0.26, glass);
    }
}

// The straw tray: straws of the tray's kind (n) standing in a box; frame 2 lifts one.
void StrawTray(const Piece& p) {
    Canvas& c = p.c;
    const double w = p.w, h = p.h, l = std::max(1.0, c.line * 0.8);
    const int n = std::clamp(int(p.opt.Number("n", 1)), 1, 3);
    for (int i = 0; i < 6; ++i) {
        const double x = w * (0.24 + 0.1 * i), lift = p.frame == 1 && i == 2 ? 6 : 0;
        c.Line(x, h * 0.55, x + (i - 2.5) * 1.2, h * 0.08 - lift + (i % 2) * 2, Tint(StrawColour(n), -0.5), 3.4);
        c.Line(x, h * 0.55, x + (i - 2.5) * 1.2, h * 0.08 - lift + (i % 2) * 2, i % 2 ? Rgb{1, 1, 1} : StrawColour(n), 2.2);
    }
    c.RoundRect(w * 0.12, h * 0.45, w * 0.76, h * 0.48, 3);
    c.Body(p.colour, l);
    c.RoundRect(w * 0.2, h * 0.55, w * 0.6, h * 0.16, 2);
    c.Fill(StrawColour(n), 0.85);
}

// A tree's trunk, wider at its roots.
void Trunk(const Piece& p) {
    Canvas& c = p.c;
    const double w = p.w, h = p.h;
    cairo_move_to(p.cr, w * 0.3, 0);
    cairo_line_to(p.cr, w * 0.7, 0);
    cairo_curve_to(p.cr, w * 0.68, h * 0.5, w * 0.7, h * 0.85, w * 0.98, h - 1);
    cairo_line_to(p.cr, w * 0.02, h - 1);
    cairo_curve_to(p.cr, w * 0.3, h * 0.85, w * 0.32, h * 0.5, w * 0.3, 0);
    cairo_close_path(p.cr);
    c.Barrel(p.colour);
    Rng rng(11);
    for (int i = 0; i < 9; ++i) {
        const double y = h * (0.08 + 0.09 * i);
        cairo_move_to(p.cr, w * 0.34, y);
        cairo_curve_to(p.cr, w * 0.45, y + 3, w * 0.55, y + 3, w * 0.66, y + rng.Range(-1, 1));
        c.Stroke(Tint(p.colour, -0.35), 1, 0.7);
    }
}

// A fruit tree's crown: clusters of leaves, lit from above, with blossoms of its fruit's colour.
void Crown(const Piece& p) {
    Canvas& c = p.c;
    const double w = p.w, h = p.h;
    const Rgb leaf = p.colour;
    Rng rng(uint32_t(leaf.g * 1000 + leaf.r * 37));
    struct Puff {
        double x, y, r;
    };
    const Puff puffs[] = {{0.5, 0.55, 0.3},  {0.26, 0.58, 0.22}, {0.74, 0.58, 0.22}, {0.36, 0.34, 0.22},
                          {0.64, 0.34, 0.22}, {0.5, 0.24, 0.2},   {0.16, 0.68, 0.14}, {0.84, 0.68, 0.14},
                          {0.38, 0.76, 0.18}, {0.62, 0.76, 0.18}};
    for (const Puff& f : puffs)
        c.Ellipse(w * f.x, h * f.y, w * f.r, h * f.r * 1.25);
    c.Stroke(Tint(leaf, -0.6), c.line * 2);
    for (const Puff& f : puffs)
        c.Ellipse(w * f.x, h * f.y, w * f.r, h * f.r * 1.25);
    c.Gradient(Tint(leaf, 0.2), Tint(leaf, -0.3));
    // Leaves: little lit and shaded strokes over the crown.
    for (int i = 0; i < 90; ++i) {
        const double x = rng.Range(0.12, 0.88) * w, y = rng.Range(0.12, 0.88) * h;
        const double dx = (x - w / 2) / w, dy = (y - h * 0.5) / h;
        if (dx * dx / 0.16 + dy * dy / 0.16 > 1)
            continue;
        const double a = rng.Range(0, 2 * kPi), len = rng.Range(5, 9);
        const Rgb tone = y < h * 0.5 ? Tint(leaf, 0.3) : Tint(leaf, -0.25);
        {
            Saved saved(p.cr);
            cairo_translate(p.cr, x, y);
            cairo_rotate(p.cr, a);
            c.Ellipse(0, 0, len / 2, len / 5);
            c.Fill(tone, 0.7);
        }
    }
    c.Shine(w * 0.42, h * 0.26, w * 0.18, h * 0.1, 0.3);
}

// The coconut box: a crate full of coconuts; frame 2 lifts one out.
void CoconutBox(const Piece& p) {
    Canvas& c = p.c;
    const double w = p.w, h = p.h, l = c.line;
    c.Shadow(w / 2, h - 4, w * 0.45, 5);
    const double nuts[][2] = {{0.28, 0.4}, {0.5, 0.36}, {0.72, 0.4}, {0.39, 0.3}, {0.61, 0.3}};
    for (int i = 0; i < 5; ++i) {
        const double lift = p.frame == 1 && i == 4 ? h * 0.14 : 0;
        Fruit(c, "coconut", w * nuts[i][0], h * nuts[i][1] - lift, w * 0.13);
    }
    c.Rect(w * 0.08, h * 0.4, w * 0.84, h * 0.52);
    c.Body(p.colour, l);
    Planks(c, w * 0.08, h * 0.4, w * 0.84, h * 0.52, p.colour, 3, false);
    c.Line(w * 0.1, h * 0.42, w * 0.9, h * 0.9, Tint(p.colour, -0.3), l * 1.5, 0.7);
    for (int i = 0; i < 4; ++i) {
        c.Circle(i % 2 ? w * 0.86 : w * 0.14, i / 2 ? h * 0.86 : h * 0.46, 1.6);
        c.Fill(kDark);
    }
}

// The water cooler: a bottle upside down on its stand; bubbles rise while it fills.
void Cooler(const Piece& p) {
    Canvas& c = p.c;
    const double w = p.w, h = p.h, l = c.line;
    c.Shadow(w / 2, h - 4, w * 0.4, 5);
    c.RoundRect(w * 0.18, h * 0.45, w * 0.64, h * 0.5, 5);
    c.Body(Byte(240, 242, 245), l);
    c.RoundRect(w * 0.3, h * 0.6, w * 0.4, h * 0.16, 3);
    c.Fill(Byte(200, 205, 215));
    // The tap and, while filling, its stream.
    c.RoundRect(w * 0.44, h * 0.56, w * 0.12, h * 0.06, 2);
    c.Body(Byte(60, 130, 220), l * 0.8);
    if (p.frame > 0) {
        c.Rect(w * 0.49, h * 0.62, w * 0.03, h * 0.07);
        c.Fill(p.colour, 0.9);
    }
    // The bottle.
    cairo_move_to(p.cr, w * 0.42, h * 0.45);
    cairo_line_to(p.cr, w * 0.42, h * 0.4);
    cairo_curve_to(p.cr, w * 0.16, h * 0.38, w * 0.16, h * 0.36, w * 0.16, h * 0.3);
    cairo_line_to(p.cr, w * 0.16, h * 0.08);
    cairo_curve_to(p.cr, w * 0.16, h * 0.02, w * 0.84, h * 0.02, w * 0.84, h * 0.08);
    cairo_line_to(p.cr, w * 0.84, h * 0.3);
    cairo_curve_to(p.cr, w * 0.84, h * 0.36, w * 0.84, h * 0.38, w * 0.58, h * 0.4);
    cairo_line_to(p.cr, w * 0.58, h * 0.45);
    cairo_close_path(p.cr);
    c.Barrel(p.colour, l);
    for (int i = 1; i < 3; ++i)
        c.Line(w * 0.17, h * (0.1 + 0.08 * i), w * 0.83, h * (0.1 + 0.08 * i), Tint(p.colour, -0.3), l * 0.7, 0.6);
    if (p.frame > 0) {
        for (int i = 0; i < 4; ++i) {
            const double t = std::fmod(0.25 * i + p.frame * 0.3, 1.0);
            c.Circle(w * (0.35 + 0.1 * (i % 3)), h * (0.4 - 0.3 * t), 2 + i % 2);
            c.Stroke({1, 1, 1}, 1.2, 0.9);
        }
    }
    c.Shine(w * 0.32, h * 0.14, w * 0.07, h * 0.06, 0.7);
}

// A glass on its own (the cooler's water, or empty).
void GlassPiece(const Piece& p) {
    GlassSpec glass;
    glass.liquid = p.colour;
    glass.level = p.opt.Has("empty") ? 0 : 0.75;
    Glass(p.c, p.w * 0.1, p.h * 0.12, p.w * 0.8, p.h * 0.84, glass);
}

// The blender engine: a long base with a motor and the three slots its blenders sit on.
void BlenderEngine(const Piece& p) {
    Canvas& c = p.c;
    const double w = p.w, h = p.h, l = c.line;
    c.RoundRect(l, h * 0.25, w - 2 * l, h * 0.7, 5);
    c.Body(p.colour, l);
    for (int i = 0; i < 3; ++i) {
        c.Ellipse(w * (0.2 + 0.3 * i), h * 0.3, w * 0.1, h * 0.09);
        c.Fill(Tint(p.colour, -0.4));
    }
    for (int i = 0; i < 3; ++i) {
        c.Circle(w * (0.2 + 0.3 * i), h * 0.65, h * 0.12);
        c.Ball(i == 0 ? Byte(90, 200, 90) : Byte(230, 70, 60), l * 0.7);
    }
    for (int i = 0; i < 6; ++i)
        c.Line(w * (0.05 + 0.015 * i), h * 0.45, w * (0.05 + 0.015 * i), h * 0.85, Tint(p.colour, -0.35), 1, 0.7);
}

// A juice blender: state=open (the lid rises frame by frame) or work (spinning); fruit=1 red or
// 2 yellow; the word "chrome" for the better grade.
void Blender(const Piece& p) {
    Canvas& c = p.c;
    const double w = p.w, h = p.h, l = std::max(1.0, c.line * 0.8);
    const bool work = p.opt.Get("state") == "work";
    const int fruit = std::clamp(int(p.opt.Number("fruit", 1)), 1, 2);
    const Rgb juice = fruit == 2 ? Byte(250, 205, 50) : Byte(235, 85, 50);
    const bool chrome = p.opt.Has("chrome");
    const double shake = work ? (p.frame % 2 ? 0.7 : -0.7) : 0;
    // Base.
    c.RoundRect(w * 0.12, h * 0.74, w * 0.76, h * 0.24, 3);
    c.Body(chrome ? kMetal : p.colour, l);
    c.Circle(w / 2, h * 0.86, h * 0.05);
    c.Fill(work ? Byte(90, 220, 90) : Byte(230, 70, 60));
    Saved saved(p.cr);
    cairo_translate(p.cr, shake, 0);
    // Jug with the juice (fruit pieces before it blends).
    const double top = h * 0.2, bottom = h * 0.74;
    c.Poly({{w * 0.16, top}, {w * 0.84, top}, {w * 0.74, bottom}, {w * 0.26, bottom}});
    c.Fill({0.85, 0.93, 1}, 0.5);
    {
        Saved clip(p.cr);
        c.Poly({{w * 0.16, top}, {w * 0.84, top}, {w * 0.74, bottom}, {w * 0.26, bottom}});
        cairo_clip(p.cr);
        if (work) {
            c.Rect(0, h * 0.36, w, h);
            c.Barrel(juice, 0);
            for (int i = 0; i < 3; ++i) {
                const double a = p.frame * 0.8 + i * 2.1;
                cairo_move_to(p.cr, w / 2 + std::cos(a) * w * 0.25, h * (0.45 + 0.1 * i));
                cairo_curve_to(p.cr, w / 2, h * (0.5 + 0.1 * i), w / 2 - std::cos(a) * w * 0.2, h * (0.42 + 0.1 * i),
                               w / 2 - std::cos(a) * w * 0.25, h * (0.47 + 0.1 * i));
                c.Stroke(Tint(juice, 0.5), 1.2, 0.8);
            }
        } else if (p.frame > 0) {
            for (int i = 0; i < 3; ++i) {
                c.Circle(w * (0.38 + 0.12 * i), h * (0.66 - 0.06 * (i % 2)), w * 0.11);
                c.Ball(juice, 0.8);
            }
        }
    }
    c.Poly({{w * 0.16, top}, {w * 0.84, top}, {w * 0.74, bottom}, {w * 0.26, bottom}});
    c.Stroke(Byte(80, 105, 130), l);
    c.Line(w * 0.28, top + 4, w * 0.34, bottom - 4, {1, 1, 1}, 1.5, 0.7);
    // Handle.
    cairo_move_to(p.cr, w * 0.82, top + h * 0.06);
    cairo_curve_to(p.cr, w * 1.0, top + h * 0.08, w * 0.98, top + h * 0.3, w * 0.78, top + h * 0.34);
    c.Stroke(chrome ? kMetal : p.colour, 2.2);
    // Lid: lifts with the frames while it opens.
    const double lift = work ? 0 : p.frame * h * 0.06;
    c.RoundRect(w * 0.12, top - h * 0.07 - lift, w * 0.76, h * 0.08, 2);
    c.Body(chrome ? Byte(60, 60, 70) : Tint(p.colour, -0.2), l);
    c.RoundRect(w * 0.4, top - h * 0.12 - lift, w * 0.2, h * 0.06, 2);
    c.Body(chrome ? Byte(60, 60, 70) : Tint(p.colour, -0.2), l);
}

// The bar's blender (its look per grade by colour), spinning.
void BarBlender(const Piece& p) {
    Canvas& c = p.c;
    const double w = p.w, h = p.h, l = std::max(1.0, c.line * 0.8);
    c.RoundRect(w * 0.1, h * 0.72, w * 0.8, h * 0.26, 3);
    c.Body(p.colour, l);
    c.Circle(w / 2, h * 0.85, 2);
    c.Fill(Byte(90, 220, 90));
    const double shake = p.frame % 2 ? 0.6 : -0.6;
    Saved saved(p.cr);
    cairo_translate(p.cr, shake, 0);
    const auto jug = [&] {
        cairo_move_to(p.cr, w * 0.2, h * 0.12);
        cairo_line_to(p.cr, w * 0.8, h * 0.12);
        cairo_curve_to(p.cr, w * 0.85, h * 0.4, w * 0.7, h * 0.6, w * 0.68, h * 0.72);
        cairo_line_to(p.cr, w * 0.32, h * 0.72);
        cairo_curve_to(p.cr, w * 0.3, h * 0.6, w * 0.15, h * 0.4, w * 0.2, h * 0.12);
        cairo_close_path(p.cr);
    };
    jug();
    c.Fill({0.85, 0.93, 1}, 0.55);
    const Rgb mix = Mix(Byte(230, 60, 75), Byte(250, 170, 40), 0.5 + 0.5 * std::sin(p.frame * 1.6));
    c.Ellipse(w / 2, h * 0.55, w * 0.22, h * 0.14);
    c.Fill(mix, 0.9);
    const double a = p.frame * 1.4;
    c.Line(w / 2 - std::cos(a) * w * 0.18, h * 0.55, w / 2 + std::cos(a) * w * 0.18, h * 0.52, Tint(mix, 0.5), 1.2);
    jug();
    c.Stroke(Byte(80, 105, 130), l);
    c.RoundRect(w * 0.16, h * 0.05, w * 0.68, h * 0.08, 2);
    c.Body(Tint(p.colour, -0.2), l);
}

// A drink plate: a coaster in its drink's colour with a small glass mark; frame 2 lifted.
void Plate(const Piece& p) {
    Canvas& c = p.c;
    const double w = p.w, h = p.h;
    const double lift = p.frame == 1 ? 2 : 0;
    c.Ellipse(w / 2, h * 0.62, w / 2 - 1, h * 0.3);
    c.Fill({0, 0, 0}, 0.25);
    c.Ellipse(w / 2, h * 0.55 - lift, w / 2 - 1, h * 0.33);
    c.Body(p.colour, 1);
    c.Ellipse(w / 2, h * 0.5 - lift, w * 0.28, h * 0.16);
    c.Fill(Tint(p.colour, 0.45));
    c.Poly({{w * 0.38, h * 0.18 - lift}, {w * 0.62, h * 0.18 - lift}, {w / 2, h * 0.42 - lift}});
    c.Fill(Tint(p.colour, -0.45));
}

// A place a finished juice or drink is set down: a round mat.
void Place(const Piece& p) {
    p.c.Ellipse(p.w / 2, p.h / 2, p.w / 2 - 1, p.h / 2 - 1);
    p.c.Body(p.colour, 1);
    p.c.Ellipse(p.w / 2, p.h / 2, p.w * 0.3, p.h * 0.22);
    p.c.Stroke(Tint(p.colour, -0.3), 1, 0.8);
}

// The ice box: a little chest; state=door (closed, ajar, open with ice inside) or work (frost
// sparkling on the closed box).
void IceBox(const Piece& p) {
    Canvas& c = p.c;
    const double w = p.w, h = p.h, l = std::max(1.0, c.line * 0.8);
    const bool work = p.opt.Get("state") == "work";
    c.RoundRect(w * 0.08, h * 0.12, w * 0.84, h * 0.84, 4);
    c.Body(p.colour, l);
    // The inside: ice cubes.
    c.RoundRect(w * 0.16, h * 0.2, w * 0.68, h * 0.62, 3);
    c.Fill(Tint(p.colour, -0.5));
    for (int i = 0; i < 4; ++i) {
        c.RoundRect(w * (0.2 + 0.16 * i), h * (0.6 - 0.08 * (i % 2)), w * 0.14, w * 0.14, 2);
        c.Fill({0.9, 0.97, 1}, 0.9);
    }
    // The door, hinged on the left: narrower as it opens.
    const int open = work ? 0 : p.frame;
    const double dw = w * 0.68 * (open == 0 ? 1 : open == 1 ? 0.55 : 0.15);
    c.RoundRect(w * 0.16, h * 0.2, dw, h * 0.62, 3);
    c.Body(Tint(p.colour, 0.25), l);
    if (open < 2) {
        c.RoundRect(w * 0.16 + dw - 6, h * 0.42, 3, h * 0.18, 1.5);
        c.Fill(kDark);
        c.Star(w * 0.16 + dw * 0.45, h * 0.5, w * 0.13, w * 0.04, 6);
        c.Fill({1, 1, 1}, 0.8);
    }
    if (work) {
        Rng rng(uint32_t(p.frame + 3));
        for (int i = 0; i < 3; ++i) {
            const double x = rng.Range(w * 0.2, w * 0.8), y = rng.Range(h * 0.15, h * 0.8);
            c.Star(x, y, w * 0.1, w * 0.025, 4);
            c.Fill({1, 1, 1}, 0.95);
        }
        c.Ellipse(w / 2, h * 0.1, w * 0.35, h * 0.06);
        c.Fill({1, 1, 1}, 0.35);
    }
    c.RoundRect(w * 0.08, h * 0.04, w * 0.84, h * 0.12, 3);
    c.Body(Tint(p.colour, -0.15), l);
}

// A gauge filling left to right over its frames, in a dark trough.
void Gauge(const Piece& p) {
    Canvas& c = p.c;
    c.RoundRect(0.5, 0.5, p.w - 1, p.h - 1, p.h / 2);
    c.Body(Byte(40, 45, 60), 1);
    const double fill = (p.w - 4) * p.Run();
    if (fill > 1) {
        c.RoundRect(2, 2, fill, p.h - 4, (p.h - 4) / 2);
        c.Body(p.colour, 0);
        c.Rect(3, 2.5, std::max(0.0, fill - 2), 1.2);
        c.Fill({1, 1, 1}, 0.5);
    }
}

// The fireworks: a crate of rockets; "ready" lights their fuses, sparkling over the frames.
void Salute(const Piece& p) {
    Canvas& c = p.c;
    const double w = p.w, h = p.h, l = std::max(1.0, c.line * 0.8);
    const bool ready = p.opt.Has("ready");
    const Rgb colours[] = {Byte(230, 60, 60), Byte(60, 140, 230), Byte(250, 200, 50)};
    for (int i = 0; i < 3; ++i) {
        const double x = w * (0.28 + 0.22 * i), top = h * (0.12 + 0.08 * (i % 2));
        c.Line(x, top + h * 0.2, x, h * 0.62, Byte(160, 120, 70), 1.2);
        c.RoundRect(x - w * 0.07, top + h * 0.06, w * 0.14, h * 0.3, 2);
        c.Body(colours[i], l);
        c.Poly({{x - w * 0.08, top + h * 0.07}, {x, top - h * 0.04}, {x + w * 0.08, top + h * 0.07}});
        c.Body(Tint(colours[i], -0.2), l);
        if (ready) {
            const double t = std::fmod(p.frame * 0.25 + i * 0.33, 1.0);
            c.Star(x + (i - 1) * 2, top - h * 0.08 - t * 3, w * 0.1 * (0.6 + 0.4 * t), w * 0.03, 4, t);
            c.Fill(Byte(255, 240, 150));
        }
    }
    c.Rect(w * 0.1, h * 0.55, w * 0.8, h * 0.4);
    c.Body(p.colour, l);
    Planks(c, w * 0.1, h * 0.55, w * 0.8, h * 0.4, p.colour, 2, false);
    c.Star(w / 2, h * 0.75, w * 0.13, w * 0.06, 5);
    c.Fill(ready ? Byte(255, 230, 90) : Tint(p.colour, 0.4), 0.9);
}

// A sparkle: a burst of rays and a white heart, turning over the frames.
void Sparkle(const Piece& p) {
    Canvas& c = p.c;
    const double cx = p.w / 2, cy = p.h / 2, r = std::min(p.w, p.h) / 2 - 1;
    const double turn = p.frame * 0.3;
    c.Star(cx, cy, r, r * 0.18, 8, turn);
    c.Fill(p.colour, 0.75);
    c.Star(cx, cy, r * 0.55, r * 0.12, 4, turn + 0.4);
    c.Fill({1, 1, 1}, 0.9);
    c.Shine(cx, cy, r * 0.35, r * 0.35, 0.9);
}
}  // namespace

void AddStationPainters(Painters& table) {
    table["trashbin"] = TrashBin;
    table["stand"] = Stand;
    table["straws"] = StrawTray;
    table["trunk"] = Trunk;
    table["crown"] = Crown;
    table["coconutbox"] = CoconutBox;
    table["cooler"] = Cooler;
    table["glass"] = GlassPiece;
    table["blenderengine"] = BlenderEngine;
    table["blender"] = Blender;
    table["barblender"] = BarBlender;
    table["plate"] = Plate;
    table["place"] = Place;
    table["icebox"] = IceBox;
    table["gauge"] = Gauge;
    table["salute"] = Salute;
    table["sparkle"] = Sparkle;
}

}  // namespace artgen

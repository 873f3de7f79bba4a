// The trophies (a cup with the emblem of what it rewards, bronze, silver or gold, with a glint
// sweeping over it), the antiquary's five collections in their grades, and the mini-game's juice
// glass with its column of juice.
#include "Art.h"
#include "Motifs.h"

#include <algorithm>
#include <cmath>

namespace artgen {

namespace {
// Draws award cups, metal collectibles, a jar, a juice column and a glass of juice as vector
// pictures on a cairo canvas. AddTrophyPainters puts five painters in a table under string names.
// Each takes a Piece holding the canvas, size, colour, options and frame, and places its shapes as
// fractions of width and height, so the drawing scales with the piece. Shapes go down back to
// front, each built as a path and then filled or stroked, so the order of statements decides what
// covers what. Trophy hands its picture to Emblem, and both Trophy and Antique get their colour
// from Metal.
constexpr double kPi = 3.14159265358979323846;

// Accepts a metal's name or its grade digit, because Antique passes the name from its options
// while Trophy passes its number as text. Anything else, an empty string included, gives the
// fallback.
Rgb Metal(const std::string& name, Rgb fallback) {
    if (name == "bronze" || name == "1")
        return Byte(205, 125, 70);
    if (name == "silver" || name == "2")
        return Silver();
    if (name == "gold" || name == "3")
        return Gold();
    return fallback;
}

// What a trophy rewards, drawn on its cup at (cx, cy) within radius r.
void Emblem(Canvas& c, const std::string& kind, double cx, double cy, double r, int world) {
    // The kinds are compared in turn, and a name that matches none of them, the empty one
    // included, ends at the crown. The world argument matters only to the "world" kind.
    if (kind == "drink") {
        GlassSpec glass;
        glass.kind = "cocktail";
        glass.liquid = Byte(230, 60, 75);
        glass.pipe = 1;
        // The glass's box is r wide and 1.6r tall, starting half of each up and left of (cx, cy),
        // which keeps it centred on the cup.
        Glass(c, cx - r * 0.5, cy - r * 0.8, r, r * 1.6, glass);
    } else if (kind == "juice") {
        Fruit(c, "mango", cx, cy, r * 0.75);
    } else if (kind == "customer") {
        c.Circle(cx, cy, r * 0.8);
        c.Ball(Skin(1), 1);
        for (int i = 0; i < 2; ++i) {
            c.Circle(cx + (i ? 1 : -1) * r * 0.28, cy - r * 0.15, r * 0.1);
            c.Fill(Byte(45, 30, 25));
        }
        cairo_move_to(c.cr, cx - r * 0.4, cy + r * 0.2);
        cairo_curve_to(c.cr, cx - r * 0.2, cy + r * 0.5, cx + r * 0.2, cy + r * 0.5, cx + r * 0.4, cy + r * 0.2);
        c.Stroke(Byte(120, 45, 40), std::max(1.0, r * 0.12));
    } else if (kind == "monkey") {
        // The ears come before the head so that it hides their inner parts: each spans 0.45r to
        // 1.05r from the middle, and the head reaches 0.7r. They are the one part here that goes
        // slightly past r.
        for (int i = 0; i < 2; ++i) {
            c.Circle(cx + (i ? 1 : -1) * r * 0.75, cy - r * 0.1, r * 0.3);
            c.Body(Byte(140, 95, 60), 1);
        }
        c.Circle(cx, cy, r * 0.7);
        c.Ball(Byte(140, 95, 60), 1);
        c.Ellipse(cx, cy + r * 0.15, r * 0.5, r * 0.45);
        c.Fill(Byte(240, 205, 160));
        for (int i = 0; i < 2; ++i) {
            c.Circle(cx + (i ? 1 : -1) * r * 0.2, cy - r * 0.05, r * 0.09);
            c.Fill(Byte(45, 30, 25));
        }
    } else if (kind == "salute") {
        // Ten rays stand 36 degrees apart, blue for even i and red for odd. The count must stay
        // even, or the last ray and the first would share a colour.
        for (int i = 0; i < 10; ++i) {
            const double a = i * kPi / 5;
            c.Line(cx + std::cos(a) * r * 0.25, cy + std::sin(a) * r * 0.25, cx + std::cos(a) * r * 0.85,
                   cy + std::sin(a) * r * 0.85, i % 2 ? Byte(250, 90, 90) : Byte(90, 170, 250), std::max(1.5, r * 0.14));
        }
        c.Circle(cx, cy, r * 0.2);
        c.Fill(Byte(255, 240, 150));
    } else if (kind == "tips") {
        Coin(c, cx, cy, r * 0.75, Gold(), "heart");
    } else if (kind == "world") {
        const Rgb sea = world == 2 ? Byte(60, 170, 170) : world == 3 ? Byte(90, 70, 140) : Byte(40, 120, 170);
        c.Circle(cx, cy, r * 0.8);
        c.Ball(sea, 1);
        c.Ellipse(cx, cy + r * 0.25, r * 0.5, r * 0.2);
        c.Fill(world == 2 ? Byte(245, 205, 200) : Byte(238, 215, 160));
        // The palm is given the same point as the island ellipse's centre, so a change to one
        // needs the same change to the other.
        Palm(c, cx, cy + r * 0.25, r * 0.9, 0.2, world == 3 ? Byte(40, 90, 100) : Byte(70, 150, 70), Byte(130, 90, 55));
    } else if (kind == "tasks") {
        c.RoundRect(cx - r * 0.6, cy - r * 0.75, r * 1.2, r * 1.5, r * 0.1);
        c.Body(Byte(250, 248, 240), 1);
        c.Poly({{cx - r * 0.35, cy}, {cx - r * 0.1, cy + r * 0.3}, {cx + r * 0.4, cy - r * 0.35}}, false);
        c.Stroke(Byte(60, 160, 60), std::max(2.0, r * 0.18));
    } else if (kind == "expert") {
        StarShape(c, cx, cy, r * 0.8, Byte(250, 90, 80));
    } else if (kind == "collections") {
        c.Blob({{cx - r * 0.2, cy - r * 0.8}, {cx + r * 0.2, cy - r * 0.8}, {cx + r * 0.15, cy - r * 0.5}, {cx + r * 0.6, cy},
                {cx + r * 0.3, cy + r * 0.75}, {cx - r * 0.3, cy + r * 0.75}, {cx - r * 0.6, cy}, {cx - r * 0.15, cy - r * 0.5}});
        c.Ball(Byte(70, 120, 190), 1);
    } else {
        // All the trophies: a crown.
        c.Poly({{cx - r * 0.7, cy + r * 0.5}, {cx - r * 0.8, cy - r * 0.4}, {cx - r * 0.35, cy}, {cx, cy - r * 0.6},
                {cx + r * 0.35, cy}, {cx + r * 0.8, cy - r * 0.4}, {cx + r * 0.7, cy + r * 0.5}});
        c.Ball(Byte(250, 200, 50), 1);
        // The middle jewel (i = 0) is red and the two beside it blue.
        for (int i = -1; i <= 1; ++i) {
            c.Circle(cx + i * r * 0.35, cy + r * 0.3, r * 0.1);
            c.Fill(i ? Byte(60, 140, 230) : Byte(230, 50, 70));
        }
    }
}

// A trophy: kind=drink|juice|customer|monkey|salute|tips|world|tasks|expert|collections|all,
// grade=1..3 (bronze, silver, gold), world=N for a world's; the word "locked" for the grey
// picture of one not earned yet.
void Trophy(const Piece& p) {
    Canvas& c = p.c;
    const double w = p.w, h = p.h;
    const bool locked = p.opt.Has("locked");
    // A missing grade counts as gold, and one outside the range moves to the nearest end: 0
    // becomes bronze, 7 gold. Metal therefore knows every digit it gets from here, and its
    // fallback goes unused.
    const int grade = std::clamp(int(p.opt.Number("grade", 3)), 1, 3);
    const Rgb metal = locked ? Byte(150, 150, 155) : Metal(std::to_string(grade), Gold());
    c.Shadow(w / 2, h * 0.93, w * 0.3, h * 0.04);
    // Handles, the cup, its stem and base.
    for (int i = 0; i < 2; ++i) {
        // The sign mirrors one handle into two. Each curve is stroked 7 wide in a dark tint and
        // again 4 wide in the metal, leaving a dark edge of 1.5 on either side. The upper ends
        // start inside the bowl, at 0.76w where its edge is near 0.78w, so the cup painted later
        // hides them.
        const double s = i ? 1 : -1;
        cairo_move_to(p.cr, w / 2 + s * w * 0.26, h * 0.2);
        cairo_curve_to(p.cr, w / 2 + s * w * 0.46, h * 0.2, w / 2 + s * w * 0.44, h * 0.45, w / 2 + s * w * 0.2, h * 0.5);
        c.Stroke(Tint(metal, -0.6), 7);
        cairo_move_to(p.cr, w / 2 + s * w * 0.26, h * 0.2);
        cairo_curve_to(p.cr, w / 2 + s * w * 0.46, h * 0.2, w / 2 + s * w * 0.44, h * 0.45, w / 2 + s * w * 0.2, h * 0.5);
        c.Stroke(metal, 4);
    }
    c.RoundRect(w * 0.3, h * 0.8, w * 0.4, h * 0.12, 3);
    c.Body(locked ? Tint(metal, -0.3) : Byte(110, 70, 45), c.line);
    // The stem overlaps its neighbours by 0.02h at both ends: it is painted over the base, whose
    // top is at 0.8h, and under the bowl, whose bottom is at 0.62h. This leaves no gap between the
    // parts.
    c.Rect(w * 0.44, h * 0.6, w * 0.12, h * 0.22);
    c.Barrel(metal, c.line);
    // The bowl's outline is built again below as the clip for the glint, so both copies must
    // change together or the glint will spill out or stop short.
    cairo_move_to(p.cr, w * 0.22, h * 0.1);
    cairo_line_to(p.cr, w * 0.78, h * 0.1);
    cairo_curve_to(p.cr, w * 0.78, h * 0.45, w * 0.65, h * 0.62, w * 0.5, h * 0.62);
    cairo_curve_to(p.cr, w * 0.35, h * 0.62, w * 0.22, h * 0.45, w * 0.22, h * 0.1);
    cairo_close_path(p.cr);
    c.Barrel(metal, c.line);
    // The half width of 0.28w matches the bowl's top corners at 0.22w and 0.78w.
    c.Ellipse(w / 2, h * 0.1, w * 0.28, h * 0.04);
    c.Body(Tint(metal, -0.25), c.line * 0.8);
    // A locked trophy gets a blank darker disc and ends here, so its picture gives away neither
    // its kind nor its grade.
    if (locked) {
        c.Circle(w / 2, h * 0.34, w * 0.13);
        c.Fill(Tint(metal, -0.25));
        return;
    }
    // The disc's radius of 0.17w leaves a border of 0.03w round the emblem's 0.14w, enough for the
    // monkey's ears.
    c.Circle(w / 2, h * 0.34, w * 0.17);
    c.Body(Byte(250, 248, 240), 1.2);
    Emblem(c, p.opt.Get("kind"), w / 2, h * 0.34, w * 0.14, std::clamp(int(p.opt.Number("world", 1)), 1, 3));
    // The glint sweeping over the cup, and a sparkle.
    {
        // A cairo clip can only be narrowed until the state is restored, so it is kept to this
        // block. The sparkle after it reaches up to 0.85w, beyond the bowl's edge at 0.78w, and
        // would be cut off inside the clip.
        Saved saved(p.cr);
        cairo_move_to(p.cr, w * 0.22, h * 0.1);
        cairo_line_to(p.cr, w * 0.78, h * 0.1);
        cairo_curve_to(p.cr, w * 0.78, h * 0.45, w * 0.65, h * 0.62, w * 0.5, h * 0.62);
        cairo_curve_to(p.cr, w * 0.35, h * 0.62, w * 0.22, h * 0.45, w * 0.22, h * 0.1);
        cairo_close_path(p.cr);
        cairo_clip(p.cr);
        // The band's middle at the top goes from 0.1w to 0.9w as Run goes from 0 to 1. The band is
        // 12 units wide and its foot lies 20 units to the left, whatever the size of the piece.
        const double x = w * (0.1 + 0.8 * p.Run());
        c.Poly({{x - 6, 0}, {x + 6, 0}, {x - 14, h}, {x - 26, h}});
        c.Fill({1, 1, 1}, 0.45);
    }
    // The sparkle twinkles by switching size, small on even frames and large on odd ones.
    const double spark = p.frame % 2 ? w * 0.09 : w * 0.05;
    c.Star(w * 0.76, h * 0.16, spark, spark * 0.25, 4);
    c.Fill({1, 1, 1}, 0.95);
}

// A collection's item, as the content names them: n=1..5 (shell, lantern, compass, anchor,
// figurehead) in metal=bronze|silver|gold, or metal=none for the cloth over one not bought.
void Antique(const Piece& p) {
    Canvas& c = p.c;
    const double w = p.w, h = p.h, l = c.line;
    const std::string metalName = p.opt.Get("metal", "gold");
    c.Shadow(w / 2, h * 0.92, w * 0.34, h * 0.05);
    // The cloth is chosen before n is read, so it looks the same for every item. It takes the
    // piece's own colour, not a metal.
    if (metalName == "none") {
        c.Blob({{w * 0.15, h * 0.9}, {w * 0.25, h * 0.45}, {w * 0.5, h * 0.2}, {w * 0.75, h * 0.45}, {w * 0.85, h * 0.9}});
        c.Body(p.colour, l);
        // The folds fan out downwards: their tops stand at 0.35w to 0.65w, their feet at 0.25w to
        // 0.76w.
        for (int i = 0; i < 4; ++i)
            c.Line(w * (0.35 + 0.1 * i), h * 0.4, w * (0.25 + 0.17 * i), h * 0.88, Tint(p.colour, -0.25), 1.5, 0.7);
        return;
    }
    const Rgb metal = Metal(metalName, Gold());
    const Rgb deep = Tint(metal, -0.45);
    // The clamp makes the switch's default case mean exactly n = 5.
    const int n = std::clamp(int(p.opt.Number("n", 1)), 1, 5);
    switch (n) {
    case 1:  // a scallop shell: a ribbed fan over its hinge
        c.Poly({{w * 0.38, h * 0.86}, {w * 0.62, h * 0.86}, {w * 0.58, h * 0.76}, {w * 0.42, h * 0.76}});
        c.Body(Tint(metal, -0.15), l);
        cairo_move_to(p.cr, w / 2, h * 0.8);
        cairo_curve_to(p.cr, w * 0.3, h * 0.74, w * 0.1, h * 0.58, w * 0.13, h * 0.42);
        cairo_curve_to(p.cr, w * 0.2, h * 0.1, w * 0.8, h * 0.1, w * 0.87, h * 0.42);
        cairo_curve_to(p.cr, w * 0.9, h * 0.58, w * 0.7, h * 0.74, w / 2, h * 0.8);
        cairo_close_path(p.cr);
        c.Ball(metal, l);
        // Seven ribs spread from the hinge in steps of 0.26 radians, about 45 degrees to each side
        // at the ends. The middle one ends at 0.26h, the outer ones at about 0.41h and 0.24w off
        // centre, following the fan's curve.
        for (int i = -3; i <= 3; ++i) {
            const double a = i * 0.26;
            c.Line(w / 2, h * 0.76, w / 2 + std::sin(a) * w * 0.34, h * 0.78 - std::cos(a) * h * 0.52, deep,
                   std::max(1.0, l * 0.6), 0.7);
        }
        break;
    case 2:  // a ship's lantern: ring, cap, a glass with its flame, frame and base
        c.Circle(w / 2, h * 0.1, w * 0.06);
        c.Stroke(deep, 3);
        // The pane and flame are painted first, the bars in front of them, and the cap and base
        // last to cover the bars' ends. The bars at 0.34w, 0.5w and 0.66w fall on the pane's two
        // sides and its middle.
        c.Rect(w * 0.34, h * 0.3, w * 0.32, h * 0.4);
        c.Gradient(Byte(255, 240, 170), Byte(250, 190, 80), 0.95, 0.95);
        c.Blob({{w / 2, h * 0.38}, {w * 0.56, h * 0.54}, {w / 2, h * 0.6}, {w * 0.44, h * 0.54}});
        c.Fill(Byte(240, 120, 40));
        c.Ellipse(w / 2, h * 0.55, w * 0.03, h * 0.04);
        c.Fill(Byte(255, 250, 210));
        for (int i = 0; i < 3; ++i)
            c.Line(w * (0.34 + 0.16 * i), h * 0.3, w * (0.34 + 0.16 * i), h * 0.7, metal, 3.2);
        c.Rect(w * 0.34, h * 0.3, w * 0.32, h * 0.4);
        c.Stroke(deep, 1.2);
        c.Poly({{w * 0.28, h * 0.31}, {w * 0.72, h * 0.31}, {w * 0.6, h * 0.17}, {w * 0.4, h * 0.17}});
        c.Body(metal, l);
        c.RoundRect(w * 0.28, h * 0.7, w * 0.44, h * 0.1, 2);
        c.Body(metal, l);
        c.RoundRect(w * 0.34, h * 0.8, w * 0.32, h * 0.06, 2);
        c.Body(Tint(metal, -0.15), l);
        break;
    case 3:  // a compass
        c.Circle(w / 2, h * 0.52, w * 0.34);
        c.Ball(metal, l);
        c.Circle(w / 2, h * 0.52, w * 0.26);
        c.Fill(Byte(250, 245, 225));
        c.Poly({{w / 2, h * 0.3}, {w * 0.55, h * 0.52}, {w / 2, h * 0.74}, {w * 0.45, h * 0.52}});
        c.Body(Byte(210, 50, 50), 1);
        c.Circle(w / 2, h * 0.16, w * 0.05);
        c.Body(metal, l);
        break;
    // The braces are required: without them the jump to the default label would pass the
    // initialisation of arms, which C++ rejects.
    case 4: {  // an anchor: ring, stock, shank and the curved arms with their flukes
        c.Circle(w / 2, h * 0.14, w * 0.07);
        c.Stroke(deep, 4.5);
        c.Circle(w / 2, h * 0.14, w * 0.07);
        c.Stroke(metal, 2.5);
        // Only lays down the path, so the same curve can be stroked twice, 9 wide in the dark tint
        // and then 6 wide in the metal.
        const auto arms = [&] {
            cairo_move_to(p.cr, w * 0.2, h * 0.56);
            cairo_curve_to(p.cr, w * 0.24, h * 0.78, w * 0.4, h * 0.86, w / 2, h * 0.86);
            cairo_curve_to(p.cr, w * 0.6, h * 0.86, w * 0.76, h * 0.78, w * 0.8, h * 0.56);
        };
        arms();
        c.Stroke(deep, 9);
        arms();
        c.Stroke(metal, 6);
        // Each fluke is painted over the end of its arm, at 0.2w or 0.8w and 0.56h, and hides the
        // blunt end of the stroke. The shank then covers the place where the arms meet.
        for (int i = 0; i < 2; ++i) {
            const double s = i ? 1 : -1;
            c.Poly({{w / 2 + s * w * 0.3, h * 0.46}, {w / 2 + s * w * 0.38, h * 0.62}, {w / 2 + s * w * 0.22, h * 0.6}});
            c.Body(metal, l);
        }
        c.RoundRect(w * 0.455, h * 0.2, w * 0.09, h * 0.66, 2);
        c.Barrel(metal, l);
        c.RoundRect(w * 0.28, h * 0.26, w * 0.44, h * 0.07, 3);
        c.Body(metal, l);
        break;
    }
    default:  // a figurehead: a carved lady's bust on a scroll
        // The bust is layered from the back: hair, scroll, neck, face, then the fringe and
        // features. The neck runs from 0.42h to 0.59h, so the face covers its top and it overlaps
        // the scroll below.
        c.Blob({{w * 0.5, h * 0.14}, {w * 0.72, h * 0.3}, {w * 0.7, h * 0.62}, {w * 0.3, h * 0.62}, {w * 0.28, h * 0.3}});
        c.Body(Tint(metal, -0.25), l);
        c.Blob({{w * 0.22, h * 0.66}, {w * 0.5, h * 0.56}, {w * 0.78, h * 0.66}, {w * 0.64, h * 0.82}, {w * 0.36, h * 0.82}});
        c.Ball(metal, l);
        c.Rect(w * 0.44, h * 0.42, w * 0.12, h * 0.17);
        c.Barrel(metal, 0);
        c.Ellipse(w / 2, h * 0.33, w * 0.13, h * 0.15);
        c.Ball(metal, l);
        cairo_move_to(p.cr, w * 0.37, h * 0.3);
        cairo_curve_to(p.cr, w * 0.4, h * 0.14, w * 0.6, h * 0.14, w * 0.63, h * 0.3);
        cairo_curve_to(p.cr, w * 0.58, h * 0.22, w * 0.42, h * 0.22, w * 0.37, h * 0.3);
        c.Body(Tint(metal, -0.25), 1);
        for (int i = 0; i < 2; ++i)
            c.Line(w * (0.43 + 0.1 * i), h * 0.34, w * (0.47 + 0.1 * i), h * 0.34, deep, 1.5);
        c.Line(w * 0.47, h * 0.41, w * 0.53, h * 0.41, deep, 1.5);
        c.RoundRect(w * 0.26, h * 0.82, w * 0.48, h * 0.07, 3);
        c.Body(Tint(metal, -0.15), l);
        for (int i = 0; i < 2; ++i) {
            c.Circle(w * (0.26 + 0.48 * i), h * 0.85, w * 0.05);
            c.Ball(Tint(metal, -0.15), l);
            c.Circle(w * (0.26 + 0.48 * i), h * 0.85, w * 0.02);
            c.Fill(deep);
        }
        break;
    }
    c.Shine(w * 0.4, h * 0.35, w * 0.1, h * 0.06, 0.6);
}

// The mini-game's glass: its back (a large glass jar) or, with "rim", the front of its mouth.
void Jar(const Piece& p) {
    Canvas& c = p.c;
    const double w = p.w, h = p.h;
    // The rim is a piece of its own, with the ellipse filling its whole size. The inset keeps the
    // 2.2 wide stroke from being cut at the edges.
    if (p.opt.Has("rim")) {
        c.Ellipse(w / 2, h / 2, w / 2 - 2, h / 2 - 1.5);
        c.Stroke(Byte(90, 120, 150), 2.2);
        c.Ellipse(w / 2, h / 2, w / 2 - 2, h / 2 - 1.5);
        c.Fill({1, 1, 1}, 0.25);
        return;
    }
    cairo_move_to(p.cr, w * 0.06, h * 0.04);
    cairo_line_to(p.cr, w * 0.94, h * 0.04);
    cairo_curve_to(p.cr, w * 0.9, h * 0.3, w * 0.86, h * 0.7, w * 0.84, h * 0.8);
    cairo_curve_to(p.cr, w * 0.82, h * 0.88, w * 0.7, h * 0.88, w / 2, h * 0.88);
    cairo_curve_to(p.cr, w * 0.3, h * 0.88, w * 0.18, h * 0.88, w * 0.16, h * 0.8);
    cairo_curve_to(p.cr, w * 0.14, h * 0.7, w * 0.1, h * 0.3, w * 0.06, h * 0.04);
    cairo_close_path(p.cr);
    // Filling uses up the path, so a copy is taken first and put back for the stroke. The copy
    // belongs to the caller and must be destroyed.
    cairo_path_t* outline = cairo_copy_path(p.cr);
    c.Fill(Byte(220, 238, 250), 0.35);
    cairo_append_path(p.cr, outline);
    c.Stroke(Byte(90, 120, 150), 2.5);
    cairo_path_destroy(outline);
    c.Ellipse(w / 2, h * 0.92, w * 0.4, h * 0.05);
    c.Body(Byte(200, 215, 230), 1.5);
    c.Line(w * 0.17, h * 0.12, w * 0.22, h * 0.72, {1, 1, 1}, 4, 0.55);
}

// A column of juice in its colour with bubbles rising; "surface" draws just its top.
void Juice(const Piece& p) {
    Canvas& c = p.c;
    const double w = p.w, h = p.h;
    if (p.opt.Has("surface")) {
        c.Ellipse(w / 2, h / 2, w / 2 - 1, h / 2 - 1);
        c.Body(Tint(p.colour, 0.2), 1);
        c.Ellipse(w * 0.4, h * 0.45, w * 0.2, h * 0.2);
        c.Fill({1, 1, 1}, 0.5);
        return;
    }
    c.Rect(0, 0, w, h);
    c.Barrel(p.colour, 0);
    // Seeding from the colour gives the same bubbles each time for the same colour and size. Red 1
    // and green 0.5 give 105; blue has no part, so colours differing only in blue share a pattern.
    Rng rng(uint32_t(p.colour.r * 100 + p.colour.g * 10));
    // One bubble for every full 8 units of height: 12 for a height of 100, none below 8. This also
    // keeps the range from 4 to h - 4 from turning upside down.
    for (int i = 0; i < int(h / 8); ++i) {
        const double x = rng.Range(w * 0.15, w * 0.85), y = rng.Range(4, h - 4), r = rng.Range(1, 2.6);
        c.Circle(x, y, r);
        c.Stroke({1, 1, 1}, 1, 0.6);
    }
}

// A glass of juice in its colour (the mini-game's juice of a fruit kind).
void JuiceGlass(const Piece& p) {
    GlassSpec glass;
    glass.kind = "tall";
    glass.liquid = p.colour;
    glass.level = 0.8;
    glass.pipe = 2;
    Glass(p.c, p.w * 0.18, p.h * 0.2, p.w * 0.64, p.h * 0.76, glass);
}
}  // namespace

// The painters are hidden in the unnamed namespace, so this table is how other files reach them.
// Assigning replaces a painter already stored under the same name.
void AddTrophyPainters(Painters& table) {
    table["trophy"] = Trophy;
    table["antique"] = Antique;
    table["jar"] = Jar;
    table["juice"] = Juice;
    table["juiceglass"] = JuiceGlass;
}

}  // namespace artgen

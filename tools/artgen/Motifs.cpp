/*
 * Draws the recurring pieces of the artwork as cairo paths through a Canvas, each scaled from the
 * radius or box it is given. A shape is built up in layers, later paint covering earlier, so the
 * order of the calls is part of the picture. Sizes are fractions of the given size, and many line
 * widths and dots have a std::max floor that keeps them visible in tiny images. Glass calls Straw
 * and Wheel, while Fruit builds on Leaf. Scattered details come from an Rng seeded by a constant,
 * the size or an argument, so they do not depend on what was drawn before.
 */
#include "Motifs.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace artgen {

namespace {
constexpr double kPi = 3.14159265358979323846;

// Runs `draw` with the context turned by `angle` about (cx, cy).
template <typename F>
void Turned(cairo_t* cr, double cx, double cy, double angle, F draw) {
    // The turn has to end with this call, or whatever is drawn next would be turned as well.
    Saved saved(cr);
    // Cairo applies the last transform to the points first: they move so that (cx, cy) is the
    // origin, turn, then move back. `draw` can therefore use its ordinary coordinates. With an
    // angle of pi/2 the point (cx + 10, cy) lands on (cx, cy + 10), since y grows downwards.
    cairo_translate(cr, cx, cy);
    cairo_rotate(cr, angle);
    cairo_translate(cr, -cx, -cy);
    draw();
}

// The leaf is laid out flat to the right of (x, y) and then turned about that point, so (x, y) is
// the stalk end and stays put; a negative angle lifts the tip. The control points lie `width` off
// the axis but the curve reaches three quarters of that, so a width of 4 gives a leaf 6 across.
void Leaf(Canvas& c, double x, double y, double length, double width, double angle, Rgb colour) {
    Turned(c.cr, x, y, angle, [&] {
        cairo_move_to(c.cr, x, y);
        cairo_curve_to(c.cr, x + length * 0.3, y - width, x + length * 0.7, y - width, x + length, y);
        cairo_curve_to(c.cr, x + length * 0.7, y + width, x + length * 0.3, y + width, x, y);
        cairo_close_path(c.cr);
        c.Body(colour, std::max(0.8, c.line * 0.7));
        c.Line(x + length * 0.1, y, x + length * 0.85, y, Tint(colour, -0.35), std::max(0.6, width * 0.15), 0.7);
    });
}
}  // namespace

Rgb Gold() { return Byte(245, 190, 45); }
Rgb Silver() { return Byte(190, 198, 210); }
Rgb Copper() { return Byte(200, 110, 60); }

Rgb Skin(int tone) {
    static const Rgb tones[] = {Byte(250, 215, 185), Byte(235, 185, 140), Byte(195, 135, 90), Byte(130, 85, 55)};
    // Out of range tones take the nearest end: -1 gives the first entry and 9 the last.
    return tones[std::clamp(tone, 0, 3)];
}

// The darker disc set a tenth of r lower shows below the face as the coin's edge. An emblem name
// that matches no branch leaves a plain coin with its rim and shine.
void Coin(Canvas& c, double cx, double cy, double r, Rgb metal, const std::string& emblem) {
    c.Ellipse(cx, cy + r * 0.1, r, r);
    c.Fill(Tint(metal, -0.5));
    c.Circle(cx, cy, r);
    c.Ball(metal);
    c.Circle(cx, cy, r * 0.76);
    c.Stroke(Tint(metal, -0.3), std::max(0.8, r * 0.08), 0.8);
    const Rgb deep = Tint(metal, -0.3), lit = Tint(metal, 0.45);
    // `path` must only lay down a path, because it runs twice: once shifted up and left by 4% of r
    // for the lit copy, once in place for the dark face. The dark face covers all of the lit copy
    // but a thin sliver along the upper left.
    auto emboss = [&](auto path) {
        // Lit edge up left, the face pressed in.
        {
            Saved saved(c.cr);
            cairo_translate(c.cr, -r * 0.04, -r * 0.04);
            path();
            c.Fill(lit, 0.9);
        }
        path();
        c.Fill(deep);
    };
    if (emblem == "star") {
        emboss([&] { c.Star(cx, cy, r * 0.5, r * 0.21, 5); });
    } else if (emblem == "heart") {
        emboss([&] {
            const double s = r * 0.42;
            // Starts at the bottom tip, goes up round the left lobe to the notch at cy - 0.4s, and
            // mirrors the same offsets back down the right.
            cairo_move_to(c.cr, cx, cy + s);
            cairo_curve_to(c.cr, cx - s * 1.6, cy - s * 0.1, cx - s * 0.6, cy - s * 1.3, cx, cy - s * 0.4);
            cairo_curve_to(c.cr, cx + s * 0.6, cy - s * 1.3, cx + s * 1.6, cy - s * 0.1, cx, cy + s);
            cairo_close_path(c.cr);
        });
    } else if (emblem == "shell") {
        emboss([&] {
            const double s = r * 0.48;
            cairo_move_to(c.cr, cx, cy + s * 0.8);
            cairo_line_to(c.cr, cx - s, cy - s * 0.1);
            cairo_curve_to(c.cr, cx - s * 0.8, cy - s * 0.9, cx + s * 0.8, cy - s * 0.9, cx + s, cy - s * 0.1);
            cairo_close_path(c.cr);
        });
        // Ribs fan out from the shell's hinge, their far ends at -0.34r to 0.34r in steps of
        // 0.17r. They start at 0.38r, just inside the shell's lowest point at 0.48 * 0.8 = 0.384r,
        // and come after the emboss so that the dark face doesn't cover them.
        for (int i = -2; i <= 2; ++i)
            c.Line(cx, cy + r * 0.38, cx + i * r * 0.17, cy - r * 0.28, lit, std::max(0.6, r * 0.05), 0.8);
    } else if (emblem == "hole") {
        // Twelve dots, 30 degrees apart, ring the middle.
        for (int i = 0; i < 12; ++i) {
            const double a = i * kPi / 6;
            c.Circle(cx + std::cos(a) * r * 0.58, cy + std::sin(a) * r * 0.58, std::max(0.6, r * 0.06));
            c.Fill(deep);
        }
        // The hole is painted as a very dark square, not cut out, so the background doesn't show
        // through it. The light line along its lower side gives it depth.
        c.RoundRect(cx - r * 0.22, cy - r * 0.22, r * 0.44, r * 0.44, r * 0.05);
        c.Fill(Tint(metal, -0.7));
        c.Line(cx - r * 0.22, cy + r * 0.22, cx + r * 0.22, cy + r * 0.22, lit, std::max(0.6, r * 0.06), 0.9);
    }
    c.Shine(cx - r * 0.35, cy - r * 0.42, r * 0.38, r * 0.22, 0.75);
}

void StarShape(Canvas& c, double cx, double cy, double r, Rgb colour) {
    c.Star(cx, cy + r * 0.06, r, r * 0.45, 5);
    c.Ball(colour);
    // A ridge from each tip to the centre, lit on one side.
    for (int i = 0; i < 5; ++i) {
        // Angle -pi/2 points up, and each step adds 72 degrees. The ridges stop at 0.8r, short of
        // the tips at r, and share the star's centre, which sits 0.06r below cy.
        const double a = -kPi / 2 + i * 2 * kPi / 5;
        c.Line(cx, cy + r * 0.06, cx + std::cos(a) * r * 0.8, cy + r * 0.06 + std::sin(a) * r * 0.8,
               Tint(colour, 0.5), std::max(0.6, r * 0.06), 0.6);
    }
    c.Shine(cx - r * 0.2, cy - r * 0.2, r * 0.3, r * 0.2, 0.8);
}

Rgb FruitColour(const std::string& kind) {
    if (kind == "mango")
        return Byte(225, 55, 45);
    if (kind == "lemon")
        return Byte(250, 215, 45);
    if (kind == "lime")
        return Byte(135, 200, 50);
    if (kind == "plum")
        return Byte(135, 45, 120);
    if (kind == "strawberry")
        return Byte(230, 45, 60);
    if (kind == "melon")
        return Byte(60, 140, 60);
    if (kind == "coconut")
        return Byte(125, 80, 45);
    // Any other name gets this orange, and Fruit then draws it as a plain round fruit.
    return Byte(240, 140, 40);
}

// `r` is a scale more than a strict bound: the stem of a round fruit rises to cy - 1.1r, and a
// melon slice fills only the part from cy - 0.35r to cy + 0.65r.
void Fruit(Canvas& c, const std::string& kind, double cx, double cy, double r) {
    const Rgb colour = FruitColour(kind);
    const Rgb leafGreen = Byte(70, 160, 60);
    if (kind == "lemon") {
        c.Blob({{cx - r, cy}, {cx - r * 0.6, cy - r * 0.72}, {cx + r * 0.6, cy - r * 0.72}, {cx + r, cy},
                {cx + r * 0.6, cy + r * 0.72}, {cx - r * 0.6, cy + r * 0.72}});
        c.Ball(colour);
        Leaf(c, cx + r * 0.35, cy - r * 0.6, r * 0.7, r * 0.25, -0.6, leafGreen);
        c.Shine(cx - r * 0.3, cy - r * 0.3, r * 0.35, r * 0.18);
    } else if (kind == "strawberry") {
        // One closed outline from the bottom tip, up the left side, over the shoulders and back,
        // each left-hand offset mirrored on the right.
        cairo_move_to(c.cr, cx, cy + r);
        cairo_curve_to(c.cr, cx - r * 0.7, cy + r * 0.6, cx - r * 1.05, cy - r * 0.2, cx - r * 0.8, cy - r * 0.55);
        cairo_curve_to(c.cr, cx - r * 0.5, cy - r * 0.85, cx + r * 0.5, cy - r * 0.85, cx + r * 0.8, cy - r * 0.55);
        cairo_curve_to(c.cr, cx + r * 1.05, cy - r * 0.2, cx + r * 0.7, cy + r * 0.6, cx, cy + r);
        cairo_close_path(c.cr);
        c.Ball(colour);
        for (int i = 0; i < 9; ++i) {
            // Nine seeds in three rows of three: i % 3 picks the column, i / 3 the row, and the
            // middle row shifts right by 0.12r to break up the grid. Seed 4 is in the middle
            // column and row, so it lands at (cx + 0.12r, cy + 0.18r).
            const double sx = cx + ((i % 3) - 1) * r * 0.42 + (i / 3 % 2) * r * 0.12;
            const double sy = cy - r * 0.2 + (i / 3) * r * 0.38;
            c.Ellipse(sx, sy, std::max(0.5, r * 0.06), std::max(0.7, r * 0.09));
            c.Fill(Byte(255, 225, 110));
        }
        // Five leaves share one root and fan out either side of straight up, 0.55 radians apart,
        // so the outer two stand 1.1 radians from the vertical.
        for (int i = 0; i < 5; ++i)
            Leaf(c, cx, cy - r * 0.62, r * 0.55, r * 0.16, -kPi / 2 + (i - 2) * 0.55, leafGreen);
        c.Shine(cx - r * 0.35, cy - r * 0.2, r * 0.2, r * 0.3, 0.5);
    } else if (kind == "melon") {
        // A slice: rind, pale band and red flesh with seeds.
        const double my = cy - r * 0.35;
        // An arc from 0 to pi sweeps through the lower half because y grows downwards, and closing
        // it draws the slice's flat top. The new sub-path keeps cairo from joining the arc to a
        // point left over from earlier drawing.
        auto half = [&](double radius) {
            cairo_new_sub_path(c.cr);
            cairo_arc(c.cr, cx, my, radius, 0, kPi);
            cairo_close_path(c.cr);
        };
        half(r);
        c.Body(colour);
        // The three halves share a centre and shrink, so what stays visible of each is a band: the
        // rind is 0.14r wide and the pale layer 0.1r.
        half(r * 0.86);
        c.Fill(Byte(235, 245, 200));
        half(r * 0.76);
        c.Ball(Byte(240, 70, 80), 0);
        for (int i = 0; i < 5; ++i) {
            // Angles run from 0.2 pi to 0.8 pi, evenly about straight down, which keeps the seeds
            // clear of the flat top.
            const double a = kPi * (0.2 + 0.15 * i);
            c.Ellipse(cx + std::cos(a) * r * 0.45, my + std::sin(a) * r * 0.45, std::max(0.6, r * 0.06),
                      std::max(0.9, r * 0.1));
            c.Fill(Byte(40, 30, 30));
        }
    } else if (kind == "coconut") {
        c.Circle(cx, cy, r);
        c.Ball(colour);
        // Seeding from the size gives coconuts of one radius the same fibres; r = 12.5 seeds with
        // 1250. The cast needs an r that is not negative.
        Rng rng(uint32_t(r * 100));
        for (int i = 0; i < 14; ++i) {
            // The values are drawn in a fixed order: angle, distance, then the fibre's slant and
            // drop. An extra draw anywhere in this loop would move all the fibres after it.
            const double a = rng.Range(0, 2 * kPi), d = rng.Range(0.2, 0.9) * r;
            const double x = cx + std::cos(a) * d, y = cy + std::sin(a) * d;
            const double dx = rng.Range(-1, 1) * r * 0.2, dy = rng.Range(0.05, 0.2) * r;
            c.Line(x, y, x + dx, y + dy, Tint(colour, -0.45), std::max(0.5, r * 0.05), 0.7);
        }
        // The comparison i == 1 counts as 0 or 1 and lifts the second eye alone. From the centre,
        // the eyes sit at (-0.2r, -0.35r), (0.2r, -0.65r) and (-0.2r, -0.05r).
        for (int i = 0; i < 3; ++i) {
            c.Circle(cx - r * 0.2 + (i % 2) * r * 0.4, cy - r * 0.35 + (i / 2) * r * 0.3 - (i == 1) * r * 0.3,
                     std::max(0.7, r * 0.09));
            c.Fill(Byte(55, 30, 20));
        }
        c.Shine(cx - r * 0.35, cy - r * 0.4, r * 0.3, r * 0.18, 0.4);
    } else {
        // Round fruit: mango, lime, plum and the like.
        const double rx = kind == "mango" ? r * 0.92 : r, ry = r;
        // Lowering the centre by 0.05r and using 0.95 of the height keeps the bottom at cy + r and
        // puts the top at cy - 0.9r.
        c.Ellipse(cx, cy + r * 0.05, rx, ry * 0.95);
        c.Ball(colour);
        if (kind == "mango") {
            // A blush of orange up top.
            c.Ellipse(cx + r * 0.15, cy - r * 0.3, r * 0.55, r * 0.4);
            c.Fill(Byte(255, 170, 50), 0.45);
        }
        if (kind == "plum")
            c.Line(cx + r * 0.1, cy - r * 0.75, cx + r * 0.25, cy + r * 0.4, Tint(colour, -0.35),
                   std::max(0.6, r * 0.07), 0.6);
        if (kind == "lime")
            for (int i = 0; i < 6; ++i) {
                // Steps of 1.1 radians are slightly more than a sixth of a turn, so the pores
                // don't close into an even ring.
                c.Circle(cx + std::cos(i * 1.1) * r * 0.5, cy + std::sin(i * 1.1) * r * 0.5, std::max(0.5, r * 0.05));
                c.Fill(Tint(colour, -0.25), 0.6);
            }
        // The stem starts at 0.85r, just inside the fruit's top edge, so no gap shows between
        // them.
        c.Line(cx, cy - r * 0.85, cx + r * 0.12, cy - r * 1.1, Byte(100, 65, 35), std::max(0.8, r * 0.1));
        Leaf(c, cx + r * 0.1, cy - r * 0.95, r * 0.7, r * 0.22, -0.45, leafGreen);
        c.Shine(cx - r * 0.35, cy - r * 0.35, r * 0.32, r * 0.2);
    }
}

// Numbers other than 2 and 3 all give red, 0 included; Glass leaves the straw out when the pipe is
// 0 or less.
Rgb StrawColour(int pipe) {
    if (pipe == 2)
        return Byte(60, 175, 70);
    if (pipe == 3)
        return Byte(45, 110, 215);
    return Byte(225, 40, 50);
}

// `length` scales the straw but is not its full run. With 100, the bend is 45 right and 85 up from
// (x, y), and the end 73 right and 90 up, about 125 along the path.
void Straw(Canvas& c, double x, double y, double length, int pipe, double width) {
    const double ex = x + length * 0.45, ey = y - length * 0.85;
    // A bend near the top, the end pointing right.
    cairo_move_to(c.cr, x, y);
    cairo_line_to(c.cr, ex, ey);
    cairo_line_to(c.cr, ex + length * 0.28, ey - length * 0.05);
    c.Stroke(Tint(StrawColour(pipe), -0.55), width + 1.4);
    cairo_move_to(c.cr, x, y);
    cairo_line_to(c.cr, ex, ey);
    cairo_line_to(c.cr, ex + length * 0.28, ey - length * 0.05);
    c.Stroke({1, 1, 1}, width);
    // Stripes.
    Saved saved(c.cr);
    const double dashes[] = {width * 1.1, width * 1.1};
    // Equal dashes and gaps let the white stroke show between the coloured stripes. The dash and
    // cap settings would affect later strokes if they outlived this function, hence the saved
    // state.
    cairo_set_dash(c.cr, dashes, 2, 0);
    cairo_move_to(c.cr, x, y);
    cairo_line_to(c.cr, ex, ey);
    cairo_line_to(c.cr, ex + length * 0.28, ey - length * 0.05);
    // Butt caps keep the dashes to their length. At width 10 a dash and a gap are 11 each; round
    // or square caps would add 5 to both ends of a dash and leave a gap of 1.
    cairo_set_line_cap(c.cr, CAIRO_LINE_CAP_BUTT);
    cairo_set_source_rgb(c.cr, StrawColour(pipe).r, StrawColour(pipe).g, StrawColour(pipe).b);
    cairo_set_line_width(c.cr, width);
    cairo_stroke(c.cr);
}

namespace {
// The inside outline of a glass, as a path, for each kind.
void GlassPath(Canvas& c, const std::string& kind, double x, double y, double w, double h) {
    // Leaves a closed path on the context and paints nothing. Glass calls it three times, for the
    // tint, the clip and the outline, so the three always agree. Any kind other than "cocktail"
    // and "soda" gets the straight-sided shape.
    cairo_t* cr = c.cr;
    if (kind == "cocktail") {
        // A hurricane glass: a curvy bowl on a short stem and foot.
        const double bowlBottom = y + h * 0.72, cx = x + w / 2;
        cairo_move_to(cr, x + w * 0.12, y);
        cairo_line_to(cr, x + w * 0.88, y);
        // The control point at 1.02w lies outside the box, but it only pulls the curve; the bowl's
        // side itself stays within 0.9w.
        cairo_curve_to(cr, x + w * 0.8, y + h * 0.25, x + w * 1.02, y + h * 0.45, x + w * 0.72, bowlBottom);
        cairo_curve_to(cr, x + w * 0.62, bowlBottom + h * 0.05, x + w * 0.38, bowlBottom + h * 0.05, x + w * 0.28,
                       bowlBottom);
        cairo_curve_to(cr, x - w * 0.02, y + h * 0.45, x + w * 0.2, y + h * 0.25, x + w * 0.12, y);
        cairo_close_path(cr);
        (void)cx;
    } else if (kind == "soda") {
        // A tulip soda glass.
        cairo_move_to(cr, x + w * 0.05, y);
        cairo_line_to(cr, x + w * 0.95, y);
        // The bowl ends at 0.8h, the height at which Glass starts a soda glass's stem; the two
        // must change together.
        cairo_curve_to(cr, x + w * 0.95, y + h * 0.45, x + w * 0.62, y + h * 0.6, x + w * 0.64, y + h * 0.8);
        cairo_line_to(cr, x + w * 0.36, y + h * 0.8);
        cairo_curve_to(cr, x + w * 0.38, y + h * 0.6, x + w * 0.05, y + h * 0.45, x + w * 0.05, y);
        cairo_close_path(cr);
    } else {
        // A tumbler or a tall glass, a little wider at the mouth.
        const double taper = kind == "tall" ? 0.1 : 0.13;
        const double r = w * 0.12;
        // The taper comes off both sides at the foot: with w = 100 a tall glass narrows to 10..90
        // and a tumbler to 13..87. The last stretch of 0.12w on each side is rounded into the
        // base.
        cairo_move_to(cr, x, y);
        cairo_line_to(cr, x + w, y);
        cairo_line_to(cr, x + w * (1 - taper), y + h - r);
        cairo_curve_to(cr, x + w * (1 - taper), y + h, x + w * (1 - taper) - r, y + h, x + w * (1 - taper) - r, y + h);
        cairo_line_to(cr, x + w * taper + r, y + h);
        cairo_curve_to(cr, x + w * taper, y + h, x + w * taper, y + h - r, x + w * taper, y + h - r);
        cairo_close_path(cr);
    }
}
}  // namespace

// Paints from back to front: stem and foot, tinted bowl, drink with bubbles and ice, straw,
// outline and streak, then the wheel.
void Glass(Canvas& c, double x, double y, double w, double h, const GlassSpec& spec) {
    cairo_t* cr = c.cr;
    const Rgb rim = Byte(70, 95, 120);
    const bool stemmed = spec.kind == "cocktail" || spec.kind == "soda";
    // The bowl's box: stemmed glasses keep their lower part for the stem and foot.
    const double bh = h;
    if (stemmed) {
        // The stem must start no lower than the bowl ends, or a gap would show. A cocktail bowl
        // curves down to about 0.757h, just past the 0.75 used here.
        const double cx = x + w / 2, stemTop = y + h * (spec.kind == "soda" ? 0.8 : 0.75);
        c.Rect(cx - w * 0.05, stemTop, w * 0.1, y + h - stemTop - h * 0.06);
        c.Fill({0.85, 0.92, 0.98}, 0.9);
        // Centred at 0.95h with a half height of 0.05h, the foot rests exactly on the box's bottom
        // and covers the stem's lower end.
        c.Ellipse(cx, y + h - h * 0.05, w * 0.3, h * 0.05);
        c.Body({0.88, 0.94, 1}, std::max(0.8, c.line * 0.7));
        c.Line(cx - w * 0.05, stemTop, cx - w * 0.05, y + h - h * 0.08, rim, std::max(0.6, c.line * 0.5), 0.6);
        c.Line(cx + w * 0.05, stemTop, cx + w * 0.05, y + h - h * 0.08, rim, std::max(0.6, c.line * 0.5), 0.6);
    }
    // The glass's body seen through: a pale tint.
    GlassPath(c, spec.kind, x, y, w, bh);
    c.Fill({0.85, 0.93, 1}, 0.45);
    // The drink, clipped to the glass, up to its level.
    double x0, y0, x1, y1;
    {
        // The clip has to be gone before the straw and outline, which reach outside the bowl, so
        // it lives in this block.
        Saved saved(cr);
        GlassPath(c, spec.kind, x, y, w, bh);
        // The extents are read first because clipping uses up the path. They measure the bowl and
        // not the whole box: for a soda glass y1 is y + 0.8h, so a level of 1 fills the bowl and
        // the stem doesn't count.
        cairo_path_extents(cr, &x0, &y0, &x1, &y1);
        cairo_clip(cr);
        // Measured up from the bowl's bottom: with y0 = 10, y1 = 110 and a level of 0.7, the
        // surface is at 40. A level of 0 puts it at y1, where the clip hides the drink completely.
        const double top = y1 - (y1 - y0) * spec.level;
        // The drink overshoots the bowl by 2 at the sides and bottom, leaving the clip to shape
        // its edge.
        c.Rect(x0 - 2, top, x1 - x0 + 4, y1 - top + 2);
        c.Barrel(spec.liquid, 0);
        c.Rect(x0 - 2, top, x1 - x0 + 4, std::max(1.0, (y1 - y0) * 0.06));
        c.Fill(Tint(spec.liquid, 0.45), 0.9);
        if (spec.bubbles) {
            // The fixed seed gives glasses of the same size and level the same bubbles.
            Rng rng(7);
            for (int i = 0; i < 9; ++i) {
                const double bx = rng.Range(x0 + w * 0.2, x1 - w * 0.2), by = rng.Range(top + 2, y1 - 2);
                c.Circle(bx, by, std::max(0.6, w * rng.Range(0.03, 0.06)));
                c.Stroke({1, 1, 1}, std::max(0.5, w * 0.02), 0.8);
            }
        }
        if (spec.ice) {
            // Cubes floating at the surface.
            const double s = w * 0.3;
            for (int i = 0; i < 3; ++i) {
                // The outer two cubes stand 35% of their height above the surface, and the middle
                // one starts just under it. Cubes are 0.3w wide but 0.27w apart, so they overlap a
                // little, and the clip trims whatever passes the glass.
                const double ix = x + w * (0.18 + 0.27 * i), iy = top - s * 0.35 + (i % 2) * s * 0.4;
                Turned(cr, ix + s / 2, iy + s / 2, (i - 1) * 0.35, [&] {
                    c.RoundRect(ix, iy, s, s, s * 0.2);
                    c.Fill({0.92, 0.97, 1}, 0.85);
                    c.RoundRect(ix, iy, s, s, s * 0.2);
                    c.Stroke(Byte(120, 170, 210), std::max(0.6, c.line * 0.5), 0.9);
                    c.Line(ix + s * 0.2, iy + s * 0.25, ix + s * 0.5, iy + s * 0.25, {1, 1, 1}, std::max(0.6, s * 0.1));
                });
            }
        }
    }
    // Drawn after the clip has ended so the straw can leave the glass. Its foot is at 0.55h and it
    // rises 0.9 * 0.75h = 0.675h, so its end stands 0.125h above the mouth: 10 above a glass 80
    // high.
    if (spec.pipe > 0)
        Straw(c, x + w * 0.55, y + bh * 0.55, bh * 0.75, spec.pipe, std::max(1.5, w * 0.1));
    // The glass: outline and a vertical streak of light.
    GlassPath(c, spec.kind, x, y, w, bh);
    c.Stroke(rim, std::max(1.0, c.line * 0.8), 0.9);
    c.Ellipse(x + w / 2, y, w * 0.45, std::max(1.0, h * 0.035));
    c.Stroke(rim, std::max(0.7, c.line * 0.6), 0.7);
    // The streak's length comes from the bowl's measured height, which keeps it off the stem.
    c.Rect(x + w * 0.2, y + bh * 0.12, std::max(1.0, w * 0.08), (y1 - y0) * 0.6);
    c.Fill({1, 1, 1}, 0.6);
    if (spec.wheel)
        Wheel(c, x + w * 0.1, y + h * 0.02, w * 0.2, spec.wheelColour);
}

void Wheel(Canvas& c, double cx, double cy, double r, Rgb colour) {
    c.Circle(cx, cy, r);
    c.Body(colour, std::max(0.7, c.line * 0.6));
    c.Circle(cx, cy, r * 0.78);
    c.Fill(Tint(colour, 0.55));
    for (int i = 0; i < 6; ++i) {
        // Each of the six segments spans 60 degrees less 0.08 radians at either end, so the pale
        // disc beneath shows through as the membranes between them.
        const double a0 = i * kPi / 3 + 0.08, a1 = (i + 1) * kPi / 3 - 0.08;
        // With the centre as current point, cairo_arc first adds a line out to the arc's start,
        // which makes the path a wedge.
        cairo_move_to(c.cr, cx, cy);
        cairo_arc(c.cr, cx, cy, r * 0.7, a0, a1);
        cairo_close_path(c.cr);
        c.Fill(Tint(colour, 0.1));
    }
}

void Cloud(Canvas& c, double x, double y, double w, double h, Rgb fill, bool tail, uint32_t seed, double outline) {
    // A negative outline stands for the canvas's own line width; 0 is kept as given.
    if (outline < 0)
        outline = c.line;
    // The main body a little above the middle when there is a tail under it.
    const double bodyH = tail ? h * 0.78 : h;
    const double cx = x + w / 2, cy = y + bodyH / 2;
    const double pr = std::min(bodyH * 0.34, w * 0.3);
    // The ring of puff centres is drawn in by one puff radius and the rim, so the cloud's edge,
    // not the centres, comes out near the box.
    const double ax = w / 2 - pr - outline, ay = bodyH / 2 - pr - outline;
    Rng rng(seed);
    struct Puff {
        double x, y, r;
    };
    std::vector<Puff> puffs;
    // The ring's approximate circumference divided by a spacing of 1.1 radii, less than two radii,
    // so that neighbours overlap. For w = 200, h = 100, an outline of 2 and no tail, pr is 34, ax
    // 64 and ay 14; the circumference is about 291, and 291 / 37.4 gives 7 puffs.
    const int n = std::clamp(int(2 * kPi * std::sqrt((ax * ax + ay * ay) / 2) / (pr * 1.1)), 6, 22);
    for (int i = 0; i < n; ++i) {
        const double a = -kPi / 2 + i * 2 * kPi / n;
        // A negative sine means the upper half, where puffs are made larger (up to 1.155 pr) than
        // below (up to 0.99 pr), for a billowing top and a flatter base.
        const double r = pr * rng.Range(0.85, 1.1) * (std::sin(a) < 0 ? 1.05 : 0.9);
        puffs.push_back({cx + std::cos(a) * ax, cy + std::sin(a) * ay, r});
    }
    // A large disc in the middle closes the hollow that the ring of puffs would leave.
    puffs.push_back({cx, cy, std::min(ax + pr, ay + pr)});
    if (tail) {
        // The sizes keep the tail inside the box. With h = 100 the body ends at 78 and tr is 7.5,
        // so the first puff covers 75 to 90 and touches the body, and the second about 90.75 to
        // 99.75.
        const double tr = std::max(1.5, h * 0.075);
        puffs.push_back({cx - w * 0.16, y + bodyH + tr * 0.6, tr});
        puffs.push_back({cx - w * 0.24, y + bodyH + tr * 2.3, tr * 0.6});
    }
    // Outline as a rim around the union: every puff's stroke first, then every puff's fill.
    for (const Puff& p : puffs)
        c.Circle(p.x, p.y, p.r);
    // Half of each stroke falls inside its circle and is covered by the fill, so a double width
    // leaves a rim of `outline`. Stroking and filling puff by puff would instead leave rims
    // running across the neighbours.
    c.Stroke(Tint(fill, -0.55), outline * 2);
    for (const Puff& p : puffs)
        c.Circle(p.x, p.y, p.r);
    c.Gradient(Tint(fill, 0.35), Tint(fill, -0.12));
    // Soft light on the upper puffs.
    for (const Puff& p : puffs)
        if (p.y < cy - ay * 0.5)
            c.Shine(p.x - p.r * 0.2, p.y - p.r * 0.3, p.r * 0.6, p.r * 0.4, 0.45);
}

void Palm(Canvas& c, double x, double y, double height, double lean, Rgb leaves, Rgb trunk) {
    cairo_t* cr = c.cr;
    // The trunk takes 0.72 of the height. With a height of 100 and a lean of 0.5, its top is 17.5
    // to the right and 72 up.
    const double topX = x + lean * height * 0.35, topY = y - height * 0.72;
    const double tw = std::max(2.0, height * 0.06);
    // The trunk: a tapering bent column with rings across it.
    const int steps = 24;
    // Gives a point on the trunk: t runs from 0 at the foot to 1 at the top, side from -1 on the
    // left edge to 1 on the right. The sine term bends the middle and is zero at both ends, so
    // foot and top stay in place. With tw = 6 the half width goes from 6.6 down to 3.9.
    auto at = [&](double t, double side) {
        const double px = x + (topX - x) * t + std::sin(t * kPi) * lean * height * 0.08;
        const double py = y + (topY - y) * t;
        const double half = tw * (1.1 - 0.45 * t);
        return Pt{px + side * half, py};
    };
    cairo_move_to(cr, at(0, -1).x, at(0, -1).y);
    for (int i = 1; i <= steps; ++i)
        cairo_line_to(cr, at(double(i) / steps, -1).x, at(double(i) / steps, -1).y);
    // Returns down the right edge from the top; going up again would make the outline cross
    // itself.
    for (int i = steps; i >= 0; --i)
        cairo_line_to(cr, at(double(i) / steps, 1).x, at(double(i) / steps, 1).y);
    cairo_close_path(cr);
    c.Barrel(trunk, std::max(0.8, c.line * 0.7));
    // Ring spacing follows the trunk's thickness: height 100 gives tw = 6 and int(100 / 7.2) = 13.
    // The loop starts at 1, so 12 are drawn and none falls on the foot or the top.
    const int rings = std::clamp(int(height / (tw * 1.2)), 3, 40);
    for (int i = 1; i < rings; ++i) {
        const double t = double(i) / rings;
        const Pt l = at(t, -0.95), r = at(t, 0.95);
        cairo_move_to(cr, l.x, l.y);
        cairo_curve_to(cr, l.x, l.y + tw * 0.35, r.x, r.y + tw * 0.35, r.x, r.y);
        c.Stroke(Tint(trunk, -0.4), std::max(0.6, tw * 0.12), 0.8);
    }
    // Fronds around the top.
    const double angles[] = {-2.9, -2.4, -1.9, -1.25, -0.7, -0.25, 0.25, 2.75};
    for (double a : angles) {
        // Angles within 0.6 of straight up, here -1.9 and -1.25, get fronds of 85% length.
        const double len = height * 0.42 * (std::fabs(a + 1.57) < 0.6 ? 0.85 : 1.0);
        // Squashing the vertical part to 0.6 and adding 0.35 of the length makes the tips droop.
        // At height 100 the frond at 0.25 is 42 long and ends about 40.7 right of and 20.9 below
        // the crown.
        const double ex = topX + std::cos(a) * len, ey = topY + std::sin(a) * len * 0.6 + len * 0.35;
        const double mx = topX + std::cos(a) * len * 0.5, my = topY + std::sin(a) * len * 0.6 - len * 0.05;
        const double wid = height * 0.07;
        cairo_move_to(cr, topX, topY);
        // Out along the upper edge to the tip, then back along the lower one; the blade is
        // thickest around (mx, my).
        cairo_curve_to(cr, mx, my - wid, ex, ey - wid * 0.3, ex, ey);
        cairo_curve_to(cr, ex, ey, mx, my + wid, topX, topY + wid * 0.3);
        cairo_close_path(cr);
        c.Body(leaves, std::max(0.8, c.line * 0.7));
        cairo_move_to(cr, topX, topY);
        cairo_curve_to(cr, mx, my - wid * 0.2, ex, ey - wid * 0.1, ex, ey);
        c.Stroke(Tint(leaves, -0.35), std::max(0.6, wid * 0.12), 0.8);
    }
    for (int i = 0; i < 3; ++i) {
        // Three nuts, the middle one hanging lower, painted last so they hide where the fronds
        // meet.
        c.Circle(topX - tw * 0.8 + i * tw * 0.8, topY + tw * 0.7 + (i == 1) * tw * 0.4, tw * 0.75);
        c.Ball(Tint(trunk, -0.3), std::max(0.6, c.line * 0.5));
    }
}

// Draws the rig or cabin first and the hull over it. A style that is not "sail", "junk" or "yacht"
// becomes a boat with a cabin and funnel, though only "boat" itself gets the higher deck.
void Ship(Canvas& c, double x, double y, double w, double h, Rgb hull, const std::string& style, bool left) {
    cairo_t* cr = c.cr;
    Saved saved(cr);
    if (left) {
        // Maps each X to 2x + w - X, which flips the ship within its own box: for x = 10 and w =
        // 100, 10 goes to 110 and back. The translation must come before the scale, or it would be
        // mirrored too.
        cairo_translate(cr, 2 * x + w, 0);
        cairo_scale(cr, -1, 1);
    }
    const double lw = std::max(1.0, c.line * 0.8);
    const double deck = y + h * (style == "boat" ? 0.5 : 0.66), bottom = y + h * 0.94;
    // Hull, its bow to the right.
    auto hullPath = [&] {
        cairo_move_to(cr, x + w * 0.04, deck);
        cairo_line_to(cr, x + w * 0.99, deck - h * 0.05);
        cairo_curve_to(cr, x + w * 0.9, bottom - h * 0.05, x + w * 0.8, bottom, x + w * 0.7, bottom);
        cairo_line_to(cr, x + w * 0.16, bottom);
        cairo_curve_to(cr, x + w * 0.08, bottom, x + w * 0.05, deck + h * 0.1, x + w * 0.04, deck);
        cairo_close_path(cr);
    };
    if (style == "sail" || style == "junk") {
        const double mastX = x + w * 0.5, mastTop = y + h * 0.02;
        c.Line(mastX, deck, mastX, mastTop, Byte(110, 75, 45), std::max(1.5, w * 0.02));
        if (style == "sail") {
            // A main sail and a jib, both white, and a pennant.
            c.Poly({{mastX - w * 0.02, mastTop + h * 0.06}, {mastX - w * 0.02, deck - h * 0.06}, {x + w * 0.14, deck - h * 0.08}});
            c.Body(Byte(250, 248, 240), lw);
            c.Poly({{mastX + w * 0.02, mastTop + h * 0.1}, {mastX + w * 0.02, deck - h * 0.07}, {x + w * 0.9, deck - h * 0.09}});
            c.Body(Byte(245, 240, 225), lw);
            c.Poly({{mastX, mastTop}, {mastX + w * 0.1, mastTop + h * 0.04}, {mastX, mastTop + h * 0.08}});
            c.Fill(Byte(220, 60, 50));
        } else {
            // Battened sails and lanterns.
            for (int i = 0; i < 2; ++i) {
                const double sx = x + w * (0.22 + 0.36 * i), sw = w * 0.3;
                c.Poly({{sx, mastTop + h * 0.1}, {sx + sw, mastTop + h * 0.06}, {sx + sw * 1.05, deck - h * 0.08},
                        {sx - sw * 0.08, deck - h * 0.06}});
                c.Body(Tint(hull, 0.35), lw);
                for (int b = 1; b < 4; ++b) {
                    // Splits the sail into four strips. With y = 0 and h = 100, mastTop is 2 and
                    // deck 66, so the battens sit at 22.5, 35 and 47.5. Their ends spread with b
                    // because the sail widens downwards.
                    const double by = mastTop + h * 0.08 + b * (deck - mastTop - h * 0.14) / 4;
                    c.Line(sx - sw * 0.02 * b, by, sx + sw * (1 + 0.015 * b), by - h * 0.01, Tint(hull, -0.3), lw * 0.8);
                }
            }
            for (int i = 0; i < 3; ++i) {
                c.Circle(x + w * (0.2 + 0.3 * i), deck - h * 0.02, std::max(1.5, h * 0.045));
                c.Ball(Byte(255, 200, 80), lw * 0.6);
                c.Shine(x + w * (0.2 + 0.3 * i), deck - h * 0.02, h * 0.09, h * 0.09, 0.4);
            }
        }
    } else {
        // A cabin with windows; a yacht has a mast stub and a flag.
        const double cabinW = w * (style == "yacht" ? 0.45 : 0.32), cabinX = x + w * 0.3;
        // The cabin is 0.02h taller than its rise above the deck line, so its foot disappears
        // behind the hull painted later.
        c.RoundRect(cabinX, deck - h * 0.3, cabinW, h * 0.32, h * 0.06);
        c.Body(Byte(245, 245, 240), lw);
        for (int i = 0; i < 3; ++i) {
            c.RoundRect(cabinX + cabinW * (0.1 + 0.3 * i), deck - h * 0.24, cabinW * 0.2, h * 0.12, h * 0.03);
            c.Fill(Byte(70, 130, 180));
        }
        if (style == "yacht") {
            c.Line(cabinX + cabinW * 0.4, deck - h * 0.3, cabinX + cabinW * 0.4, y + h * 0.05, Byte(120, 120, 130), lw);
            c.Poly({{cabinX + cabinW * 0.4, y + h * 0.05}, {cabinX + cabinW * 0.65, y + h * 0.1}, {cabinX + cabinW * 0.4, y + h * 0.16}});
            c.Fill(Tint(hull, -0.1));
        } else {
            c.Line(cabinX + cabinW * 0.7, deck - h * 0.3, cabinX + cabinW * 0.7, deck - h * 0.45, Byte(60, 60, 70), lw * 1.5);
        }
    }
    // The hull goes on after the masts and cabin to cover their feet; it also hides the lower part
    // of a junk's lanterns.
    hullPath();
    c.Body(hull, lw);
    // A stripe and the waterline.
    c.Line(x + w * 0.08, deck + h * 0.08, x + w * 0.94, deck + h * 0.03, Tint(hull, -0.35), std::max(1.0, h * 0.05));
    for (int i = 0; i < 3 && style != "junk"; ++i) {
        c.Circle(x + w * (0.3 + 0.17 * i), deck + h * 0.17, std::max(1.0, h * 0.035));
        c.Fill(Byte(60, 80, 110));
    }
}

void Gull(Canvas& c, double cx, double cy, double span, double up, Rgb body) {
    cairo_t* cr = c.cr;
    const double lw = std::max(0.8, span * 0.03);
    const Rgb wing = Tint(body, -0.08), tip = Byte(60, 60, 70);
    // Far wing, body, near wing.
    auto wingPath = [&](double side, double lift) {
        // `side` is -1 for the left wing and 1 for the right, and a positive lift raises the tip
        // because y grows downwards. A span of 100 with a lift of 1 puts the tip 48 out and 30 up.
        const double wx = cx + side * span * 0.48, wy = cy - lift * span * 0.3;
        cairo_move_to(cr, cx - span * 0.06, cy);
        cairo_curve_to(cr, cx + side * span * 0.15, cy - lift * span * 0.25 - span * 0.05, wx - side * span * 0.1,
                       wy - span * 0.05, wx, wy);
        cairo_curve_to(cr, wx - side * span * 0.1, wy + span * 0.06, cx + side * span * 0.15, cy - lift * span * 0.1,
                       cx + span * 0.06, cy + span * 0.02);
        cairo_close_path(cr);
    };
    // The far wing comes before the body and the near wing after it, so that the body hides one
    // root and the other lies over the body.
    wingPath(-1, up);
    c.Body(Tint(wing, -0.1), lw);
    c.Ellipse(cx, cy + span * 0.02, span * 0.2, span * 0.075);
    c.Body(body, lw);
    c.Circle(cx + span * 0.19, cy - span * 0.02, span * 0.07);
    c.Body(body, lw);
    c.Poly({{cx + span * 0.25, cy - span * 0.03}, {cx + span * 0.34, cy - span * 0.005}, {cx + span * 0.25, cy + span * 0.01}});
    c.Fill(Byte(245, 170, 40));
    c.Circle(cx + span * 0.2, cy - span * 0.035, std::max(0.5, span * 0.012));
    c.Fill(Byte(20, 20, 20));
    wingPath(1, up);
    c.Body(wing, lw);
    // Dark wing tips.
    c.Circle(cx + span * 0.45, cy - up * span * 0.3, span * 0.05);
    c.Fill(tip, 0.8);
}

void SunDisc(Canvas& c, double cx, double cy, double r, Rgb colour) {
    {
        Saved saved(c.cr);
        // The glow starts at 0.8r, under the disc, so no seam shows at the disc's edge, and fades
        // to nothing at 2.2r, the radius filled below, so it has no hard border.
        cairo_pattern_t* glow = cairo_pattern_create_radial(cx, cy, r * 0.8, cx, cy, r * 2.2);
        cairo_pattern_add_color_stop_rgba(glow, 0, colour.r, colour.g, colour.b, 0.55);
        cairo_pattern_add_color_stop_rgba(glow, 1, colour.r, colour.g, colour.b, 0);
        cairo_set_source(c.cr, glow);
        // The context holds its own reference to the pattern once it is the source, so this one
        // can be dropped before the fill.
        cairo_pattern_destroy(glow);
        cairo_arc(c.cr, cx, cy, r * 2.2, 0, 2 * kPi);
        cairo_fill(c.cr);
    }
    c.Circle(cx, cy, r);
    c.Ball(Tint(colour, 0.2), 0);
    c.Shine(cx - r * 0.25, cy - r * 0.3, r * 0.5, r * 0.35, 0.5);
}

void Waves(Canvas& c, double x, double y, double w, double h, Rgb light, uint32_t seed, double alpha) {
    Rng rng(seed);
    // One crest per 1800 square units: a band of 400 by 90 gets 20. The limits give a tiny band 4
    // and cap a huge one at 400.
    const int count = std::clamp(int(w * h / 1800), 4, 400);
    for (int i = 0; i < count; ++i) {
        // `t` sets the height in the band and the sense of distance together. Towards the bottom
        // the base length grows from 8 to 38, the line from 0.8 to 2.2, and the opacity from half
        // of alpha to all of it.
        const double t = rng.Next();
        const double wy = y + h * t;
        const double len = (8 + 30 * t) * rng.Range(0.7, 1.3);
        const double wx = x + rng.Next() * w;
        cairo_move_to(c.cr, wx - len / 2, wy);
        cairo_curve_to(c.cr, wx - len / 4, wy - len * 0.12, wx + len / 4, wy - len * 0.12, wx + len / 2, wy);
        c.Stroke(light, std::max(0.8, 0.6 + 1.6 * t), alpha * (0.5 + 0.5 * t));
    }
}

}  // namespace artgen

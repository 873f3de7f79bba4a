// The bar's decor in each grade: its wall along the sea, the guests' and the waiter's floors, the
// guests' and monkeys' tables, the cabinets the stations stand on, the bar counter, the places of
// stations not bought yet and the waiter's trays.
#include "Art.h"
#include "Motifs.h"

#include <algorithm>
#include <cmath>

namespace artgen {

namespace {
// The fraction is cut off before clamping, so 1.9 counts as 1, and 7 as 2.
int Grade(const Piece& p) { return std::clamp(int(p.opt.Number("grade", 0)), 0, 2); }

// Draws short, slightly wavy strokes inside the given box. The seed alone fixes the random
// numbers, so callers pass a different one for each plank to vary the pattern and still get the
// same picture on every run.
void Grain(Canvas& c, double x, double y, double w, double h, Rgb wood, uint32_t seed, int lines) {
    Rng rng(seed);
    for (int i = 0; i < lines; ++i) {
        // The declarations are evaluated in order, which fixes the order of the draws. A stroke
        // can start at 0.7 of the width and be 0.4 long, so its end is held 2 short of the right
        // edge when drawn.
        const double gy = y + rng.Range(0.15, 0.85) * h, gx = x + rng.Range(0, 0.7) * w, len = rng.Range(0.15, 0.4) * w;
        cairo_move_to(c.cr, gx, gy);
        cairo_curve_to(c.cr, gx + len * 0.3, gy - 1, gx + len * 0.6, gy + 1, std::min(x + w - 2, gx + len), gy);
        c.Stroke(Tint(wood, -0.25), 0.8, 0.55);
    }
}

// The wall between the sea and the guests: grade 0 a plank fence, 1 a balustrade, 2 a painted
// wall with flower boxes. Opaque below its top few pixels, which the sea shows through.
void Wall(const Piece& p) {
    Canvas& c = p.c;
    const double w = p.w, h = p.h;
    const Rgb col = p.colour;
    const int grade = Grade(p);
    // The wall proper starts here; only posts, balls and flower boxes rise above it.
    const double top = 8;
    if (grade == 0) {
        c.Rect(0, top + 2, w, h - top - 2);
        c.Body(col, 1.2);
        for (double x = 0; x < w; x += 32) {
            c.Line(x, top + 3, x, h - 1, Tint(col, -0.35), 1.2, 0.8);
            // The plank's x serves as its seed, so neighbouring planks differ.
            Grain(c, x, top + 2, 32, h - top - 2, col, uint32_t(x), 2);
        }
        // Posts come after the planks to cover them, centred on every fourth plank: x = 16, 144,
        // 272.
        for (double x = 16; x < w; x += 128) {
            c.RoundRect(x - 5, 1, 10, h - 1, 2);
            c.Body(Tint(col, -0.15), 1.2);
        }
    } else if (grade == 1) {
        c.Rect(0, h - 10, w, 10);
        c.Body(Tint(col, -0.1), 1.2);
        c.Rect(0, top, w, 8);
        c.Body(Tint(col, 0.1), 1.2);
        // Between the rails: the balusters over a darker backing.
        c.Rect(0, top + 8, w, h - top - 18);
        // The backing fills y = 16 to h - 10, exactly the space between the two rails.
        c.Fill(Tint(col, -0.55));
        for (double x = 10; x < w; x += 20) {
            // Six points, 3 either side of the axis at the ends and 5 at top + 15, so the baluster
            // bulges near its top.
            c.Blob({{x - 3, top + 8}, {x + 3, top + 8}, {x + 5, top + 15}, {x + 3, h - 10}, {x - 3, h - 10}, {x - 5, top + 15}});
            c.Barrel(col, 1);
        }
        // Drawn last, so that each post and its ball hide the rails and balusters behind them.
        for (double x = 64; x < w; x += 256) {
            c.RoundRect(x - 7, 0, 14, h, 2);
            c.Body(Tint(col, -0.1), 1.2);
            c.Circle(x, 3, 5);
            c.Ball(Tint(col, 0.1), 1);
        }
    } else {
        c.Rect(0, top, w, h - top);
        c.Body(col, 1.2);
        c.Rect(0, top, w, 5);
        c.Fill(Tint(col, 0.35));
        // Shells set in the wall and flower boxes along its top.
        for (double x = 40; x < w; x += 160) {
            c.RoundRect(x - 26, 2, 52, 10, 2);
            c.Body(Byte(150, 100, 60), 1);
            const Rgb petals[] = {Byte(250, 90, 120), Byte(250, 220, 80), Byte(255, 255, 255)};
            for (int i = 0; i < 5; ++i) {
                c.Circle(x - 20 + i * 10, 3, 3.5);
                c.Fill(Byte(70, 150, 60));
                // Blossoms sit on the green circles at alternating heights of 1.5 and 2.5, and
                // take the three colours in turn.
                c.Circle(x - 20 + i * 10, 1.5 + (i % 2), 2.2);
                c.Fill(petals[i % 3]);
            }
        }
        // Starts 80 after the first flower box with the same spacing of 160, so each shell falls
        // midway between box positions.
        for (double x = 120; x < w; x += 160) {
            const double y = top + (h - top) / 2 + 2;
            c.Poly({{x, y + 8}, {x - 8, y - 2}, {x + 8, y - 2}});
            c.Body(Byte(250, 225, 215), 1);
            for (int i = -1; i <= 1; ++i)
                c.Line(x, y + 7, x + i * 5, y - 1, Byte(220, 170, 160), 0.8);
        }
    }
}

// A floor: style=sand (ripples and shells), deck (planks), boards (the bar's own floor: wide
// warm boards) or tiles.
void Floor(const Piece& p) {
    Canvas& c = p.c;
    const double w = p.w, h = p.h;
    const Rgb col = p.colour;
    // Any style other than the three tested below ends up as tiles.
    const std::string style = p.opt.Get("style", "deck");
    c.Rect(0, 0, w, h);
    c.Gradient(Tint(col, -0.06), Tint(col, 0.06));
    // Seeded from the red channel and the height: red 1 and height 300 give 255 * 131 + 300 =
    // 33705. Floors that differ only in width, green or blue therefore draw from the same number
    // sequence.
    Rng rng(uint32_t(col.r * 255) * 131 + uint32_t(h));
    if (style == "sand") {
        for (int i = 0; i < 1400; ++i) {
            // All sand details share one generator, so one more or one fewer draw in this loop
            // would move every later speck, ripple and shell.
            const double x = rng.Next() * w, y = rng.Next() * h, r = rng.Range(0.5, 1.3);
            c.Circle(x, y, r);
            c.Fill(rng.Next() < 0.5 ? Tint(col, -0.18) : Tint(col, 0.3), 0.7);
        }
        for (int i = 0; i < 40; ++i) {
            const double x = rng.Next() * w, y = rng.Next() * h, len = rng.Range(30, 90);
            cairo_move_to(p.cr, x, y);
            cairo_curve_to(p.cr, x + len * 0.3, y - 3, x + len * 0.6, y + 3, x + len, y);
            c.Stroke(Tint(col, -0.12), 1.5, 0.6);
        }
        for (int i = 0; i < 8; ++i) {
            // The margins keep the shells clear of the edges, which needs a floor at least 40 wide
            // and 30 high.
            const double x = rng.Range(20, w - 20), y = rng.Range(15, h - 15);
            c.Poly({{x, y + 5}, {x - 5, y - 1}, {x + 5, y - 1}});
            c.Body(Byte(250, 225, 215), 0.8);
        }
    } else if (style == "deck" || style == "boards") {
        const bool boards = style == "boards";
        const double plank = boards ? 31 : 22;
        for (double y = 0; y < h; y += plank) {
            // The first joint of a row depends on its y, not on the generator. Boards, 31 high,
            // start at 0, 66.3, 132.6 and 38.9, so their joints do not line up from row to row.
            const double offset = std::fmod(y * 7.3, 160);
            c.Rect(0, y, w, plank);
            if (boards)
                c.Gradient(Tint(col, -0.1), Tint(col, -0.22));
            else
                c.Gradient(Tint(col, 0.05), Tint(col, -0.08));
            c.Line(0, y, w, y, Tint(col, -0.4), 1.2, 0.8);
            for (double x = offset; x < w; x += 180) {
                c.Line(x, y, x, y + plank, Tint(col, -0.4), 1.2, 0.8);
                for (int k = 0; k < 2; ++k) {
                    // Two nails beside each joint, 5 and 17 below the plank's top, which fits even
                    // the 22 high deck plank.
                    c.Circle(x + 4, y + 5 + k * 12, 1.2);
                    c.Fill(Tint(col, -0.5));
                }
            }
            // Grain goes on after the plank's gradient, which would otherwise paint over it; the
            // row's y varies the seed.
            Grain(c, 0, y, w, plank, col, uint32_t(y) + 5, 10);
        }
    } else {
        const double s = 48;
        for (double y = 0; y < h; y += s)
            for (double x = 0; x < w; x += s) {
                // Column plus row decides the shade: the top left tile is light, and its right and
                // lower neighbours are dark.
                const bool dark = (int(x / s) + int(y / s)) % 2;
                // Each tile is inset by 1 on every side; the joint lines of width 2 drawn
                // afterwards run along the gaps.
                c.Rect(x + 1, y + 1, s - 2, s - 2);
                c.Gradient(Tint(col, dark ? -0.08 : 0.22), Tint(col, dark ? -0.16 : 0.12));
                if (!dark) {
                    c.Star(x + s / 2, y + s / 2, s * 0.22, s * 0.09, 4);
                    c.Fill(Tint(col, -0.12), 0.6);
                }
            }
        // Includes h itself, so a height that is a multiple of 48 also gets its closing line.
        for (double y = 0; y <= h; y += s)
            c.Line(0, y, w, y, Tint(col, -0.4), 2, 0.6);
        for (double x = 0; x <= w; x += s)
            c.Line(x, 0, x, h, Tint(col, -0.4), 2, 0.6);
    }
    // A soft shade along the top edge, where the wall or the counter meets the floor.
    c.Rect(0, 0, w, 16);
    // Painted last so that it darkens every style alike: 0.25 at the top edge, half of that at 8
    // and nothing at 16.
    c.Gradient({0, 0, 0}, {0, 0, 0}, 0.25, 0);
}

// A guests' table: grade 1 plain wood, 2 with a cloth and a flower.
void Table(const Piece& p) {
    Canvas& c = p.c;
    const double w = p.w, h = p.h, l = c.line;
    const int grade = Grade(p);
    c.Shadow(w / 2, h - 5, w * 0.45, 5);
    // The legs mirror each other, from 0.14 to 0.2 and from 0.8 to 0.86 of the width. They come
    // first so that the front edge painted later covers their upper ends.
    for (int i = 0; i < 2; ++i) {
        c.Rect(i ? w * 0.8 : w * 0.14, h * 0.45, w * 0.06, h * 0.48);
        c.Barrel(Tint(p.colour, -0.25), l * 0.8);
    }
    c.RoundRect(l, h * 0.12, w - 2 * l, h * 0.26, 6);
    c.Body(Tint(p.colour, 0.15), l);
    // A fixed seed gives all tables of the same size the same grain.
    Grain(c, l, h * 0.12, w - 2 * l, h * 0.26, p.colour, 3, 6);
    c.Rect(w * 0.04, h * 0.36, w * 0.92, h * 0.16);
    c.Body(Tint(p.colour, -0.15), l);
    // Grade 0 is drawn just like grade 1.
    if (grade == 2) {
        // The cloth widens from 0.8 of the width at the back to 0.86 at its lower hem, so it seems
        // to hang towards the viewer.
        c.Poly({{w * 0.1, h * 0.12}, {w * 0.9, h * 0.12}, {w * 0.93, h * 0.56}, {w * 0.07, h * 0.56}});
        c.Body(Byte(250, 248, 240), l);
        for (double x = w * 0.12; x < w * 0.9; x += 12) {
            c.Line(x, h * 0.14, x + 2, h * 0.54, Byte(225, 80, 80), 2.2, 0.8);
        }
        c.Ellipse(w * 0.5, h * 0.12, 6, 2.5);
        c.Fill(Byte(120, 170, 210));
        for (int i = 0; i < 3; ++i) {
            c.Circle(w * 0.5 + (i - 1) * 4, h * 0.02 + (i % 2) * 2 + 2, 2.8);
            c.Fill(Byte(250, 110, 140));
        }
    }
    c.Shine(w * 0.35, h * 0.18, w * 0.2, h * 0.05, 0.35);
}

// The monkeys' table: a stump with a leaf on it.
void MonkeyTable(const Piece& p) {
    Canvas& c = p.c;
    const double w = p.w, h = p.h, l = c.line;
    c.Shadow(w / 2, h - 4, w * 0.45, 4);
    c.Rect(w * 0.16, h * 0.3, w * 0.68, h * 0.6);
    c.Barrel(Tint(p.colour, -0.1), l);
    // Centred on the trunk's upper edge and slightly wider than the trunk (0.36 against 0.34 of
    // the width to each side), so it hides the square corners.
    c.Ellipse(w / 2, h * 0.3, w * 0.36, h * 0.2);
    c.Body(Tint(p.colour, 0.35), l);
    // Rings at one and two thirds of the top's size; the third would coincide with its outline.
    for (int i = 1; i < 3; ++i) {
        c.Ellipse(w / 2, h * 0.3, w * 0.36 * i / 3, h * 0.2 * i / 3);
        c.Stroke(Tint(p.colour, -0.1), 0.9, 0.8);
    }
    // The second curve returns to the starting point, so the outline meets at the leaf's tip
    // without closing the path.
    cairo_move_to(p.cr, w * 0.3, h * 0.28);
    cairo_curve_to(p.cr, w * 0.45, h * 0.1, w * 0.7, h * 0.14, w * 0.78, h * 0.3);
    cairo_curve_to(p.cr, w * 0.6, h * 0.38, w * 0.45, h * 0.38, w * 0.3, h * 0.28);
    c.Body(Byte(90, 170, 70), 1);
}

// A cabinet the stations stand on: grade 0 two crates, 1 a cabinet with doors, 2 a tiled one.
void Furniture(const Piece& p) {
    Canvas& c = p.c;
    const double w = p.w, h = p.h, l = c.line;
    const int grade = Grade(p);
    if (grade == 0) {
        for (int i = 0; i < 2; ++i) {
            // The crates share the middle: with w = 100 and l = 2 they cover 2 to 50 and 50 to 98.
            const double x = l + i * (w / 2 - l);
            c.Rect(x, h * 0.1, w / 2 - l, h * 0.86);
            c.Body(p.colour, l);
            for (int k = 1; k < 3; ++k)
                c.Line(x + 2, h * (0.1 + 0.29 * k), x + w / 2 - l - 2, h * (0.1 + 0.29 * k), Tint(p.colour, -0.35), 1);
            c.Line(x + 2, h * 0.12, x + w / 2 - l - 2, h * 0.94, Tint(p.colour, -0.3), 1.5, 0.7);
        }
        // Crates have no separate worktop or doors, so the rest applies to grades 1 and 2 only.
        return;
    }
    c.Rect(l, h * 0.2, w - 2 * l, h * 0.76);
    c.Body(p.colour, l);
    for (int i = 0; i < 2; ++i) {
        // Doors span 0.08 to 0.48 and 0.52 to 0.92 of the width; the knobs at 0.44 and 0.56 sit on
        // either side of the gap.
        c.RoundRect(w * (0.08 + 0.44 * i), h * 0.32, w * 0.4, h * 0.56, 3);
        c.Body(Tint(p.colour, grade == 2 ? 0.25 : 0.1), l * 0.8);
        c.Circle(w * (0.44 + 0.12 * i) - (i ? 0 : 0), h * 0.6, 1.8);
        c.Ball(Gold(), 0.7);
    }
    // This path stays pending until a branch below paints it. Body has to come before the tile
    // lines, because the first Line would otherwise stroke and use up the worktop as well.
    c.RoundRect(0.5, h * 0.06, w - 1, h * 0.18, 3);
    if (grade == 2) {
        c.Body(Byte(240, 240, 235), l);
        for (double x = 8; x < w; x += 10)
            c.Line(x, h * 0.07, x, h * 0.23, Byte(90, 160, 200), 1, 0.7);
    } else {
        c.Body(Tint(p.colour, -0.2), l);
    }
}

// The bar counter: grade 0 planks, 1 polished with a brass rail, 2 painted with bamboo.
void Counter(const Piece& p) {
    Canvas& c = p.c;
    const double w = p.w, h = p.h, l = c.line;
    const int grade = Grade(p);
    c.Rect(l, h * 0.22, w - 2 * l, h * 0.74);
    c.Body(p.colour, l);
    if (grade == 0) {
        // Five seams divide the front into six planks.
        for (int i = 1; i < 6; ++i)
            c.Line(w * i / 6, h * 0.25, w * i / 6, h * 0.94, Tint(p.colour, -0.35), 1);
    } else if (grade == 1) {
        // The panels cover 0.06 to 0.32, 0.37 to 0.63 and 0.68 to 0.94 of the width.
        for (int i = 0; i < 3; ++i) {
            c.RoundRect(w * (0.06 + 0.31 * i), h * 0.36, w * 0.26, h * 0.5, 2);
            c.Stroke(Tint(p.colour, -0.35), 1.2);
        }
        c.Line(w * 0.04, h * 0.9, w * 0.96, h * 0.9, Gold(), 2.2);
    } else {
        // Canes are 6 wide at a step of 9, which leaves 3 of the painted front showing between
        // them.
        for (double x = 6; x < w; x += 9) {
            c.RoundRect(x - 3, h * 0.28, 6, h * 0.66, 3);
            c.Barrel(Byte(200, 170, 90), 0.8);
            c.Line(x - 3, h * 0.6, x + 3, h * 0.6, Byte(140, 110, 50), 0.8);
        }
    }
    // The top overlaps the front, which starts at 0.22 of the height, so it must be painted after
    // it.
    c.RoundRect(0.5, h * 0.06, w - 1, h * 0.2, 3);
    c.Body(Tint(p.colour, grade == 2 ? 0.3 : 0.15), l);
    c.Shine(w * 0.3, h * 0.12, w * 0.2, h * 0.04, 0.4);
}

// Where a station not bought yet will stand: a dashed outline on the floor; the tree's is a
// patch of earth with a sprout.
void Spot(const Piece& p) {
    Canvas& c = p.c;
    const double w = p.w, h = p.h;
    if (p.opt.Has("tree")) {
        c.Ellipse(w / 2, h / 2, w / 2 - 2, h / 2 - 2);
        c.Body(Tint(p.colour, -0.3), 1.2);
        Rng rng(5);
        for (int i = 0; i < 30; ++i) {
            // The corners of this range just touch an ellipse filling the whole image, as 0.8
            // squared plus 0.6 squared is 1, so the crumbs keep to the shape of the patch.
            const double x = w / 2 + rng.Range(-0.4, 0.4) * w, y = h / 2 + rng.Range(-0.3, 0.3) * h, r = rng.Range(0.8, 1.8);
            c.Circle(x, y, r);
            c.Fill(Tint(p.colour, -0.5), 0.7);
        }
        c.Line(w / 2, h * 0.55, w / 2, h * 0.2, Byte(70, 140, 50), 2);
        for (int i = 0; i < 2; ++i) {
            // Mirrors the same leaf to the left and the right of the stem.
            const double s = i ? 1 : -1;
            cairo_move_to(p.cr, w / 2, h * 0.3);
            cairo_curve_to(p.cr, w / 2 + s * 4, h * 0.1, w / 2 + s * 10, h * 0.1, w / 2 + s * 12, h * 0.2);
            cairo_curve_to(p.cr, w / 2 + s * 8, h * 0.35, w / 2 + s * 4, h * 0.35, w / 2, h * 0.3);
            c.Body(Byte(100, 180, 70), 1);
        }
        return;
    }
    c.RoundRect(2, 2, w - 4, h - 4, std::min(w, h) * 0.2);
    c.Fill(p.colour, 0.45);
    // Restores the context on return; otherwise the dashes would carry over into whatever is
    // stroked next.
    Saved saved(p.cr);
    // Stroke's round caps lengthen each dash by half the line width at both ends, so at width 2
    // the pattern shows as 8 on and 2 off.
    const double dashes[] = {6, 4};
    cairo_set_dash(p.cr, dashes, 2, 0);
    // The path is built again because Fill used up the first one.
    c.RoundRect(2, 2, w - 4, h - 4, std::min(w, h) * 0.2);
    c.Stroke(Tint(p.colour, -0.45), 2, 0.9);
}

// The waiter's tray of n places, seen from above at a slant.
void Tray(const Piece& p) {
    Canvas& c = p.c;
    const double w = p.w, h = p.h, l = c.line;
    const int n = std::clamp(int(p.opt.Number("n", 2)), 1, 4);
    // A flat dark copy set slightly lower than the tray, so only its lower rim shows as a shadow.
    c.Ellipse(w / 2, h * 0.58, w / 2 - 1, h * 0.36);
    c.Fill({0, 0, 0}, 0.25);
    c.Ellipse(w / 2, h * 0.5, w / 2 - 1, h * 0.4);
    c.Body(Byte(200, 205, 215), l);
    c.Ellipse(w / 2, h * 0.47, w / 2 - 6, h * 0.28);
    c.Fill(Byte(228, 232, 240));
    for (int i = 0; i < n; ++i) {
        // Centres the row for any n: 2 places lie 0.13 of the width either side of the middle, 3
        // at -0.26, 0 and 0.26. With 4, the outer rings still end 0.02 inside the image.
        const double x = w / 2 + (i - (n - 1) / 2.0) * w * 0.26;
        c.Ellipse(x, h * 0.47, w * 0.09, h * 0.14);
        c.Stroke(p.colour, 2);
    }
    c.Shine(w * 0.35, h * 0.32, w * 0.15, h * 0.06, 0.6);
}
}  // namespace

// The painters above are local to this source file, so this table is how other code reaches them;
// a new one needs its own line here.
void AddDecorPainters(Painters& table) {
    table["wall"] = Wall;
    table["floor"] = Floor;
    table["table"] = Table;
    table["monkeytable"] = MonkeyTable;
    table["furniture"] = Furniture;
    table["counter"] = Counter;
    table["spot"] = Spot;
    table["tray"] = Tray;
}

}  // namespace artgen

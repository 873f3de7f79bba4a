// The monkeys who come for fruit, the dog who runs after coins, and the soft shadows under
// everyone.
#include "Art.h"
#include "Motifs.h"

#include <algorithm>
#include <cmath>

namespace artgen {

namespace {
// Draws one frame of an animal or shadow per call, working the whole pose out from the Piece and
// keeping nothing between calls. AddAnimalPainters puts the three painters into the table. Monkey
// and Dog turn frame and frames into a phase, and its sine drives legs, arms, tails and wagging,
// so a strip loops without a jump. Facing supplies a turn factor that blends the front view into
// the profile, while Limb and Eyes draw the shared parts. Order matters throughout: later shapes
// cover earlier ones, so tails and legs usually come before the body, and the head after it.
constexpr double kPi = 3.14159265358979323846;

// Strokes the same line twice, first dark and 2.4 wider, then in the colour itself, which leaves
// an outline of 1.2 on either side. The path is built anew for each pass.
void Limb(Canvas& c, std::initializer_list<Pt> points, double width, Rgb colour) {
    for (int pass = 0; pass < 2; ++pass) {
        c.Poly(points, false);
        c.Stroke(pass ? colour : Tint(colour, -0.6), pass ? width : width + 2.4);
    }
}

// Facing from the direction word: 0 towards the viewer, 1 in profile; behind for u and ur.
void Facing(const std::string& dir, double& turn, bool& back) {
    // The diagonals get 0.5, and a word not listed here falls back to the front view.
    turn = dir == "r" ? 1 : (dir == "dr" || dir == "ur") ? 0.5 : 0;
    back = dir == "u" || dir == "ur";
}

// With oneEye the loop starts at 1, so just the eye at cx + spread is drawn. A closed eye is a
// flat line at least 1 thick: a radius of 1.6 would give 0.8 and is raised to 1.
void Eyes(Canvas& c, double cx, double cy, double spread, double r, bool closed, bool oneEye) {
    for (int i = oneEye ? 1 : 0; i < 2; ++i) {
        const double ex = cx + (i ? spread : -spread);
        if (closed) {
            c.Line(ex - r, cy, ex + r, cy, Byte(40, 25, 20), std::max(1.0, r * 0.5));
            continue;
        }
        c.Ellipse(ex, cy, r, r * 1.2);
        c.Fill(Byte(40, 25, 20));
        c.Circle(ex - r * 0.3, cy - r * 0.4, r * 0.35);
        c.Fill({1, 1, 1});
    }
}

// The monkey: act=stand|run, dir for a run. Units: the frame's own pixels (64 by 64).
void Monkey(const Piece& p) {
    const Rgb fur = p.colour, face = Byte(240, 205, 160);
    double turn = 0;
    bool back = false;
    const bool run = p.opt.Get("act") == "run";
    // A standing monkey ignores dir and keeps the front view.
    if (run)
        Facing(p.opt.Get("dir", "d"), turn, back);
    // One full turn over the strip: with 8 frames, frame 2 gives a quarter turn and s = 1. The max
    // keeps a frame count of 0 from dividing by zero.
    const double phase = 2 * kPi * p.frame / std::max(1, p.frames);
    const double s = std::sin(phase);
    Saved saved(p.cr);
    cairo_scale(p.cr, p.w / 64.0, p.h / 64.0);
    const double bob = run ? 1.5 * std::fabs(std::cos(phase)) : 0.5 * std::sin(phase);
    // Puts the origin at the feet, so heights above the ground are negative from here on. A run
    // rises twice per loop, highest when the legs pass each other (s = 0).
    cairo_translate(p.cr, 32, 62 - bob);
    Canvas& c = p.c;
    const double lw = 1.3;
    // The tail, curling behind.
    const double tailSide = back ? 0 : -1;
    // The same curve is stroked twice, 5.2 dark and then 3 in fur, for an outline of 1.1 a side.
    // Change both copies together or the edge slips off the tail.
    cairo_move_to(p.cr, tailSide * 6, -12);
    cairo_curve_to(p.cr, -20 + turn * -4, -10, -26, -26 + s * 3, -18, -34 + s * 3);
    cairo_curve_to(p.cr, -12, -38, -10, -30, -14, -28);
    c.Stroke(Tint(fur, -0.6), 5.2);
    cairo_move_to(p.cr, tailSide * 6, -12);
    cairo_curve_to(p.cr, -20 + turn * -4, -10, -26, -26 + s * 3, -18, -34 + s * 3);
    cairo_curve_to(p.cr, -12, -38, -10, -30, -14, -28);
    c.Stroke(fur, 3);
    // Legs.
    for (int i = 0; i < 2; ++i) {
        const double side = i ? 1 : -1;
        const double swing = run ? (i ? -s : s) : 0;
        const double hx = side * 5 * (1 - 0.7 * turn);
        // In profile the foot travels up to 6 along x and stays at -2; seen from the front it
        // lifts instead, reaching -6 at full swing. A turn of 0.5 gives half of each.
        const double fx = hx + swing * 6 * turn, fy = -2 - std::max(0.0, swing) * 4 * (1 - turn);
        Limb(c, {{hx, -14}, {hx + side * 2 * (1 - turn) + swing * 2, -8}, {fx, fy}}, 5, fur);
        c.Ellipse(fx + 1.5 * turn, fy + 0.5, 3.5 + turn, 2.2);
        c.Body(face, lw);
    }
    // Body with its light belly.
    c.Ellipse(0, -20, 11 - 2 * turn, 11);
    c.Body(fur, lw);
    if (!back) {
        c.Ellipse(turn * 3, -18, 6.5 - 1.5 * turn, 7.5);
        c.Fill(face);
    }
    // Arms: long, swinging on a run; scratching the head or waving when standing.
    for (int i = 0; i < 2; ++i) {
        const double side = i ? 1 : -1;
        const double sx = side * 8 * (1 - 0.6 * turn), sy = -27;
        double hx, hy;
        if (run) {
            // The opposite sign to the leg on the same side, so arm and leg swing against each
            // other.
            const double swing = i ? s : -s;
            hx = sx + side * 5 * (1 - turn) + swing * 8 * turn;
            hy = sy + 16 - std::fabs(swing) * 2;
        } else if (i == 1) {
            // Scratching its head now and then.
            hx = sx + 4;
            hy = sy - 12 + 2 * std::sin(phase * 2);
        } else {
            hx = sx - 6;
            hy = sy + 14;
        }
        Limb(c, {{sx, sy}, {(sx + hx) / 2 + side * 3, (sy + hy) / 2}, {hx, hy}}, 4.2, fur);
        c.Circle(hx, hy, 2.6);
        c.Body(face, lw);
    }
    // Head: ears, the light face mask and its features.
    const double hx = turn * 3, hy = -40;
    for (int i = 0; i < 2; ++i) {
        // In profile just the first ear is drawn, set back from the face.
        if (turn > 0.7 && i == 1)
            continue;
        const double ex = hx + (i ? 12 : -12) * (1 - 0.5 * turn) - turn * 4;
        c.Circle(ex, hy, 5);
        c.Body(fur, lw);
        c.Circle(ex, hy, 2.8);
        c.Fill(face);
    }
    c.Circle(hx, hy, 11.5);
    c.Ball(fur, lw);
    if (!back) {
        const double fx = hx + turn * 4;
        c.Blob({{fx - 7.5 + turn * 3, hy - 3}, {fx - 3, hy - 7}, {fx, hy - 4}, {fx + 3, hy - 7}, {fx + 7.5, hy - 3},
                {fx + 6, hy + 6}, {fx, hy + 9}, {fx - 6 + turn * 3, hy + 6}});
        c.Body(face, 1);
        // Blinks on frame 2 when standing, so a strip of fewer than three frames never shows it.
        Eyes(c, fx, hy - 2.5, 3.2 * (1 - 0.4 * turn), 1.6, !run && p.frame == 2, turn > 0.7);
        c.Ellipse(fx + turn * 2, hy + 3, 1.8, 1);
        c.Fill(Byte(90, 55, 40));
        cairo_move_to(p.cr, fx - 3 + turn * 2, hy + 5.5);
        cairo_curve_to(p.cr, fx - 1, hy + 7.5, fx + 1 + turn * 2, hy + 7.5, fx + 3 + turn * 2, hy + 5.5);
        c.Stroke(Byte(90, 55, 40), 1);
    }
    c.Shine(hx - 4, hy - 6, 4, 2.5, 0.35);
}

// The dog: act=sit1|sit2|run, dir for a run. Units: the frame's own pixels (72 by 56).
void Dog(const Piece& p) {
    const Rgb coat = p.colour, ear = Tint(Byte(170, 110, 70), -0.1), collar = Byte(220, 50, 50);
    const std::string act = p.opt.Get("act", "sit1");
    double turn = 0;
    bool back = false;
    if (act == "run")
        Facing(p.opt.Get("dir", "d"), turn, back);
    const double phase = 2 * kPi * p.frame / std::max(1, p.frames);
    const double s = std::sin(phase);
    Canvas& c = p.c;
    const double lw = 1.3;
    Saved saved(p.cr);
    cairo_scale(p.cr, p.w / 72.0, p.h / 56.0);
    // Of the values Facing gives, just 1 (dir r) passes; the diagonals at 0.5 use the upright view
    // below.
    if (act == "run" && turn > 0.6) {
        // Galloping in profile, facing right.
        cairo_translate(p.cr, 36, 52 - 2 * std::fabs(std::cos(phase)));
        const double wag = s * 0.3;
        cairo_move_to(p.cr, -16, -20);
        cairo_curve_to(p.cr, -24, -24, -28, -30 - wag * 8, -26, -36 - wag * 8);
        c.Stroke(Tint(coat, -0.6), 5.4);
        cairo_move_to(p.cr, -16, -20);
        cairo_curve_to(p.cr, -24, -24, -28, -30 - wag * 8, -26, -36 - wag * 8);
        c.Stroke(coat, 3.2);
        // Each row is a leg's x and its swing. The even rows are the darker far legs, each drawn
        // before its near partner, and diagonal legs share a sign, so they move together.
        const double legs[4][2] = {{-12, s}, {-8, -s}, {10, -s}, {14, s}};
        for (int i = 0; i < 4; ++i) {
            const double x = legs[i][0], sw = legs[i][1];
            // A foot lifts just on its forward swing: at 1 it is 6 ahead and at -5, at -1 it is 6
            // behind and at -2.
            Limb(c, {{x, -14}, {x + sw * 6, -2 - std::max(0.0, sw) * 3}}, 4.6, i % 2 ? coat : Tint(coat, -0.12));
        }
        c.Ellipse(0, -19, 18, 8.5);
        c.Body(coat, lw);
        c.Ellipse(-4, -22, 7, 4);
        c.Fill(ear, 0.7);
        // Head, muzzle and ear.
        c.Circle(17, -27, 8.5);
        c.Ball(coat, lw);
        c.Ellipse(24, -24, 6, 4);
        c.Body(Tint(coat, 0.25), lw);
        c.Circle(29, -25.5, 1.8);
        c.Fill(Byte(40, 30, 30));
        // A spread of 0 puts the single eye exactly at x = 19.
        Eyes(c, 19, -29, 0, 1.4, false, true);
        c.Ellipse(12, -26 + s * 1.5, 3.2, 6);
        c.Body(ear, lw);
        c.Line(11, -20, 20, -19, collar, 2.6);
        c.Circle(15, -17.5, 1.3);
        c.Fill(Gold());
        if (p.frame % 2) {
            c.Ellipse(24, -20, 1.6, 2.6);
            c.Fill(Byte(235, 100, 110));
        }
        return;
    }
    // Sitting or running towards or away from the viewer.
    cairo_translate(p.cr, 36, 53);
    // Whatever act is not "run" sits, not just the two sit words.
    const bool sit = act != "run";
    const double wag = std::sin(phase * 2) * 0.5;
    // Facing the viewer, the tail goes down first so the body hides its root; from behind it is
    // drawn after the body, further down.
    if (!back) {
        cairo_move_to(p.cr, 6, -6);
        cairo_curve_to(p.cr, 14, -8, 18 + wag * 8, -14, 16 + wag * 10, -22);
        c.Stroke(Tint(coat, -0.6), 5.2);
        cairo_move_to(p.cr, 6, -6);
        cairo_curve_to(p.cr, 14, -8, 18 + wag * 8, -14, 16 + wag * 10, -22);
        c.Stroke(coat, 3);
    }
    // Legs: paws side by side when sitting, stepping when running.
    for (int i = 0; i < 2; ++i) {
        const double side = i ? 1 : -1;
        const double lift = sit ? 0 : std::max(0.0, i ? s : -s) * 4;
        Limb(c, {{side * 6, -12}, {side * 6.5, -2 - lift}}, 5, coat);
        c.Ellipse(side * 6.8, -1.5 - lift, 3.5, 2.2);
        c.Body(Tint(coat, 0.2), lw);
    }
    if (sit) {
        // Haunches.
        for (int i = 0; i < 2; ++i) {
            c.Ellipse(i ? 11 : -11, -6, 6, 5);
            c.Body(coat, lw);
        }
    }
    c.Ellipse(0, sit ? -13 : -12, sit ? 10 : 11, sit ? 12 : 9);
    c.Body(coat, lw);
    if (back) {
        cairo_move_to(p.cr, 0, -18);
        cairo_curve_to(p.cr, 2 + wag * 4, -26, -2 + wag * 6, -30, wag * 8, -34);
        c.Stroke(Tint(coat, -0.6), 5.2);
        cairo_move_to(p.cr, 0, -18);
        cairo_curve_to(p.cr, 2 + wag * 4, -26, -2 + wag * 6, -30, wag * 8, -34);
        c.Stroke(coat, 3);
    }
    const double hx = turn * 4, hy = sit ? -32 : -28;
    c.Circle(hx, hy, 10);
    c.Ball(coat, lw);
    // Ears flop, the scratching one lifted in the second sit.
    const bool scratch = act == "sit2" && p.frame > 0 && p.frame < p.frames - 1;
    for (int i = 0; i < 2; ++i) {
        const double side = i ? 1 : -1;
        const double lift = scratch && i == 1 ? 3 * std::sin(phase * 3) : 0;
        c.Ellipse(hx + side * 9.5, hy + 2 - lift, 3.6, 7);
        c.Body(ear, lw);
    }
    // Uses the same three cycles per strip as the lifted ear, so paw and ear move in step.
    if (scratch) {
        // A hind paw up at the ear.
        Limb(c, {{10, -8}, {15, -16}, {12 + std::sin(phase * 3), -24}}, 4.6, coat);
    }
    if (!back) {
        c.Ellipse(hx + turn * 2, hy + 4, 5.5, 4);
        c.Body(Tint(coat, 0.3), lw);
        c.Ellipse(hx + turn * 2.5, hy + 1.5, 2.3, 1.7);
        c.Fill(Byte(40, 30, 30));
        Eyes(c, hx + turn * 2, hy - 3, 4, 1.5, sit && p.frame == 2, false);
        // The tongue shows on a run and in the second sit, hanging 0.8 lower on odd frames so that
        // it pants.
        if (act == "sit2" || !sit) {
            c.Ellipse(hx + turn * 2, hy + 8 + (p.frame % 2) * 0.8, 1.8, 2.6);
            c.Body(Byte(235, 100, 110), 0.8);
        }
        c.Line(hx - 7, hy + 9, hx + 7, hy + 9, collar, 2.6);
        c.Circle(hx, hy + 11, 1.4);
        c.Fill(Gold());
    }
    c.Shine(hx - 3, hy - 5, 4, 2.2, 0.35);
}

// A soft shadow on the ground.
void ShadowPainter(const Piece& p) { p.c.Shadow(p.w / 2, p.h / 2, p.w / 2 - 1, p.h / 2 - 1, 0.4); }
}  // namespace

// Assigning by key replaces a painter already stored under the same name.
void AddAnimalPainters(Painters& table) {
    table["monkey"] = Monkey;
    table["dog"] = Dog;
    table["shadow"] = ShadowPainter;
}

}  // namespace artgen

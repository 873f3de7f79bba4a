/*
 * Draws one cartoon person with cairo, from behind, from the front or turned towards the right.
 * The origin lies on the ground between the feet and y grows downwards, so the body has negative
 * heights. DrawFigure first has Build turn the look and pose into joint positions, then passes
 * that one Frame to the part painters, which put paths on the shared cairo context and paint them
 * through Canvas. Nothing is sorted by depth: later parts cover earlier ones, so the order of
 * calls in DrawFigure decides what is in front. Style, expression and prop names are plain strings
 * compared exactly.
 */
#include "Figure.h"

#include "Motifs.h"

#include <algorithm>
#include <cmath>
#include <sstream>

namespace artgen {

// Matches whole words separated by whitespace, so "tie" is not found inside "necktie". Empty
// extras give false, and so does a word that itself contains a space.
bool Look::Has(const std::string& word) const {
    std::istringstream words(extras);
    std::string w;
    while (words >> w)
        if (w == word)
            return true;
    return false;
}

namespace {
constexpr double kPi = 3.14159265358979323846;
constexpr double kOutline = 1.4;
constexpr double kHeadR = 15;
// Shoulder and head heights are for an upright figure. Users add pose.crouch, which is positive
// downwards, so the upper body sinks as one piece.
constexpr double kShoulderY = -61;
constexpr double kHeadY = -79;

// The outline is a much darker tint of the part's own colour, not a fixed black.
Rgb Edge(Rgb c) { return Tint(c, -0.62); }

// A thick stroke along the points with an outline: a limb.
void Limb(Canvas& c, std::initializer_list<Pt> points, double width, Rgb colour) {
    // The first pass strokes the wider outline and the second lays the colour over its middle,
    // leaving kOutline visible on both sides. The path is set again for the second pass. Since the
    // line is open, the outline also follows the bends at knee and elbow without crossing the
    // limb.
    for (int pass = 0; pass < 2; ++pass) {
        c.Poly(points, false);
        c.Stroke(pass ? colour : Edge(colour), pass ? width : width + 2 * kOutline);
    }
}

// Joint positions worked out once per figure, so that limbs, clothes and held things agree on
// where they are. In the pairs, index 0 is the limb on the viewer's left, which becomes the far
// one in profile, and index 1 is the right or near one.
struct Frame {
    double turn, dir;  // dir: +1 facing right in profile
    double hipY, shoulderHalf, hipHalf, headX, headY;
    Pt shoulder[2];
    Pt hip[2];
    Pt elbow[2];
    Pt hand[2];
    Pt knee[2];
    Pt foot[2];
};

// Pure geometry: nothing is drawn here. Turn blends the front view at 0 into the profile at 1, so
// values between them give a three-quarter view rather than a switch.
Frame Build(const Look& look, const Pose& pose) {
    Frame f{};
    // The factors below rely on turn staying within 0 to 1; beyond that widths would keep
    // shrinking and the left arm's direction would overshoot.
    f.turn = std::clamp(pose.turn, 0.0, 1.0);
    f.dir = 1;
    f.hipY = -34 + pose.crouch;
    // Turning narrows the body. With width 1 the half shoulder goes from 12.5 at the front to 12.5
    // * 0.62 = 7.75 in profile, and the half hip from 10.5 to 7.35.
    f.shoulderHalf = 12.5 * look.width * (1 - 0.38 * f.turn);
    f.hipHalf = 10.5 * look.width * (1 - 0.3 * f.turn);
    // Leaning tilts the figure from the hips, which stay put. A lean of 0.2 gives about 6 units at
    // the shoulders and 7.2 at the head, while the feet do not move.
    const double leanX = std::sin(pose.lean) * 30;
    f.headX = leanX * 1.2 + f.turn * 1.5;
    f.headY = kHeadY + pose.crouch;
    // The legs close up far more than the hips do, from 5.2 to 1.3 either side of the middle at
    // width 1, so in profile they nearly overlap.
    const double legHalf = 5.2 * look.width * (1 - 0.75 * f.turn);
    for (int i = 0; i < 2; ++i) {
        const double side = i ? 1 : -1;
        f.shoulder[i] = {side * (f.shoulderHalf - 2.5) + leanX, kShoulderY + 2 + pose.crouch};
        f.hip[i] = {side * legHalf, f.hipY};
        // Profile swings legs forward and back; from the front a step shows as a lifted foot.
        const double swing = pose.legSwing[i];
        // Hip height above the ground, hence shorter when crouching, which also shortens the
        // stride.
        const double legLength = -f.hipY;
        // Multiplying by turn removes the sideways swing in the front view. In full profile a
        // swing of 0.5 on an upright figure moves the foot about 0.48 * 34 = 16 units forward.
        f.foot[i] = {f.hip[i].x + std::sin(swing) * legLength * f.turn, -pose.footLift[i] + (1 - std::cos(swing)) * 2};
        const double bend = pose.crouch * 0.8 + pose.footLift[i] * 0.6;
        // The knee is the midpoint of hip and foot pushed to the right, not a solved joint, so the
        // leg's length is not kept constant. A crouch of 10 gives a bend of 8, shown as 2.4 units
        // from the front and the full 8 in profile.
        f.knee[i] = {(f.hip[i].x + f.foot[i].x) / 2 + bend * (0.3 + 0.7 * f.turn), (f.hip[i].y + f.foot[i].y) / 2};
        // Arms: outward from the front, forward in profile.
        const double dirX = side * (1 - f.turn) + f.turn;
        // Angles are in radians from straight down: 0 hangs, a quarter turn is level, and half a
        // turn points up. The elbow angle is added to the upper arm's, so 0 there means a straight
        // arm.
        const double a = pose.arm[i], b = pose.arm[i] + pose.elbow[i];
        // The right arm's dirX stays 1, while the left's is 2 * turn - 1: it spreads left at the
        // front, has no sideways reach at turn 0.5 and points right in profile.
        f.elbow[i] = {f.shoulder[i].x + dirX * std::sin(a) * 13, f.shoulder[i].y + std::cos(a) * 13};
        f.hand[i] = {f.elbow[i].x + dirX * std::sin(b) * 12, f.elbow[i].y + std::cos(b) * 12};
    }
    return f;
}

// Layers the leg from skin or trousers outwards to the shoe. A far leg is mixed 15 percent towards
// black to set it behind the near one.
void DrawLeg(Canvas& c, const Look& look, const Frame& f, int i, bool far) {
    const Rgb dim = far ? Rgb{0, 0, 0} : Rgb{1, 1, 1};
    auto shade = [&](Rgb colour) { return far ? Mix(colour, dim, 0.15) : colour; };
    const double width = 7.2 * look.width;
    // A dress overrides the bottom style: the legs are bare, and the shorts below are skipped too.
    const bool trousers = look.bottomStyle == "trousers" && look.topStyle != "dress";
    Limb(c, {f.hip[i], f.knee[i], f.foot[i]}, width, shade(trousers ? look.bottom : look.skin));
    // The shorts end 40 percent of the way from hip to knee, plus 3 units. Standing straight, with
    // the hip at -34 and the knee at -17, that is -24.2. The extra width lets the cloth cover the
    // leg's own outline.
    if (look.bottomStyle == "shorts" && look.topStyle != "dress")
        Limb(c, {f.hip[i], {(f.hip[i].x * 0.6 + f.knee[i].x * 0.4), f.hip[i].y * 0.6 + f.knee[i].y * 0.4 + 3}}, width + 1.5,
             shade(look.bottom));
    // The suit's leg covers whatever was drawn before it and stops 5 units above the foot, leaving
    // an ankle.
    if (look.topStyle == "wetsuit")
        Limb(c, {f.hip[i], f.knee[i], {f.foot[i].x, f.foot[i].y - 5}}, width, shade(look.top));
    // The shoe, its toe forward in profile.
    c.Ellipse(f.foot[i].x + 2.5 * f.turn, f.foot[i].y - 2.2, 5 + 2 * f.turn, 3.2);
    c.Body(shade(look.shoes), kOutline);
}

// Paints sleeve or skin, then the hand on top so that it closes the end of the arm. Far arms
// darken by the same 15 percent as far legs.
void DrawArm(Canvas& c, const Look& look, const Frame& f, int i, bool far) {
    auto shade = [&](Rgb colour) { return far ? Mix(colour, {0, 0, 0}, 0.15) : colour; };
    const bool longSleeves = look.topStyle == "coat" || look.topStyle == "cardigan" || look.topStyle == "wetsuit";
    const double width = 6 * look.width;
    Limb(c, {f.shoulder[i], f.elbow[i], f.hand[i]}, width, shade(longSleeves ? look.top : look.skin));
    // Tops other than the long-sleeved ones, the vest and the dress get a short sleeve. It reaches
    // 55 percent of the way to the elbow and is wider than the arm, so it hides the arm's outline.
    if (!longSleeves && look.topStyle != "vest" && look.topStyle != "dress") {
        const Pt sleeve = {f.shoulder[i].x + (f.elbow[i].x - f.shoulder[i].x) * 0.55,
                           f.shoulder[i].y + (f.elbow[i].y - f.shoulder[i].y) * 0.55};
        Limb(c, {f.shoulder[i], sleeve}, width + 1.2, shade(look.top));
    }
    c.Circle(f.hand[i].x, f.hand[i].y, 3.7);
    c.Body(shade(look.skin), kOutline);
}

// Paints the garment at the hips, then the top, then what lies on the top, and last the things
// worn over it. The shoulders follow lean through lx while the hem stays centred on 0, which
// slants the torso.
void DrawTorso(Canvas& c, const Look& look, const Pose& pose, const Frame& f) {
    cairo_t* cr = c.cr;
    const double top = kShoulderY + pose.crouch, sx = f.shoulder[1].x - f.shoulder[0].x;
    const double lx = (f.shoulder[0].x + f.shoulder[1].x) / 2;
    const double sh = f.shoulderHalf, hh = f.hipHalf;
    const bool dress = look.topStyle == "dress";
    // A dress hem sits at a fixed height near the knees and does not sink with a crouch. Other
    // tops end 3 units below the hip line, overlapping the garment underneath.
    const double bottom = dress ? -14 : f.hipY + 3;
    const double hemHalf = dress ? hh * 1.55 : hh;
    (void)sx;
    // The outline is kept as a lambda because it is needed twice, once to paint the top and once
    // to clip its decoration.
    auto path = [&] {
        cairo_move_to(cr, lx - sh + 3, top);
        cairo_line_to(cr, lx + sh - 3, top);
        cairo_curve_to(cr, lx + sh + 1, top, lx + sh + 1, top + 4, lx + sh, top + 7);
        cairo_line_to(cr, hemHalf, bottom);
        cairo_line_to(cr, -hemHalf, bottom);
        cairo_line_to(cr, lx - sh, top + 7);
        cairo_curve_to(cr, lx - sh - 1, top + 4, lx - sh - 1, top, lx - sh + 3, top);
        cairo_close_path(cr);
    };
    // Trousers' or a skirt's top under the shirt.
    if (!dress) {
        if (look.bottomStyle == "skirt") {
            c.Poly({{-hh, f.hipY - 4}, {hh, f.hipY - 4}, {hh * 1.5, -13}, {-hh * 1.5, -13}});
            c.Body(look.bottom, kOutline);
        } else {
            // The band for trousers or shorts runs to 5 below the hips and the shirt to 3 below,
            // so a strip of it stays visible and bridges the tops of the legs.
            c.Poly({{-hh, f.hipY - 4}, {hh, f.hipY - 4}, {hh + 1, f.hipY + 5}, {-hh - 1, f.hipY + 5}});
            c.Body(look.bottom, kOutline);
        }
    }
    path();
    c.Body(look.top, kOutline);
    {
        // Cairo clips can only shrink until the state is restored, so the clip is confined to this
        // block. Inside it, patterns may run past the edges of the top and are trimmed to its
        // shape.
        Saved saved(cr);
        path();
        cairo_clip(cr);
        if (look.flowers) {
            // The seed depends only on the shirt's colour, so redrawing the same look starts from
            // the same seed instead of a new one per frame. Red 0.5 and blue 0.25 give 525.
            Rng rng(uint32_t(look.top.r * 1000 + look.top.b * 100));
            for (int i = 0; i < 9; ++i) {
                const double x = rng.Range(-sh, sh), y = rng.Range(top + 2, bottom - 2);
                // The step of 1.2566 radians is a fifth of a full circle, which spaces the five
                // petals evenly.
                for (int k = 0; k < 5; ++k) {
                    c.Circle(x + std::cos(k * 1.2566) * 1.6, y + std::sin(k * 1.2566) * 1.6, 1.3);
                    c.Fill(look.pattern, 0.9);
                }
                c.Circle(x, y, 0.9);
                c.Fill(Byte(250, 210, 60));
            }
        }
        // Stripes start 4 units below the shoulders and repeat every 5. Upright, from -61 to -31,
        // that gives six, at -57 down to -32.
        if (look.topStyle == "striped")
            for (double y = top + 4; y < bottom; y += 5)
                c.Line(-sh - 4, y, sh + 4, y, look.pattern, 1.8, 0.9);
        if (look.topStyle == "coat" || look.topStyle == "cardigan" || look.topStyle == "vest") {
            if (!pose.back) {
                // The opening down the front, buttons and lapels.
                c.Poly({{lx - 4, top}, {lx, top + 14}, {lx + 4, top}});
                c.Fill(look.topStyle == "vest" ? Tint(look.pattern, -0.05) : look.pattern);
                c.Line(lx, top + 12, lx, bottom, Edge(look.top), 1.2, 0.8);
                // The buttons sit at 16, 22 and 28 below the shoulder line; the hem of these tops
                // is at 30, so a fourth would not fit.
                for (int i = 0; i < 3; ++i) {
                    c.Circle(lx + 2.2, top + 16 + i * 6, 1.1);
                    c.Fill(Byte(240, 210, 90));
                }
            }
        }
        // Light down the near side.
        c.Rect(lx - sh * 0.6, top + 2, sh * 0.4, bottom - top - 4);
        c.Fill({1, 1, 1}, 0.12);
    }
    // Worn over the finished top and outside the clip, so their outlines are not cut off. They
    // exist only on the front and are left out when seen from behind.
    if (!pose.back) {
        if (look.Has("apron")) {
            c.RoundRect(-hh * 0.85 + f.turn * 3, f.hipY - 8, hh * 1.7, 20, 3);
            c.Body(Byte(250, 250, 245), kOutline);
            c.RoundRect(-hh * 0.35 + f.turn * 3, f.hipY - 1, hh * 0.7, 6, 1.5);
            c.Stroke(Byte(200, 200, 200), 1);
        }
        if (look.Has("tie")) {
            c.Poly({{lx - 1.8, top + 1}, {lx + 1.8, top + 1}, {lx + 2.6, top + 17}, {lx, top + 20}, {lx - 2.6, top + 17}});
            c.Body(look.pattern, 1);
        }
        if (look.Has("necklace"))
            for (int i = -3; i <= 3; ++i) {
                // The beads sag in the middle: the centre one lies 6.5 below the shoulder line and
                // the outermost 4.4.
                c.Circle(lx + i * 2.3, top + 3.5 - std::abs(i) * 0.7 + 3, 1.2);
                c.Fill(Byte(250, 250, 245));
            }
    }
}

// Hair that hangs below the head. Only "long" and "ponytail" paint anything. The caller decides
// whether it falls behind the body or over the back.
void DrawHairBack(Canvas& c, const Look& look, const Pose& pose, const Frame& f) {
    const double hx = f.headX, hy = f.headY;
    if (look.hairStyle == "long") {
        c.RoundRect(hx - kHeadR - 2.5, hy - 6, 2 * kHeadR + 5, 30, 8);
        c.Body(look.hair, kOutline);
    } else if (look.hairStyle == "ponytail") {
        // From behind the tail hangs in the centre. Otherwise it is on the left, starting 18 units
        // from the head's middle at the front and drawing in to 11.6 in full profile, still at the
        // back of the head.
        const double side = pose.back ? 0 : -1 + f.turn * 0.4;
        const double tx = hx + side * (kHeadR + 1) - (pose.back ? 0 : 2);
        cairo_move_to(c.cr, tx, hy - 6);
        cairo_curve_to(c.cr, tx - 8, hy, tx - 6, hy + 14, tx - 2, hy + 22);
        cairo_curve_to(c.cr, tx + 3, hy + 14, tx + 4, hy + 2, tx + 3, hy - 7);
        cairo_close_path(c.cr);
        c.Body(look.hair, kOutline);
    }
}

// Hair lying on the head. It must follow the face, since the fringe overlaps the forehead. Styles
// without a branch of their own still get the plain cap.
void DrawHairFront(Canvas& c, const Look& look, const Pose& pose, const Frame& f) {
    cairo_t* cr = c.cr;
    const double hx = f.headX, hy = f.headY, r = kHeadR + 1.2;
    const double fx = hx + f.turn * 6;
    const Rgb hair = look.hair;
    if (look.hairStyle == "bald") {
        for (int side = -1; side <= 1; side += 2) {
            if (side < 0 && f.turn > 0.7 && !pose.back)
                continue;
            c.Ellipse(hx + side * (kHeadR - 1) - f.turn * 4, hy - 1, 3.5, 6);
            c.Body(hair, kOutline);
        }
        // Bald heads have only the side tufts and skip the cap as well as the final highlight.
        return;
    }
    if (pose.back) {
        Saved saved(cr);
        // The rectangle cuts the disc of hair off at 4 units below the head's centre for short and
        // spiky hair, and at 10 for the rest, leaving the nape bare. The outline is cut as well,
        // so no line is drawn along that edge.
        c.Rect(hx - r - 4, hy - r - 4, 2 * r + 8, r + (look.hairStyle == "short" || look.hairStyle == "spiky" ? 8 : 14));
        cairo_clip(cr);
        c.Circle(hx, hy, r);
        c.Body(hair, kOutline);
    } else {
        // A cap of hair over the top and a fringe across the forehead, shifted to the face's side.
        cairo_new_sub_path(cr);
        // With y pointing down, increasing angles run from the left over the crown to the right.
        // The new sub-path keeps cairo from joining the arc to an earlier point.
        cairo_arc(cr, hx, hy, r, kPi * 0.98, kPi * 2.02);
        const double sideDrop = look.hairStyle == "bob" || look.hairStyle == "long" ? 10 : 2;
        cairo_line_to(cr, hx + r, hy + sideDrop);
        // The two curves return along the fringe from right to left. Using fx moves the parting
        // towards the face as the head turns.
        cairo_curve_to(cr, hx + r - 2, hy + sideDrop, fx + r * 0.55, hy - 6, fx + 2, hy - 8);
        cairo_curve_to(cr, fx - 4, hy - 9, fx - r * 0.6, hy - 2, hx - r + f.turn * 2, hy + sideDrop - f.turn * 6);
        cairo_close_path(cr);
        c.Body(hair, kOutline);
        if (f.turn >= 0.5) {
            // The back of the head covered when turned.
            c.Ellipse(hx - r * 0.5, hy - 3, r * 0.55 * f.turn, r * 0.62);
            c.Fill(Tint(hair, -0.05));
        }
    }
    if (look.hairStyle == "bun") {
        c.Circle(hx - f.turn * 4, hy - r - 3, 6);
        c.Body(hair, kOutline);
    } else if (look.hairStyle == "curly") {
        for (int i = 0; i < 7; ++i) {
            // Seven curls, 30 degrees apart, cover the upper half circle from ear to ear.
            const double a = kPi + i * kPi / 6;
            c.Circle(hx + std::cos(a) * r, hy + std::sin(a) * r * 0.95, 4.2);
            c.Body(hair, kOutline);
        }
    } else if (look.hairStyle == "spiky") {
        for (int i = 0; i < 5; ++i) {
            // Five spikes fan symmetrically over the crown, from 1.15 to 1.85 pi. The tip lies 7
            // units further out along the same angle as the base.
            const double a = kPi * 1.15 + i * kPi * 0.175;
            const double bx = hx + std::cos(a) * r * 0.9, by = hy + std::sin(a) * r * 0.9;
            c.Poly({{bx - 3.5, by + 2}, {bx + std::cos(a) * 7, by + std::sin(a) * 7}, {bx + 3.5, by + 2}});
            c.Body(hair, 1);
        }
    }
    c.Shine(hx - 4, hy - r + 4, 6, 2.5, 0.35);
}

// Draws the features from the eyes down, with eyewear last so that it lies over them. Features
// slide right and crowd together with turn: the eyes are 5.4 either side of the middle at the
// front and about 3 in profile.
void DrawFace(Canvas& c, const Look& look, const Pose& pose, const Frame& f) {
    const double hx = f.headX, hy = f.headY;
    const double fx = hx + f.turn * 6.5;
    const Rgb ink = Byte(45, 30, 25);
    const double spread = 5.4 * (1 - 0.45 * f.turn);
    // Eyes: the far one hides in profile.
    for (int i = 0; i < 2; ++i) {
        // Past 0.72 the left eye is gone, and its brow with it because the loop moves on. The
        // cheek and the lens below use the same limit; change them together or a lens may be left
        // without its eye.
        if (i == 0 && f.turn > 0.72)
            continue;
        const double ex = fx + (i ? spread : -spread), ey = hy + 1;
        if (pose.eyes == "closed") {
            c.Line(ex - 2.2, ey, ex + 2.2, ey, ink, 1.2);
        } else if (pose.eyes == "happy") {
            cairo_move_to(c.cr, ex - 2.4, ey + 0.8);
            cairo_curve_to(c.cr, ex - 1.2, ey - 2.2, ex + 1.2, ey - 2.2, ex + 2.4, ey + 0.8);
            c.Stroke(ink, 1.3);
        } else {
            // Any other eye name gives a plain open eye. "down" lowers the pupil and adds a lid
            // line, and "wide" enlarges white and pupil by a quarter.
            const double big = pose.eyes == "wide" ? 1.25 : 1;
            const double down = pose.eyes == "down" ? 1.2 : 0;
            c.Ellipse(ex, ey, 2.5 * big, 3.1 * big);
            c.Fill({1, 1, 1});
            c.Ellipse(ex + f.turn * 0.8, ey + 0.4 + down, 1.7 * big, 2.2 * big);
            c.Fill(ink);
            c.Circle(ex + f.turn * 0.8 - 0.6, ey - 0.6 + down, 0.7);
            c.Fill({1, 1, 1});
            if (pose.eyes == "down") {
                c.Line(ex - 2.6, ey - 1.2, ex + 2.6, ey - 1.2, Edge(look.skin), 1.2);
            }
            if (look.Has("lashes")) {
                c.Line(ex + (i ? 2.3 : -2.3), ey - 2, ex + (i ? 3.6 : -3.6), ey - 3.2, ink, 1);
            }
        }
        // Brows.
        const double by = hy - 4.5;
        const double inner = i ? -1 : 1;  // towards the middle
        double innerY = by, outerY = by;
        // Larger y is lower, so an angry brow drops 2.2 at the inner end and rises 0.8 at the
        // outer one, and a sad one slopes the opposite way.
        if (pose.brows == "angry")
            innerY += 2.2, outerY -= 0.8;
        else if (pose.brows == "raised")
            innerY -= 1.6, outerY -= 1.6;
        else if (pose.brows == "sad")
            innerY -= 1.6, outerY += 0.8;
        c.Line(ex + inner * 2.2, innerY, ex - inner * 2.4, outerY, Tint(look.hair, -0.2), 1.5);
    }
    // The wash goes over the eyes and brows already drawn, but under the nose and mouth. A flush
    // also brings the cheek spots of a blush.
    if (pose.flush) {
        c.Ellipse(hx + f.turn * 2, hy + 2, kHeadR * 0.85, kHeadR * 0.7);
        c.Fill(Byte(230, 40, 30), 0.28);
    }
    if (pose.blush || pose.flush) {
        for (int i = 0; i < 2; ++i) {
            if (i == 0 && f.turn > 0.72)
                continue;
            c.Ellipse(fx + (i ? 1 : -1) * (spread + 2), hy + 5, 2.6, 1.5);
            c.Fill(Byte(240, 110, 110), 0.5);
        }
    }
    // Nose.
    if (f.turn > 0.55) {
        // The fill hides the head's outline where the nose joins it. Only the two front edges are
        // stroked afterwards, so no line separates nose and face.
        c.Poly({{hx + kHeadR - 1, hy + 1}, {hx + kHeadR + 2.2, hy + 4.5}, {hx + kHeadR - 0.5, hy + 5}});
        c.Fill(look.skin);
        cairo_move_to(c.cr, hx + kHeadR - 0.5, hy + 1);
        cairo_line_to(c.cr, hx + kHeadR + 2.2, hy + 4.5);
        cairo_line_to(c.cr, hx + kHeadR - 0.5, hy + 5);
        c.Stroke(Edge(look.skin), 1);
    } else {
        cairo_move_to(c.cr, fx - 1, hy + 4.6);
        cairo_curve_to(c.cr, fx, hy + 5.6, fx + 1.2, hy + 5.4, fx + 1.4, hy + 4.2);
        c.Stroke(Edge(look.skin), 1, 0.7);
    }
    // Mouth.
    const double mx = fx + f.turn * 1.2, my = hy + 8.5, mw = 3.6 * (1 - 0.3 * f.turn);
    if (pose.mouth == "grin" || pose.mouth == "shout" || pose.mouth == "open") {
        // These are control point offsets, and a curve reaches three quarters of the way to them.
        // A shout thus opens about 3.4 below the mouth line and 2.4 above it. A grin has no upper
        // curve: closing the path makes its straight top edge.
        const double open = pose.mouth == "grin" ? 3.2 : pose.mouth == "shout" ? 4.5 : 3;
        cairo_move_to(c.cr, mx - mw - 0.6, my - (pose.mouth == "grin" ? 0.6 : 0));
        if (pose.mouth == "grin")
            cairo_curve_to(c.cr, mx - mw, my + open, mx + mw, my + open, mx + mw + 0.6, my - 0.6);
        else
            cairo_curve_to(c.cr, mx - mw, my - open * 0.7, mx + mw, my - open * 0.7, mx + mw + 0.2, my);
        if (pose.mouth != "grin")
            cairo_curve_to(c.cr, mx + mw, my + open, mx - mw, my + open, mx - mw - 0.6, my);
        cairo_close_path(c.cr);
        c.Body(Byte(140, 40, 40), 1);
        if (pose.mouth == "grin") {
            c.Rect(mx - mw + 0.8, my - 0.3, 2 * mw - 1.6, 1.2);
            c.Fill({1, 1, 1});
        }
    } else if (pose.mouth == "o") {
        c.Ellipse(mx, my + 0.5, 1.6, 2);
        c.Body(Byte(140, 40, 40), 1);
    } else {
        // Positive values pull the middle of the line down, which turns the corners up into a
        // smile. An unlisted mouth name gives a straight line.
        const double curve = pose.mouth == "smile" ? 2.4 : pose.mouth == "frown" ? -2.4 : 0;
        cairo_move_to(c.cr, mx - mw, my);
        cairo_curve_to(c.cr, mx - mw * 0.4, my + curve, mx + mw * 0.4, my + curve, mx + mw, my);
        c.Stroke(Byte(120, 45, 40), 1.4);
    }
    if (look.Has("mustache")) {
        cairo_move_to(c.cr, mx - 5, my - 0.5);
        cairo_curve_to(c.cr, mx - 3, my - 3.5, mx - 0.5, my - 3, mx, my - 2);
        cairo_curve_to(c.cr, mx + 0.5, my - 3, mx + 3, my - 3.5, mx + 5, my - 0.5);
        cairo_curve_to(c.cr, mx + 2.5, my - 1.5, mx - 2.5, my - 1.5, mx - 5, my - 0.5);
        cairo_close_path(c.cr);
        c.Body(look.hair, 1);
    }
    if (look.Has("glasses")) {
        for (int i = 0; i < 2; ++i) {
            if (i == 0 && f.turn > 0.72)
                continue;
            c.Circle(fx + (i ? spread : -spread), hy + 1, 3.8);
            c.Stroke(Byte(70, 50, 40), 1.1);
        }
        // The bridge needs both lenses, so it disappears with the left one. At the front it spans
        // the gap from -1.6 to 1.6.
        if (f.turn <= 0.72)
            c.Line(fx - spread + 3.8, hy + 0.5, fx + spread - 3.8, hy + 0.5, Byte(70, 50, 40), 1);
    }
}

// Must be drawn before the face, so that the mouth and mustache stay on top. Facing front, the
// upper edge dips to 11 below the head's centre, which clears the mouth at 8.5.
void DrawBeard(Canvas& c, const Look& look, const Frame& f) {
    const double hx = f.headX + f.turn * 3, hy = f.headY;
    cairo_move_to(c.cr, hx - kHeadR + 1, hy + 2);
    cairo_curve_to(c.cr, hx - kHeadR + 1, hy + 18, hx + kHeadR - 1, hy + 18, hx + kHeadR - 1, hy + 2);
    cairo_curve_to(c.cr, hx + 8, hy + 7, hx + 4, hy + 6, hx, hy + 11);
    cairo_curve_to(c.cr, hx - 4, hy + 6, hx - 8, hy + 7, hx - kHeadR + 1, hy + 2);
    cairo_close_path(c.cr);
    c.Body(look.hair, kOutline);
}

// Placed relative to the head and drawn after the hair, so it covers the crown. A name without a
// branch draws nothing.
void DrawHat(Canvas& c, const Look& look, const Pose& pose, const Frame& f) {
    cairo_t* cr = c.cr;
    const double hx = f.headX, hy = f.headY;
    const Rgb hat = look.hatColour;
    const std::string& kind = look.hat;
    // Moves badges, peaks and jewels towards the face. From behind it is 0, so the turn does not
    // shift anything.
    const double front = pose.back ? 0 : f.turn;
    if (kind == "straw" || kind == "sunhat" || kind == "bucket") {
        const double brim = kind == "sunhat" ? 27 : kind == "bucket" ? 19 : 23;
        const double by = hy - 8;
        c.Ellipse(hx, by, brim, kind == "bucket" ? 4 : 5);
        c.Body(hat, kOutline);
        cairo_move_to(cr, hx - 11, by);
        cairo_curve_to(cr, hx - 12, by - 16, hx + 12, by - 16, hx + 11, by);
        cairo_close_path(cr);
        c.Body(hat, kOutline);
        c.Rect(hx - 11.3, by - 4.5, 22.6, 3.5);
        c.Fill(look.pattern);
        if (kind == "straw")
            for (int i = -2; i <= 2; ++i)
                c.Line(hx + i * 8, by - 2, hx + i * 9.5, by + 3, Tint(hat, -0.25), 0.8, 0.7);
        if (kind == "sunhat") {
            for (int k = 0; k < 5; ++k) {
                c.Circle(hx + 8 + std::cos(k * 1.2566) * 2.2, by - 4 + std::sin(k * 1.2566) * 2.2, 1.8);
                c.Fill(Byte(250, 120, 150));
            }
            c.Circle(hx + 8, by - 4, 1.1);
            c.Fill(Byte(250, 220, 70));
        }
    } else if (kind == "cap" || kind == "captain") {
        const double top = hy - kHeadR - 3;
        cairo_move_to(cr, hx - kHeadR - 1, hy - 5);
        cairo_curve_to(cr, hx - kHeadR, top, hx + kHeadR, top, hx + kHeadR + 1, hy - 5);
        cairo_close_path(cr);
        c.Body(hat, kOutline);
        if (kind == "captain") {
            c.Rect(hx - kHeadR - 1, hy - 8, 2 * kHeadR + 2, 3.5);
            c.Fill(Byte(30, 30, 40));
            c.Circle(hx + front * 6, hy - 11, 2);
            c.Fill(Gold());
        }
        // The peak: towards the face.
        if (!pose.back) {
            const double px = hx + front * 10;
            // The peak slides and lengthens with the turn: centred and 18 wide at the front, and
            // from 2 to 26 right of the head's middle in full profile.
            c.Ellipse(px + front * 4, hy - 5.5, 9 + front * 3, 2.6);
            c.Body(kind == "captain" ? Byte(30, 30, 40) : Tint(hat, -0.2), 1.1);
        }
    } else if (kind == "tricorn") {
        c.Poly({{hx - 21, hy - 9}, {hx, hy - 30}, {hx + 21, hy - 9}, {hx, hy - 13}});
        c.Body(hat, kOutline);
        cairo_move_to(cr, hx - 21, hy - 9);
        cairo_line_to(cr, hx, hy - 13);
        cairo_line_to(cr, hx + 21, hy - 9);
        c.Stroke(Gold(), 1.5);
        if (!pose.back) {
            c.Circle(hx, hy - 20, 2.5);
            c.Fill({1, 1, 1});
        }
    } else if (kind == "turban") {
        cairo_move_to(cr, hx - kHeadR - 2, hy - 3);
        cairo_curve_to(cr, hx - kHeadR - 4, hy - 30, hx + kHeadR + 4, hy - 30, hx + kHeadR + 2, hy - 3);
        cairo_curve_to(cr, hx + 6, hy - 8, hx - 6, hy - 8, hx - kHeadR - 2, hy - 3);
        cairo_close_path(cr);
        c.Body(hat, kOutline);
        for (int i = 0; i < 3; ++i) {
            cairo_move_to(cr, hx - kHeadR + 2, hy - 8 - i * 5);
            cairo_curve_to(cr, hx - 4, hy - 14 - i * 5, hx + 4, hy - 12 - i * 5, hx + kHeadR - 1, hy - 16 - i * 3);
            c.Stroke(Tint(hat, -0.3), 1, 0.8);
        }
        if (!pose.back) {
            c.Ellipse(hx + front * 5, hy - 13, 2.5, 3.2);
            c.Ball(Byte(230, 40, 80), 1);
        }
    } else if (kind == "headband") {
        c.Rect(hx - kHeadR - 0.5, hy - 9, 2 * kHeadR + 1, 4.5);
        c.Body(hat, 1.1);
    } else if (kind == "mask") {
        c.Rect(hx - kHeadR - 0.5, hy - 11, 2 * kHeadR + 1, 3);
        c.Fill(Byte(40, 40, 50));
        if (!pose.back) {
            // The left edge moves right by as much as the width shrinks, so the right edge stays 9
            // from the middle: -9 to 9 at the front, -4 to 9 in profile. The glass is fitted in
            // the same way.
            c.RoundRect(hx - 9 + front * 5, hy - 17, 18 - front * 5, 9, 3.5);
            c.Body(hat, kOutline);
            c.RoundRect(hx - 7 + front * 5, hy - 15.5, 14 - front * 5, 6, 2.5);
            c.Fill(Byte(170, 225, 245));
            c.Line(hx - 5 + front * 5, hy - 14, hx - 2 + front * 5, hy - 14, {1, 1, 1}, 1.2);
        }
    } else if (kind == "tophat") {
        c.Ellipse(hx, hy - 11, 19, 3.5);
        c.Body(hat, kOutline);
        c.RoundRect(hx - 11, hy - 36, 22, 26, 2);
        c.Body(hat, kOutline);
        c.Rect(hx - 11, hy - 16, 22, 4);
        c.Fill(look.pattern);
    }
}

// Props are anchored to the hand point and are painted after the hand they belong to. An empty or
// unlisted name draws nothing, and that includes "menu", which takes both hands and is painted
// separately.
void DrawHeld(Canvas& c, const std::string& what, Pt hand, const Frame& f, const Pose& pose) {
    if (what == "tray") {
        c.Ellipse(hand.x, hand.y - 3.5, 13, 3.6);
        c.Body(Byte(200, 205, 215), kOutline);
        c.Ellipse(hand.x, hand.y - 4.2, 10.4, 2.3);
        c.Fill(Byte(225, 230, 238));
    } else if (what == "coin") {
        Coin(c, hand.x, hand.y - 4, 4.5, Gold(), "star");
    } else if (what == "note") {
        c.RoundRect(hand.x - 7, hand.y - 9, 14, 8, 1);
        c.Body(Byte(120, 190, 110), 1.1);
        c.Circle(hand.x, hand.y - 5, 2);
        c.Stroke(Byte(60, 120, 60), 0.8);
    } else if (what == "knife") {
        // Makes the blade tilt away from the body: outwards on the hand's own side at the front,
        // to the right once turned. The torch follows the same rule.
        const double dx = f.turn > 0.5 ? 1 : (hand.x >= 0 ? 1 : -1);
        c.Poly({{hand.x, hand.y - 2}, {hand.x + dx * 3, hand.y - 17}, {hand.x + dx * 6, hand.y - 15}, {hand.x + dx * 3, hand.y - 1}});
        c.Body(Byte(215, 220, 230), 1.1);
        c.Line(hand.x, hand.y, hand.x - dx * 1, hand.y + 4, Byte(90, 60, 40), 2.5);
    } else if (what == "coconut") {
        Fruit(c, "coconut", hand.x, hand.y - 4, 6.5);
    } else if (what == "torch") {
        const double dx = f.turn > 0.5 ? 1 : (hand.x >= 0 ? 1 : -1);
        c.Line(hand.x - dx * 2, hand.y + 3, hand.x + dx * 4, hand.y - 8, Byte(120, 80, 45), 2.2);
        // The flame's scale swings between 0.8 and 1.2 with pose.tick, so the caller must advance
        // the tick for it to flicker. The tip moves between about 15 and 23 units above the hand.
        const double fl = 1 + 0.2 * std::sin(pose.tick * 2.1);
        c.Shine(hand.x + dx * 5, hand.y - 11, 7 * fl, 7 * fl, 0.5);
        cairo_move_to(c.cr, hand.x + dx * 3, hand.y - 8);
        cairo_curve_to(c.cr, hand.x + dx * 0.5, hand.y - 12, hand.x + dx * 4, hand.y - 16 * fl, hand.x + dx * 6, hand.y - 19 * fl);
        cairo_curve_to(c.cr, hand.x + dx * 7, hand.y - 14, hand.x + dx * 8, hand.y - 11, hand.x + dx * 3, hand.y - 8);
        cairo_close_path(c.cr);
        c.Body(Byte(255, 170, 40), 0.9);
    } else if (what == "shaker") {
        c.Poly({{hand.x - 3.5, hand.y - 14}, {hand.x + 3.5, hand.y - 14}, {hand.x + 4.5, hand.y + 4}, {hand.x - 4.5, hand.y + 4}});
        c.Barrel(Byte(200, 205, 215), 1.1);
        c.RoundRect(hand.x - 2.5, hand.y - 19, 5, 5.5, 1.5);
        c.Barrel(Byte(190, 195, 205), 1.1);
    }
}

void DrawMenuHeld(Canvas& c, const Frame& f) {
    // An open menu held in both hands in front of the chest.
    const double cx = (f.hand[0].x + f.hand[1].x) / 2, cy = (f.hand[0].y + f.hand[1].y) / 2 - 6;
    c.Poly({{cx, cy - 9}, {cx - 12, cy - 11}, {cx - 12, cy + 7}, {cx, cy + 9}});
    c.Body(Byte(200, 60, 50), 1.1);
    c.Poly({{cx, cy - 9}, {cx + 12, cy - 11}, {cx + 12, cy + 7}, {cx, cy + 9}});
    c.Body(Byte(250, 245, 230), 1.1);
    for (int i = 0; i < 3; ++i)
        c.Line(cx + 3, cy - 5 + i * 4, cx + 9, cy - 6 + i * 4, Byte(120, 110, 100), 0.9);
}
}  // namespace

// Paints from back to front. The caller positions and scales the context beforehand; the figure's
// feet go at its origin.
void DrawFigure(Canvas& c, const Look& look, const Pose& pose) {
    cairo_t* cr = c.cr;
    Saved saved(cr);
    // Shake and bob move the finished figure as a whole, so Build and the painters need not know
    // of them. A positive bob lifts it. Saved keeps the shift from reaching later drawing.
    cairo_translate(cr, pose.shake, -pose.bob);
    const Frame f = Build(look, pose);
    // From behind there is no profile, whatever the turn, so neither arm counts as far. This limit
    // is lower than the 0.72 for the far eye: between them the far arm is already behind the body
    // while both eyes still show.
    const bool profile = f.turn > 0.6 && !pose.back;
    const bool menu = pose.hold[0] == "menu" || pose.hold[1] == "menu";
    // Behind everything: the far limbs in profile, the long hair's back.
    if (profile) {
        DrawArm(c, look, f, 0, true);
        DrawHeld(c, pose.hold[0], f.hand[0], f, pose);
    }
    if (!pose.back)
        DrawHairBack(c, look, pose, f);
    if (pose.back) {
        // From behind the arms are partly hidden by the body: draw them first.
        for (int i = 0; i < 2; ++i)
            DrawArm(c, look, f, i, false);
    }
    for (int i = 0; i < 2; ++i)
        DrawLeg(c, look, f, i, profile && i == 0);
    DrawTorso(c, look, pose, f);
    // Neck and head.
    c.Rect(f.headX - 3.5, f.headY + 11, 7, 8);
    c.Fill(Tint(look.skin, -0.12));
    // Drawn before the head, which covers their inner part so that they seem to hang from behind
    // its edge.
    if (!pose.back && look.Has("earrings")) {
        for (int i = 0; i < 2; ++i) {
            c.Circle(f.headX + (i ? 1 : -1) * (kHeadR - 1) - f.turn * 6, f.headY + 7, 1.8);
            c.Ball(Gold(), 0.8);
        }
    }
    c.Circle(f.headX, f.headY, kHeadR);
    c.Ball(look.skin, kOutline);
    // Ears.
    if (f.turn > 0.3 && !pose.back) {
        c.Ellipse(f.headX - 2, f.headY + 1, 2.6, 3.6);
        c.Body(look.skin, 1.1);
    } else {
        for (int i = 0; i < 2; ++i) {
            c.Ellipse(f.headX + (i ? 1 : -1) * kHeadR, f.headY + 1, 2.4, 3.5);
            c.Body(look.skin, 1.1);
        }
    }
    // From behind, hanging hair is closest to the viewer, so it is painted after the cap and the
    // torso. In other views it was already painted before the body.
    if (pose.back && (look.hairStyle == "long" || look.hairStyle == "ponytail")) {
        DrawHairFront(c, look, pose, f);
        DrawHairBack(c, look, pose, f);
    } else {
        if (!pose.back) {
            if (look.Has("beard"))
                DrawBeard(c, look, f);
            DrawFace(c, look, pose, f);
        }
        DrawHairFront(c, look, pose, f);
    }
    if (!pose.back && look.Has("flower")) {
        const double fx = f.headX - kHeadR * 0.75 + f.turn * 4, fy = f.headY - kHeadR * 0.55;
        for (int k = 0; k < 5; ++k) {
            c.Circle(fx + std::cos(k * 1.2566) * 2.6, fy + std::sin(k * 1.2566) * 2.6, 2.1);
            c.Body(Byte(250, 250, 250), 0.6);
        }
        c.Circle(fx, fy, 1.4);
        c.Fill(Byte(250, 200, 50));
    }
    if (!look.hat.empty())
        DrawHat(c, look, pose, f);
    // In front: the arms (the near one only in profile) and what the hands hold.
    if (!pose.back) {
        // In profile arm 0 was painted behind the body, so starting at 1 keeps it from being drawn
        // again in front.
        for (int i = profile ? 1 : 0; i < 2; ++i)
            DrawArm(c, look, f, i, false);
    }
    if (menu) {
        DrawMenuHeld(c, f);
        // The menu has just covered the hands. Painting them again on top makes them grip it.
        for (int i = 0; i < 2; ++i) {
            c.Circle(f.hand[i].x, f.hand[i].y, 3.7);
            c.Body(look.skin, kOutline);
        }
    }
    // Last, so props cover hands and clothes. The far hand's prop was drawn with its arm in
    // profile and is skipped here. From behind both props are drawn here, over the body.
    for (int i = profile ? 1 : 0; i < 2; ++i)
        if (pose.hold[i] != "menu")
            DrawHeld(c, pose.hold[i], f.hand[i], f, pose);
}

}  // namespace artgen

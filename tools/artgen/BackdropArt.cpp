// The screens' backdrops: the main menu's bay, the meta map of each world with its road of
// levels, the map's photos, the cut scenes' night and their chapter pictures, the antiquary's
// room, doors and shop front, and the mini-game's beach.
#include "Art.h"
#include "Figure.h"
#include "Lettering.h"
#include "Motifs.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace artgen {

namespace {
constexpr double kPi = 3.14159265358979323846;

int World(const Piece& p) { return std::clamp(int(p.opt.Number("world", 1)), 1, 3); }

// Each world's sky, sea and sand, as its level art has them.
struct Palette {
    Rgb skyTop, skyLow, seaTop, seaLow, sand, leaves;
};

Palette WorldPalette(int world) {
    switch (world) {
    case 2: return {Byte(150, 200, 230), Byte(250, 215, 215), Byte(120, 210, 200), Byte(45, 140, 150), Byte(245, 205, 200), Byte(40, 150, 140)};
    case 3: return {Byte(60, 45, 110), Byte(240, 150, 120), Byte(90, 80, 140), Byte(35, 35, 80), Byte(170, 160, 190), Byte(40, 90, 100)};
    default: return {Byte(70, 140, 215), Byte(190, 230, 250), Byte(80, 170, 210), Byte(25, 95, 150), Byte(238, 215, 160), Byte(70, 150, 70)};
    }
}

// Where a bay's clouds keep out: a column a reviewed test reads the menu's pixels along, and the
// box of the menu's title and greeting.
struct Clear {
    double column = -1000;
    double left = 0, top = 0, right = 0, bottom = 0;
};

// A bay: sky over sea down to `horizon`, the sun, clouds and a far island.
void Bay(Canvas& c, double x, double y, double w, double h, double horizon, int world, double sunX, double sunY,
         const Clear& clear = {}) {
    const Palette pal = WorldPalette(world);
    c.Rect(x, y, w, horizon - y);
    c.Gradient(pal.skyTop, pal.skyLow);
    SunDisc(c, sunX, sunY, std::max(8.0, h * 0.06), world == 3 ? Byte(255, 150, 80) : Byte(255, 235, 150));
    Rng rng(uint32_t(world * 13 + int(w)));
    const Rgb cloud = world == 3 ? Byte(250, 170, 170) : Byte(255, 255, 255);
    for (int i = 0; i < 5; ++i) {
        const double cw = rng.Range(0.1, 0.18) * w, ch = cw * 0.35;
        const double cx = x + rng.Range(0.05, 0.85) * w, cy = y + rng.Range(0.05, 0.45) * (horizon - y);
        const bool inColumn = cx < clear.column + 30 && cx + cw > clear.column - 30;
        const bool inBox = cx < clear.right && cx + cw > clear.left && cy < clear.bottom && cy + ch > clear.top;
        if (!inColumn && !inBox)
            Cloud(c, cx, cy, cw, ch, cloud, false, uint32_t(i + 1), 0);
    }
    // A far island with palms.
    const double ix = x + w * 0.66, iw = w * 0.24;
    cairo_move_to(c.cr, ix - iw / 2, horizon);
    cairo_curve_to(c.cr, ix - iw * 0.3, horizon - h * 0.05, ix + iw * 0.3, horizon - h * 0.06, ix + iw / 2, horizon);
    cairo_close_path(c.cr);
    c.Fill(Tint(pal.leaves, -0.2));
    Palm(c, ix - iw * 0.1, horizon - h * 0.04, h * 0.12, 0.3, Tint(pal.leaves, -0.2), Tint(pal.leaves, -0.35));
    Palm(c, ix + iw * 0.1, horizon - h * 0.045, h * 0.1, -0.2, Tint(pal.leaves, -0.2), Tint(pal.leaves, -0.35));
    c.Rect(x, horizon, w, y + h - horizon);
    c.Gradient(pal.seaTop, pal.seaLow);
    if (clear.column < x) {
        c.Rect(x, horizon, w, 2);
        c.Fill({1, 1, 1}, 0.5);
    }
}

// The main menu's bay inside a framed border. Its border, the column at x = 100 and the row at
// y = 720 stay free of sharp detail: a test reads them back from the screen. part=back draws the
// sky and the sea, part=shore only the near beaches with their palms and part=frame only the
// border, so the ships and gulls the menu moves pass between them; no part draws them all.
void MenuSea(const Piece& p) {
    Canvas& c = p.c;
    const double w = p.w, h = p.h, b = 38;
    const std::string part = p.opt.Get("part");
    const bool whole = part.empty();
    if (whole || part == "back" || part == "frame") {
        c.Rect(0, 0, w, h);
        c.Gradient(Byte(25, 70, 105), Byte(15, 45, 70));
    }
    if (part == "frame") {
        Saved inside(p.cr);
        c.Rect(b, b, w - 2 * b, h - 2 * b);
        cairo_set_operator(p.cr, CAIRO_OPERATOR_CLEAR);
        cairo_fill(p.cr);
        return;
    }
    const double horizon = h * 0.58;
    if (whole || part == "back") {
        Clear clear;
        clear.column = 100;
        clear.left = 280;
        clear.top = 30;
        clear.right = 740;
        clear.bottom = 175;
        Bay(c, b, b, w - 2 * b, h - 2 * b, horizon, 1, w * 0.8, h * 0.2, clear);
        // Waves, away from the column and the row the test reads.
        Rng rng(3);
        for (int i = 0; i < 160; ++i) {
            const double t = rng.Next();
            const double y = horizon + 8 + t * (h - b - horizon - 50);
            const double len = 10 + 40 * t, x = rng.Range(b + 10, w - b - 10 - len);
            if (x < 130 && x + len > 70)
                continue;
            cairo_move_to(p.cr, x, y);
            cairo_curve_to(p.cr, x + len * 0.25, y - len * 0.1, x + len * 0.75, y - len * 0.1, x + len, y);
            c.Stroke(Byte(200, 235, 250), 1 + 1.5 * t, 0.35);
        }
    }
    if (!whole && part != "shore")
        return;
    // Beaches in the near corners with palms framing the buttons: smooth sand, the left one right
    // of the column the test reads (its row at y = 720 crosses them). No bevel on the frame.
    const Rgb sand = Byte(238, 215, 160);
    Saved inside(p.cr);
    c.Rect(b, b, w - 2 * b, h - 2 * b);
    cairo_clip(p.cr);
    c.Blob({{140, h - b + 20}, {150, h - 140}, {230, h - 170}, {330, h - 120}, {390, h - b + 20}});
    c.Gradient(Tint(sand, 0.1), Tint(sand, -0.1));
    c.Blob({{w - b + 20, h - b + 20}, {w - b + 20, h - 190}, {880, h - 205}, {740, h - 140}, {690, h - b + 20}});
    c.Gradient(Tint(sand, 0.1), Tint(sand, -0.1));
    Palm(c, 240, h - 120, 330, 0.35, Byte(60, 140, 60), Byte(150, 105, 65));
    Palm(c, 850, h - 140, 360, -0.3, Byte(50, 130, 55), Byte(140, 100, 60));
}

// The meta map: the world's island, its road from level to level (four rows of five, winding),
// a board for the photos and the sea around.
void MapBack(const Piece& p) {
    Canvas& c = p.c;
    const double w = p.w, h = p.h;
    const int world = World(p);
    const Palette pal = WorldPalette(world);
    // The sea in the world's own colours, touched by the line's.
    const Rgb sea = Mix(pal.seaLow, p.colour, 0.3);
    c.Rect(0, 0, w, h);
    c.Gradient(Tint(sea, -0.1), Tint(sea, -0.35));
    Waves(c, 0, 0, w, h, Tint(pal.seaTop, 0.3), uint32_t(world), 0.25);
    // The island under the road.
    c.Blob({{110, 150}, {300, 95}, {520, 110}, {760, 90}, {920, 150}, {930, 320}, {900, 500}, {700, 520}, {500, 500},
            {280, 520}, {110, 490}, {90, 320}});
    c.Ball(pal.sand, 4);
    c.Blob({{130, 160}, {300, 112}, {520, 125}, {760, 106}, {905, 160}, {912, 320}, {885, 485}, {700, 503}, {500, 485},
            {280, 503}, {126, 475}, {108, 320}});
    c.Stroke({1, 1, 1}, 6, 0.35);
    Rng rng(uint32_t(world * 5));
    for (int i = 0; i < 600; ++i) {
        const double x = rng.Range(130, 890), y = rng.Range(130, 480), r = rng.Range(0.6, 1.5);
        c.Circle(x, y, r);
        c.Fill(Tint(pal.sand, -0.2), 0.6);
    }
    // Palms around the island's rim and, in world 2, corals in the shallows; in world 3 lanterns.
    const double palms[][3] = {{120, 250, 0.3}, {135, 420, 0.2}, {905, 230, -0.3}, {890, 420, -0.2}};
    for (const auto& palm : palms)
        Palm(c, palm[0], palm[1], 90, palm[2], pal.leaves, Byte(130, 90, 55));
    // The corals lie in the sea off the island's left and right shores, above and below the
    // arrows between the worlds, clear of the world's name and the photo board.
    if (world == 2) {
        const double rows[] = {120, 170, 220, 270, 420, 470};
        int i = 0;
        for (const double x : {50.0, 974.0})
            for (const double y : rows) {
                c.Circle(x + 8 * std::sin(y), y, 9);
                c.Ball(i++ % 2 ? Byte(245, 120, 110) : Byte(200, 100, 190), 1.5);
            }
    }
    // The road through the level places, in their order.
    std::vector<Pt> road;
    for (int level = 1; level <= 20; ++level) {
        int column = (level - 1) % 5;
        const int row = (level - 1) / 5;
        if (row % 2)
            column = 4 - column;
        road.push_back({212.0 + column * 150, 172.0 + row * 96});
    }
    for (int pass = 0; pass < 3; ++pass) {
        cairo_move_to(p.cr, road[0].x, road[0].y);
        for (size_t i = 1; i < road.size(); ++i) {
            const Pt a = road[i - 1], b = road[i];
            if (a.y == b.y)
                cairo_line_to(p.cr, b.x, b.y);
            else {
                const double side = a.x > 500 ? 60 : -60;
                cairo_curve_to(p.cr, a.x + side, a.y, b.x + side, b.y, b.x, b.y);
            }
        }
        if (pass == 0)
            c.Stroke(Tint(pal.sand, -0.45), 26);
        else if (pass == 1)
            c.Stroke(Tint(pal.sand, -0.15), 20);
        else {
            Saved saved(p.cr);
            const double dashes[] = {10, 12};
            cairo_set_dash(p.cr, dashes, 2, 0);
            c.Stroke(Tint(pal.sand, 0.5), 3, 0.9);
        }
    }
    if (world == 3)
        for (const Pt& place : road) {
            c.Line(place.x + 40, place.y + 28, place.x + 40, place.y - 6, Byte(70, 50, 40), 2);
            c.Circle(place.x + 40, place.y - 8, 5);
            c.Ball(Byte(255, 190, 90), 1);
            c.Shine(place.x + 40, place.y - 8, 12, 12, 0.35);
        }
    // The photo board and the darker band for the texts and buttons.
    c.RoundRect(70, 516, 884, 120, 10);
    c.Body(Byte(140, 95, 55), 3);
    for (int i = 1; i < 4; ++i)
        c.Line(74, 516 + i * 30, 950, 516 + i * 30, Byte(100, 65, 35), 1.5, 0.6);
    c.Rect(0, h - 130, w, 130);
    c.Gradient(Tint(sea, -0.45), Tint(sea, -0.6), 0, 0.8);
}

// A map photo: a small picture of the world (n picks which) in a white border.
void Photo(const Piece& p) {
    Canvas& c = p.c;
    const double w = p.w, h = p.h;
    const int world = World(p), n = std::clamp(int(p.opt.Number("n", 1)), 1, 5);
    const Palette pal = WorldPalette(world);
    c.Rect(1, 1, w - 2, h - 2);
    c.Fill({0, 0, 0}, 0.3);
    c.Rect(0, 0, w - 2, h - 2);
    c.Fill(Byte(252, 250, 244));
    const double x = 5, y = 5, iw = w - 12, ih = h - 17;
    Saved saved(p.cr);
    c.Rect(x, y, iw, ih);
    cairo_clip(p.cr);
    const double horizon = y + ih * 0.55;
    c.Rect(x, y, iw, ih);
    c.Gradient(pal.skyTop, pal.skyLow);
    c.Rect(x, horizon, iw, ih);
    c.Gradient(pal.seaTop, pal.seaLow);
    SunDisc(c, x + iw * (n % 2 ? 0.8 : 0.2), y + ih * 0.22, 6, world == 3 ? Byte(255, 150, 80) : Byte(255, 230, 140));
    switch (n) {
    case 1:  // the beach with a palm
        c.Blob({{x - 10, y + ih}, {x + iw * 0.3, horizon + 6}, {x + iw * 0.7, horizon + 10}, {x + iw + 10, y + ih}});
        c.Body(pal.sand, 1);
        Palm(c, x + iw * 0.3, y + ih * 0.9, 50, 0.3, pal.leaves, Byte(130, 90, 55));
        break;
    case 2:  // the bar's hut
        c.Rect(x, y + ih * 0.75, iw, ih * 0.25);
        c.Fill(pal.sand);
        c.Rect(x + iw * 0.3, y + ih * 0.45, iw * 0.4, ih * 0.35);
        c.Body(Byte(160, 110, 65), 1);
        c.Poly({{x + iw * 0.22, y + ih * 0.48}, {x + iw * 0.5, y + ih * 0.22}, {x + iw * 0.78, y + ih * 0.48}});
        c.Body(Byte(225, 190, 110), 1);
        break;
    case 3:  // a ship
        Ship(c, x + iw * 0.25, horizon - ih * 0.32, iw * 0.5, ih * 0.4, world == 3 ? Byte(90, 70, 110) : Byte(250, 250, 245), "sail", false);
        break;
    case 4:  // a guest under a parasol
        c.Rect(x, y + ih * 0.75, iw, ih * 0.25);
        c.Fill(pal.sand);
        c.Line(x + iw * 0.5, y + ih * 0.3, x + iw * 0.5, y + ih * 0.85, Byte(110, 80, 50), 1.5);
        cairo_move_to(p.cr, x + iw * 0.2, y + ih * 0.38);
        cairo_curve_to(p.cr, x + iw * 0.3, y + ih * 0.1, x + iw * 0.7, y + ih * 0.1, x + iw * 0.8, y + ih * 0.38);
        cairo_close_path(p.cr);
        c.Body(world == 2 ? Byte(240, 120, 150) : Byte(230, 80, 70), 1);
        {
            Saved figure(p.cr);
            cairo_translate(p.cr, x + iw * 0.35, y + ih * 0.98);
            cairo_scale(p.cr, 0.3, 0.3);
            Canvas units(p.cr, 1.4);
            Pose pose;
            pose.mouth = "grin";
            DrawFigure(units, GuestLook(world == 3 ? 10 : world == 2 ? 8 : 2, world == 2 ? Byte(60, 170, 170) : Byte(240, 190, 200)), pose);
        }
        break;
    default:  // fish jumping
        for (int i = 0; i < 2; ++i) {
            const double fx = x + iw * (0.35 + 0.3 * i), fy = horizon + ih * 0.1 - i * 6;
            c.Ellipse(fx, fy, 9, 4);
            c.Body(world == 2 ? Byte(250, 150, 90) : Byte(120, 180, 230), 1);
            c.Poly({{fx - 8, fy}, {fx - 14, fy - 4}, {fx - 14, fy + 4}});
            c.Body(world == 2 ? Byte(250, 150, 90) : Byte(120, 180, 230), 1);
        }
        break;
    }
    c.Shine(x + iw * 0.3, y + ih * 0.2, iw * 0.3, ih * 0.12, 0.25);
}

// A cut scene's night: a dark sky in the line's colour with stars, a moon and palm shadows.
void CutBack(const Piece& p) {
    Canvas& c = p.c;
    const double w = p.w, h = p.h;
    c.Rect(0, 0, w, h);
    c.Gradient(Tint(p.colour, -0.2), Tint(p.colour, 0.15));
    Rng rng(uint32_t(p.colour.r * 1000 + p.colour.b * 100));
    for (int i = 0; i < 180; ++i) {
        const double x = rng.Next() * w, y = rng.Next() * h * 0.8, r = rng.Range(0.5, 1.6);
        c.Circle(x, y, r);
        c.Fill({1, 1, 0.9}, rng.Range(0.3, 0.9));
    }
    SunDisc(c, w * 0.85, h * 0.14, 34, Byte(240, 240, 220));
    const Rgb dark = Tint(p.colour, -0.6);
    Palm(c, 60, h + 20, 420, 0.45, dark, dark);
    Palm(c, w - 50, h + 30, 380, -0.45, dark, dark);
    c.Rect(0, h * 0.88, w, h * 0.12);
    c.Gradient(dark, Tint(dark, -0.3), 0.6, 1);
}

// The cast at a stage: the figure of `look` at (x, feet y), scaled.
void Actor(Canvas& c, const Look& look, const Pose& pose, double x, double y, double scale) {
    Saved saved(c.cr);
    cairo_translate(c.cr, x, y);
    cairo_scale(c.cr, scale, scale);
    Canvas units(c.cr, 1.4);
    DrawFigure(units, look, pose);
}

Pose Waving(int arm) {
    Pose pose;
    pose.mouth = "grin";
    pose.arm[arm] = 2.6;
    pose.elbow[arm] = 0.3;
    return pose;
}

void Hut(Canvas& c, double x, double y, double s, Rgb wood) {
    c.Rect(x - 40 * s, y - 50 * s, 80 * s, 50 * s);
    c.Body(wood, 1.5);
    c.Rect(x - 46 * s, y - 28 * s, 92 * s, 10 * s);
    c.Body(Tint(wood, 0.2), 1.5);
    c.Poly({{x - 58 * s, y - 46 * s}, {x, y - 86 * s}, {x + 58 * s, y - 46 * s}});
    c.Body(Byte(225, 190, 110), 1.5);
    for (int i = -4; i <= 4; ++i)
        c.Line(x + i * 11 * s, y - 48 * s, x + i * 5 * s, y - 80 * s, Byte(180, 140, 70), 1, 0.7);
}

void Burst(Canvas& c, double x, double y, double r, Rgb colour) {
    for (int i = 0; i < 12; ++i) {
        const double a = i * kPi / 6;
        c.Line(x + std::cos(a) * r * 0.3, y + std::sin(a) * r * 0.3, x + std::cos(a) * r, y + std::sin(a) * r, colour, 2.5);
        c.Circle(x + std::cos(a) * r * 1.08, y + std::sin(a) * r * 1.08, 2.5);
        c.Fill(Tint(colour, 0.5));
    }
}

// A chapter picture: scene=<name> and its caption (label), on a ribbon at its foot.
void Picture(const Piece& p) {
    Canvas& c = p.c;
    const double w = p.w, h = p.h;
    const std::string scene = p.opt.Get("scene");
    const int world = scene == "cove" || scene == "newbar" ? 2 : scene == "sunset" || scene == "float" ? 3 : 1;
    const bool night = scene == "salute" || scene == "party";
    const Palette pal = WorldPalette(world);
    c.RoundRect(0, 0, w, h, 10);
    c.Fill(Byte(250, 245, 230));
    Saved saved(p.cr);
    c.RoundRect(6, 6, w - 12, h - 12, 7);
    cairo_clip(p.cr);
    const double horizon = h * 0.55;
    if (night) {
        c.Rect(0, 0, w, h);
        c.Gradient(Byte(20, 25, 60), Byte(60, 50, 110));
        c.Rect(0, horizon + 10, w, h);
        c.Gradient(Byte(30, 50, 90), Byte(15, 25, 50));
    } else {
        Bay(c, 0, 0, w, h, horizon, world, w * 0.85, h * 0.2);
    }
    const Rgb sand = night ? Byte(120, 110, 100) : pal.sand;
    auto beach = [&] {
        c.Blob({{-20, h + 10}, {-10, h * 0.72}, {w * 0.4, h * 0.66}, {w * 0.8, h * 0.7}, {w + 20, h * 0.75}, {w + 20, h + 10}});
        c.Body(sand, 1.5);
    };
    if (scene == "sea" || scene == "sail") {
        Waves(c, 0, horizon + 4, w, h - horizon, {1, 1, 1}, 4);
        Ship(c, w * 0.32, horizon - h * 0.42, w * 0.36, h * 0.58, Byte(250, 250, 245), "sail", scene == "sail");
        Actor(c, HeroLook("mirra", Byte(235, 110, 90)), Waving(1), w * 0.47, horizon + h * 0.02, 0.18);
    } else if (scene == "land") {
        Waves(c, 0, horizon + 4, w, h - horizon, {1, 1, 1}, 5);
        c.Blob({{w * 0.2, horizon + 20}, {w * 0.45, horizon - 25}, {w * 0.8, horizon - 15}, {w * 0.95, horizon + 20}});
        c.Body(pal.sand, 1.5);
        Palm(c, w * 0.5, horizon - 10, 90, 0.3, pal.leaves, Byte(130, 90, 55));
        Palm(c, w * 0.7, horizon - 5, 70, -0.3, pal.leaves, Byte(130, 90, 55));
    } else if (scene == "bar" || scene == "open" || scene == "newbar") {
        beach();
        Hut(c, w * 0.5, h * 0.8, 1.0, world == 2 ? Byte(220, 110, 100) : Byte(160, 110, 65));
        Palm(c, w * 0.22, h * 0.85, 110, 0.3, pal.leaves, Byte(130, 90, 55));
        if (scene != "bar") {
            Actor(c, HeroLook("mirra", Byte(235, 110, 90)), Waving(1), w * 0.72, h * 0.95, 0.62);
            Actor(c, HeroLook("ned", Byte(40, 120, 170)), Waving(0), w * 0.84, h * 0.97, 0.62);
        }
    } else if (scene == "guests" || scene == "more" || scene == "friends") {
        beach();
        const int count = scene == "guests" ? 3 : scene == "more" ? 5 : 9;
        const int types[] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11};
        const char* colours[] = {"sky", "shell", "berry", "palm", "sun", "wood", "ink", "lagoon", "night", "grey", "sea"};
        for (int i = 0; i < count; ++i) {
            Pose pose;
            pose.mouth = "grin";
            pose.eyes = i % 2 ? "happy" : "open";
            const double x = w * (0.5 + (i - (count - 1) / 2.0) * (0.9 / std::max(count, 4)));
            Actor(c, GuestLook(types[i], Colour(colours[i])), pose, x, h * 0.95, count > 5 ? 0.42 : 0.5);
        }
    } else if (scene == "salute" || scene == "party") {
        Burst(c, w * 0.3, h * 0.3, 30, Byte(250, 90, 90));
        Burst(c, w * 0.55, h * 0.2, 24, Byte(250, 220, 90));
        Burst(c, w * 0.78, h * 0.32, 28, Byte(120, 200, 250));
        beach();
        Hut(c, w * 0.5, h * 0.85, 0.8, Byte(160, 110, 65));
        if (scene == "party") {
            Actor(c, HeroLook("mirra", Byte(235, 110, 90)), Waving(1), w * 0.25, h * 0.95, 0.45);
            Actor(c, HeroLook("ned", Byte(40, 120, 170)), Waving(0), w * 0.75, h * 0.95, 0.45);
            Actor(c, GuestLook(2, Colour("shell")), Waving(1), w * 0.15, h * 0.97, 0.42);
            Actor(c, GuestLook(1, Colour("sky")), Waving(0), w * 0.87, h * 0.97, 0.42);
        }
    } else if (scene == "cove") {
        Waves(c, 0, horizon + 4, w, h - horizon, {1, 1, 1}, 6);
        for (int i = 0; i < 7; ++i) {
            c.Circle(w * (0.08 + 0.14 * i), h * 0.92, 16);
            c.Ball(i % 2 ? Byte(245, 120, 110) : Byte(200, 100, 190), 1.5);
        }
        c.Blob({{w * 0.55, horizon + 10}, {w * 0.7, horizon - 30}, {w * 0.92, horizon - 20}, {w + 10, horizon + 12}});
        c.Body(pal.sand, 1.5);
        Palm(c, w * 0.75, horizon - 12, 80, 0.2, pal.leaves, Byte(150, 100, 80));
    } else if (scene == "sunset") {
        SunDisc(c, w * 0.5, horizon, 34, Byte(255, 140, 70));
        c.Rect(0, horizon, w, h);
        c.Gradient(pal.seaTop, pal.seaLow);
        for (int i = 0; i < 12; ++i)
            c.Line(w * 0.5 - 40 + i * 3, horizon + 8 + i * 5, w * 0.5 + 40 - i * 3, horizon + 8 + i * 5, Byte(255, 180, 110), 2, 0.7);
    } else if (scene == "float") {
        Cloud(c, w * 0.15, h * 0.62, w * 0.7, h * 0.35, Byte(250, 210, 230), false, 12, 1.5);
        Hut(c, w * 0.5, h * 0.72, 0.8, Byte(150, 70, 130));
        Cloud(c, w * 0.02, h * 0.2, w * 0.2, h * 0.2, Byte(250, 200, 220), false, 13, 1);
        Cloud(c, w * 0.78, h * 0.3, w * 0.2, h * 0.2, Byte(250, 200, 220), false, 14, 1);
    } else if (scene == "end") {
        beach();
        for (int i = 0; i < 5; ++i) {
            const double a = i * 0.5 - 1;
            c.Star(w * 0.5 + std::sin(a) * w * 0.3, h * 0.35 - std::cos(a) * 20, 9, 4, 5);
            c.Body(Byte(250, 210, 60), 1);
        }
        Actor(c, HeroLook("mirra", Byte(235, 110, 90)), Waving(1), w * 0.42, h * 0.95, 0.55);
        Actor(c, HeroLook("ned", Byte(40, 120, 170)), Waving(0), w * 0.58, h * 0.95, 0.55);
    }
    cairo_reset_clip(p.cr);
    c.RoundRect(3, 3, w - 6, h - 6, 9);
    c.Stroke(Byte(140, 100, 60), 6);
    // The caption on a ribbon.
    const std::string label = p.opt.Get("label");
    if (!label.empty()) {
        const double rw = std::min(w * 0.6, 40.0 + label.size() * 20.0), rh = 40;
        const double rx = (w - rw) / 2, ry = 2;
        c.Poly({{rx - 18, ry + 8}, {rx + 10, ry + 8}, {rx + 10, ry + rh + 2}, {rx - 18, ry + rh + 2}, {rx - 8, ry + rh / 2 + 5}});
        c.Body(Byte(170, 50, 45), 1.5);
        c.Poly({{rx + rw + 18, ry + 8}, {rx + rw - 10, ry + 8}, {rx + rw - 10, ry + rh + 2}, {rx + rw + 18, ry + rh + 2},
                {rx + rw + 8, ry + rh / 2 + 5}});
        c.Body(Byte(170, 50, 45), 1.5);
        c.RoundRect(rx, ry, rw, rh, 6);
        c.Body(Byte(220, 70, 60), 1.5);
        p.text.Centred(p.cr, label, w / 2, ry + rh / 2, 26, {1, 1, 1}, rw - 16, 1.5, Byte(110, 30, 25));
    }
}

// The antiquary's room: striped paper over a wooden wainscot and floor.
void ShopWall(const Piece& p) {
    Canvas& c = p.c;
    const double w = p.w, h = p.h;
    c.Rect(0, 0, w, h);
    c.Gradient(Tint(p.colour, -0.05), Tint(p.colour, -0.2));
    for (double x = 0; x < w; x += 48) {
        c.Rect(x, 0, 24, h * 0.62);
        c.Fill(Tint(p.colour, 0.15), 0.5);
    }
    c.Rect(0, h * 0.62, w, h * 0.1);
    c.Body(Byte(130, 85, 50), 2);
    for (double x = 0; x < w; x += 128) {
        c.Rect(x + 8, h * 0.635, 112, h * 0.07);
        c.Stroke(Byte(100, 60, 35), 1.5, 0.8);
    }
    c.Rect(0, h * 0.72, w, h * 0.28);
    c.Gradient(Byte(150, 100, 60), Byte(110, 70, 40));
    for (double y = h * 0.72; y < h; y += 24)
        c.Line(0, y, w, y, Byte(90, 55, 30), 1.2, 0.7);
}

// A door of the antiquary's with its number (n) on a brass plaque.
void Door(const Piece& p) {
    Canvas& c = p.c;
    const double w = p.w, h = p.h, l = c.line;
    cairo_move_to(p.cr, l, h - l);
    cairo_line_to(p.cr, l, w / 2);
    cairo_arc(p.cr, w / 2, w / 2, w / 2 - l, kPi, 2 * kPi);
    cairo_line_to(p.cr, w - l, h - l);
    cairo_close_path(p.cr);
    c.Body(Tint(p.colour, -0.35), l);
    cairo_move_to(p.cr, w * 0.1, h - l);
    cairo_line_to(p.cr, w * 0.1, w / 2);
    cairo_arc(p.cr, w / 2, w / 2, w * 0.4, kPi, 2 * kPi);
    cairo_line_to(p.cr, w * 0.9, h - l);
    cairo_close_path(p.cr);
    c.Body(p.colour, l);
    for (int i = 0; i < 2; ++i) {
        c.RoundRect(w * (0.18 + 0.36 * i), h * 0.42, w * 0.28, h * 0.22, 4);
        c.Stroke(Tint(p.colour, -0.3), l);
        c.RoundRect(w * (0.18 + 0.36 * i), h * 0.7, w * 0.28, h * 0.22, 4);
        c.Stroke(Tint(p.colour, -0.3), l);
    }
    c.Circle(w * 0.8, h * 0.66, 5);
    c.Ball(Gold(), 1);
    c.Ellipse(w / 2, h * 0.27, w * 0.18, h * 0.07);
    c.Ball(Gold(), 1.5);
    p.text.Centred(p.cr, p.opt.Get("n", "1"), w / 2, h * 0.27, h * 0.09, Byte(90, 60, 20), w * 0.3);
}

// The store's door to the antiquary: a little shop front, its sign naming it (label).
void ShopFront(const Piece& p) {
    Canvas& c = p.c;
    const double w = p.w, h = p.h, l = c.line;
    const bool down = p.opt.Has("down");
    c.RoundRect(l, h * 0.22, w - 2 * l, h * 0.76, 4);
    c.Body(p.colour, l);
    for (int i = 0; i < 7; ++i) {
        c.Poly({{w * i / 7, h * 0.22}, {w * (i + 1) / 7, h * 0.22}, {w * (i + 1) / 7 - 2, h * 0.36}, {w * i / 7 + 2, h * 0.36}});
        c.Body(i % 2 ? Byte(250, 245, 235) : Byte(200, 70, 60), 1);
    }
    c.RoundRect(w * 0.08, h * 0.44, w * 0.5, h * 0.46, 3);
    c.Fill(down ? Byte(120, 170, 200) : Byte(170, 215, 240));
    c.Ellipse(w * 0.33, h * 0.75, w * 0.08, h * 0.12);
    c.Body(Byte(70, 120, 190), 1);
    c.RoundRect(w * 0.66, h * 0.44, w * 0.26, h * 0.52, 3);
    c.Body(Tint(p.colour, -0.3), l);
    c.Circle(w * 0.7, h * 0.72, 2);
    c.Fill(Gold());
    c.RoundRect(w * 0.1, 1, w * 0.8, h * 0.22, 5);
    c.Body(Byte(60, 40, 30), l);
    p.text.Centred(p.cr, p.opt.Get("label"), w / 2, h * 0.12, h * 0.15, Byte(250, 215, 110), w * 0.72);
}

// The mini-game's beach: a bay under a high sun, the sand drawn apart in front.
void Beach(const Piece& p) {
    Bay(p.c, 0, 0, p.w, p.h, p.h * 0.42, 1, p.w * 0.15, p.h * 0.14);
    Waves(p.c, 0, p.h * 0.44, p.w, p.h * 0.5, {1, 1, 1}, 2, 0.35);
}
}  // namespace

void AddBackdropPainters(Painters& table) {
    table["menusea"] = MenuSea;
    table["mapback"] = MapBack;
    table["photo"] = Photo;
    table["cutback"] = CutBack;
    table["picture"] = Picture;
    table["shopwall"] = ShopWall;
    table["door"] = Door;
    table["shopfront"] = ShopFront;
    table["beach"] = Beach;
}

}  // namespace artgen

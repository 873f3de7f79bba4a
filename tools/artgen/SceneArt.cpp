// The scenery behind the bar in each world's palette: skies, seas, the reef, the low sun and the
// band of clouds, ships and gulls; the beach strip of the mini-game and the trophy room's wall,
// sea and shelves.
#include "Art.h"
#include "Motifs.h"

#include <algorithm>
#include <cmath>

namespace artgen {

namespace {
int World(const Piece& p) { return std::clamp(int(p.opt.Number("world", 1)), 1, 3); }

// Far islands on the horizon at `y`.
void Islands(Canvas& c, double w, double y, Rgb colour, uint32_t seed) {
    Rng rng(seed);
    for (int i = 0; i < 3; ++i) {
        const double x = rng.Range(0.08, 0.7) * w, iw = rng.Range(90, 180), ih = rng.Range(10, 20);
        cairo_move_to(c.cr, x - iw / 2, y);
        cairo_curve_to(c.cr, x - iw * 0.3, y - ih, x + iw * 0.2, y - ih * 1.2, x + iw / 2, y);
        cairo_close_path(c.cr);
        c.Fill(colour, 0.9);
        if (i == 0)
            Palm(c, x - iw * 0.1, y - ih * 0.8, 22, 0.3, Tint(colour, -0.1), Tint(colour, -0.2));
    }
}

// A sky: world 1 a bright day with fair clouds, 2 a pink morning, 3 a purple evening with its
// first stars.
void Sky(const Piece& p) {
    Canvas& c = p.c;
    const double w = p.w, h = p.h;
    const int world = World(p);
    const Rgb base = p.colour;
    c.Rect(0, 0, w, h);
    if (world == 3)
        c.Gradient(Tint(base, -0.35), Mix(base, Byte(250, 150, 110), 0.55));
    else if (world == 2)
        c.Gradient(Mix(base, Byte(150, 200, 230), 0.55), Tint(base, 0.2));
    else
        c.Gradient(Tint(base, -0.3), Tint(base, 0.35));
    Rng rng(uint32_t(world * 77));
    if (world == 3) {
        for (int i = 0; i < 60; ++i) {
            const double y = rng.Next() * h * 0.5;
            const double x = rng.Next() * w;
            c.Circle(x, y, rng.Range(0.5, 1.4));
            c.Fill({1, 1, 0.9}, 0.4 + 0.5 * (1 - y / (h * 0.5)));
        }
        for (int i = 0; i < 6; ++i) {
            const double y = rng.Range(0.35, 0.8) * h, x = rng.Next() * w, len = rng.Range(120, 260);
            c.RoundRect(x, y, len, rng.Range(4, 8), 4);
            c.Fill(Mix(base, Byte(250, 140, 160), 0.6), 0.45);
        }
        return;
    }
    const Rgb cloud = world == 2 ? Byte(255, 235, 230) : Byte(255, 255, 255);
    for (int i = 0; i < 5; ++i) {
        const double cw = rng.Range(70, 130), ch = cw * rng.Range(0.3, 0.38);
        const double x = i * w / 5 + rng.Range(0, 90), y = rng.Range(6, h * 0.4);
        Cloud(c, x, y, cw, ch, cloud, false, uint32_t(i + 3), 0);
    }
    Islands(c, w, h, world == 2 ? Byte(120, 150, 150) : Byte(90, 140, 120), uint32_t(world));
}

// The sea: lighter at the horizon, waves, and in world 3 the low sun's road of light.
void Sea(const Piece& p) {
    Canvas& c = p.c;
    const double w = p.w, h = p.h;
    const int world = World(p);
    c.Rect(0, 0, w, h);
    c.Gradient(Tint(p.colour, 0.3), Tint(p.colour, -0.2));
    c.Rect(0, 0, w, 3);
    c.Fill(Tint(p.colour, 0.5), 0.8);
    if (world == 3) {
        const double sx = p.opt.Number("sunx", 820);
        Rng rng(9);
        for (int i = 0; i < 70; ++i) {
            const double y = rng.Next() * h, spread = 20 + y * 0.5;
            const double x = sx + rng.Range(-1, 1) * spread, len = rng.Range(8, 26);
            c.Line(x - len / 2, y, x + len / 2, y, Byte(255, 200, 120), rng.Range(1, 2.5), 0.7 * (1 - y / h * 0.6));
        }
    }
    Waves(c, 0, 6, w, h - 8, Tint(p.colour, 0.55), uint32_t(world * 3 + int(h)), world == 3 ? 0.25 : 0.4);
}

// World 2's reef along the far side of the bar: corals, sea fans and rocks.
void Reef(const Piece& p) {
    Canvas& c = p.c;
    const double w = p.w, h = p.h;
    Rng rng(21);
    const Rgb colours[] = {p.colour, Byte(250, 150, 110), Byte(190, 90, 170), Byte(250, 200, 120)};
    for (double x = 0; x < w; x += rng.Range(18, 36)) {
        const Rgb col = colours[int(rng.Next() * 4) % 4];
        const double kind = rng.Next(), ch = rng.Range(0.5, 1.0) * h;
        if (kind < 0.4) {
            c.Ellipse(x, h - ch * 0.4, rng.Range(8, 16), ch * 0.45);
            c.Body(Tint(col, -0.2), 1);
        } else if (kind < 0.75) {
            for (int b = -2; b <= 2; ++b) {
                cairo_move_to(p.cr, x, h);
                cairo_curve_to(p.cr, x + b * 2, h - ch * 0.4, x + b * 5, h - ch * 0.7, x + b * 6, h - ch);
                c.Stroke(Tint(col, -0.55), 4.2);
                cairo_move_to(p.cr, x, h);
                cairo_curve_to(p.cr, x + b * 2, h - ch * 0.4, x + b * 5, h - ch * 0.7, x + b * 6, h - ch);
                c.Stroke(col, 2.6);
            }
        } else {
            c.Ellipse(x, h - ch * 0.3, rng.Range(10, 18), ch * 0.35);
            c.Body(Byte(130, 130, 140), 1);
        }
    }
}

// The glow reaches 2.2 radii: the disc is sized so that it fades out inside the picture.
void SunPiece(const Piece& p) { SunDisc(p.c, p.w / 2, p.h / 2, std::min(p.w, p.h) / 4.4, p.colour); }

// A band of cloud puffs that repeats seamlessly side by side.
void CloudBand(const Piece& p) {
    Canvas& c = p.c;
    const double w = p.w, h = p.h;
    for (int copy = -1; copy <= 1; ++copy) {
        Saved saved(p.cr);
        cairo_translate(p.cr, copy * w, 0);
        Cloud(c, w * 0.05, h * 0.2, w * 0.5, h * 0.7, p.colour, false, 5, 1);
        Cloud(c, w * 0.55, h * 0.05, w * 0.45, h * 0.6, Tint(p.colour, 0.15), false, 8, 1);
    }
}

// A ship: style=sail|boat|junk|yacht, dir=left for one sailing left.
void ShipPiece(const Piece& p) {
    Ship(p.c, 1, 1, p.w - 2, p.h - 2, p.colour, p.opt.Get("style", "sail"), p.opt.Get("dir") == "left");
}

// A gull flapping: wings up in the first frame, down in the second.
void GullPiece(const Piece& p) {
    const double up = p.frames > 1 ? 1 - 2.0 * p.frame / (p.frames - 1) : 1;
    Gull(p.c, p.w * 0.45, p.h * 0.6, p.w * 0.95, up, p.colour);
}

// The beach in front of the mini-game: wet sand with a line of foam along the water.
void Sand(const Piece& p) {
    Canvas& c = p.c;
    const double w = p.w, h = p.h;
    auto shore = [&](double down) {
        cairo_move_to(p.cr, 0, h);
        cairo_line_to(p.cr, 0, 14 + down);
        for (int i = 0; i <= 16; ++i)
            cairo_line_to(p.cr, i * w / 16, 14 + down + std::sin(i * 1.7) * 5);
        cairo_line_to(p.cr, w, h);
        cairo_close_path(p.cr);
    };
    shore(-8);
    c.Fill({1, 1, 1}, 0.75);
    shore(0);
    c.Gradient(Tint(p.colour, -0.12), Tint(p.colour, 0.1));
    Rng rng(31);
    for (int i = 0; i < 700; ++i) {
        const double x = rng.Next() * w, y = 22 + rng.Next() * (h - 22), r = rng.Range(0.5, 1.3);
        c.Circle(x, y, r);
        c.Fill(rng.Next() < 0.5 ? Tint(p.colour, -0.2) : Tint(p.colour, 0.3), 0.7);
    }
    for (int i = 0; i < 6; ++i) {
        const double x = rng.Range(30, w - 30), y = rng.Range(50, h - 20);
        c.Star(x, y, 7, 3, 5, rng.Next());
        c.Body(Byte(240, 130, 90), 1);
    }
}

// The trophy room's wall: planks, a window frame along the strip of sea, wainscot below.
void RoomWall(const Piece& p) {
    Canvas& c = p.c;
    const double w = p.w, h = p.h;
    const Rgb wood = p.colour;
    for (double x = 0; x < w; x += 64) {
        c.Rect(x, 0, 64, h);
        c.Gradient(Tint(wood, 0.05), Tint(wood, -0.1));
        c.Line(x, 0, x, h, Tint(wood, -0.3), 1.5, 0.7);
    }
    const double sillTop = p.opt.Number("window", 0);
    if (sillTop > 0) {
        // A darker band over the window, under the room's title.
        c.Rect(0, 0, w, sillTop - 10);
        c.Gradient(Tint(wood, -0.55), Tint(wood, -0.4));
        const double bottom = p.opt.Number("windowbottom", sillTop + 100);
        c.Rect(0, sillTop - 10, w, bottom - sillTop + 20);
        c.Body(Tint(wood, -0.35), 2);
        c.Rect(0, bottom + 2, w, 12);
        c.Body(Tint(wood, -0.2), 2);
    }
    c.Rect(0, h * 0.88, w, h * 0.12);
    c.Body(Tint(wood, -0.3), 2);
}

// A shelf: a plank on brackets.
void Shelf(const Piece& p) {
    Canvas& c = p.c;
    const double w = p.w, h = p.h;
    c.RoundRect(1, 1, w - 2, h * 0.6, 2);
    c.Body(p.colour, 1.2);
    for (double x = 60; x < w; x += 220) {
        c.Poly({{x - 6, h * 0.6}, {x + 6, h * 0.6}, {x, h - 1}});
        c.Body(Tint(p.colour, -0.2), 1);
    }
    c.Line(4, 3, w - 4, 3, Tint(p.colour, 0.35), 1.5, 0.7);
}
}  // namespace

void AddScenePainters(Painters& table) {
    table["sky"] = Sky;
    table["sea"] = Sea;
    table["reef"] = Reef;
    table["sun"] = SunPiece;
    table["cloudband"] = CloudBand;
    table["ship"] = ShipPiece;
    table["gull"] = GullPiece;
    table["sand"] = Sand;
    table["roomwall"] = RoomWall;
    table["shelf"] = Shelf;
}

}  // namespace artgen

#pragma once
// Things several kinds of art draw: coins, fruits, glasses and their drinks, clouds, palms,
// ships, gulls, a sun. Each takes its place and size, so an item, a station and a backdrop draw
// one fruit the same way.
#include "Canvas.h"

#include <string>

namespace artgen {

// Metals and colours that recur.
Rgb Gold();
Rgb Silver();
Rgb Copper();
Rgb Skin(int tone);  // 0 light .. 3 dark

// A coin of radius r. Emblems: "star", "shell", "heart", "hole" (a piaster's square hole).
void Coin(Canvas& c, double cx, double cy, double r, Rgb metal, const std::string& emblem);
// A five-pointed star with a lit face.
void StarShape(Canvas& c, double cx, double cy, double r, Rgb colour);

// Fruit kinds: "mango" (red), "lemon", "lime", "plum", "strawberry", "melon", "coconut".
void Fruit(Canvas& c, const std::string& kind, double cx, double cy, double r);
Rgb FruitColour(const std::string& kind);

// A straw's colour by pipe number (1 red, 2 green, 3 blue stripes), and a straw from the mouth
// of a glass at (x, y) leaning right, `length` long.
Rgb StrawColour(int pipe);
void Straw(Canvas& c, double x, double y, double length, int pipe, double width);

struct GlassSpec {
    std::string kind = "tumbler";  // tumbler, tall, soda, cocktail, bowl
    Rgb liquid{0.6, 0.8, 1};
    double level = 0.7;  // how full, 0 .. 1
    bool ice = false;
    bool bubbles = false;
    int pipe = 0;  // 0 none, else the straw's kind
    bool wheel = false;  // a citrus wheel on the rim, in `wheelColour`
    Rgb wheelColour{1, 0.8, 0.2};
};
// A glass standing in the box (x, y, w, h), its foot on the box's bottom.
void Glass(Canvas& c, double x, double y, double w, double h, const GlassSpec& spec);

// A cloud made of overlapping puffs filling the box: outlined as one shape. `tail` adds the
// small puffs of a thought cloud under its left side.
void Cloud(Canvas& c, double x, double y, double w, double h, Rgb fill, bool tail, uint32_t seed,
           double outline = -1);
// A citrus wheel (a slice seen face on) of radius r.
void Wheel(Canvas& c, double cx, double cy, double r, Rgb colour);
// A palm tree whose trunk foot is at (x, y), `height` tall, leaning by `lean` (-1 .. 1).
void Palm(Canvas& c, double x, double y, double height, double lean, Rgb leaves, Rgb trunk);
// A ship in the box, its bow to the right (or left when `left`). Styles: "sail" (a sailing
// ship), "boat" (a motor boat), "junk" (a ship with lanterns), "yacht".
void Ship(Canvas& c, double x, double y, double w, double h, Rgb hull, const std::string& style, bool left);
// A gull seen from the side, wings up (`up` 1) to down (-1).
void Gull(Canvas& c, double cx, double cy, double span, double up, Rgb body);
// A sun disc with a soft glow.
void SunDisc(Canvas& c, double cx, double cy, double r, Rgb colour);
// Soft wave crests across a band of water.
void Waves(Canvas& c, double x, double y, double w, double h, Rgb light, uint32_t seed, double alpha = 0.35);

}  // namespace artgen

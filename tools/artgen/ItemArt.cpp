// The items a guest orders and a hero carries (drawn as what they are: a soda glass, a cone,
// each fruit, a coconut, juices and drinks by colour with their ice and straws), the coins,
// stars and piasters, the fruits on the trees and in the mini-game.
#include "Art.h"
#include "Motifs.h"

#include <algorithm>
#include <cmath>

namespace artgen {

namespace {
constexpr double kPi = 3.14159265358979323846;

// Fruit 1 is red and fruit 2 yellow, as the blenders' lids tell them apart.
std::string FruitKind(int number) { return number == 2 ? "lemon" : "mango"; }
Rgb JuiceColour(int number) { return number == 2 ? Byte(250, 205, 50) : Byte(235, 85, 50); }

Rgb DrinkWheel(int number) {
    switch (number) {
    case 2: return Byte(250, 140, 30);
    case 3: return Byte(120, 200, 60);
    case 4: return Byte(250, 210, 50);
    default: return Byte(250, 215, 50);
    }
}

void Shadow(const Piece& p) { p.c.Shadow(p.w / 2, p.h * 0.93, p.w * 0.32, p.h * 0.06, 0.25); }

void IceCream(const Piece& p) {
    const double w = p.w, h = p.h, l = p.c.line;
    // The cone, with its waffle.
    p.c.Poly({{w * 0.28, h * 0.48}, {w * 0.72, h * 0.48}, {w * 0.5, h * 0.96}});
    p.c.Body(Byte(225, 165, 85), l);
    {
        Saved saved(p.cr);
        p.c.Poly({{w * 0.28, h * 0.48}, {w * 0.72, h * 0.48}, {w * 0.5, h * 0.96}});
        cairo_clip(p.cr);
        for (int i = -4; i <= 4; ++i) {
            p.c.Line(w * 0.5 + i * w * 0.09, h * 0.45, w * 0.5 + i * w * 0.09 + w * 0.3, h * 1.0, Byte(170, 110, 50), 1, 0.7);
            p.c.Line(w * 0.5 + i * w * 0.09, h * 0.45, w * 0.5 + i * w * 0.09 - w * 0.3, h * 1.0, Byte(170, 110, 50), 1, 0.7);
        }
    }
    // Two scoops and a cherry.
    const Rgb vanilla = Byte(255, 245, 215), pink = Byte(245, 150, 180);
    p.c.Blob({{w * 0.24, h * 0.5}, {w * 0.22, h * 0.36}, {w * 0.4, h * 0.26}, {w * 0.58, h * 0.3}, {w * 0.7, h * 0.42},
              {w * 0.74, h * 0.52}, {w * 0.5, h * 0.55}});
    p.c.Ball(vanilla, l);
    p.c.Blob({{w * 0.32, h * 0.32}, {w * 0.34, h * 0.18}, {w * 0.5, h * 0.1}, {w * 0.66, h * 0.18}, {w * 0.7, h * 0.32},
              {w * 0.5, h * 0.37}});
    p.c.Ball(pink, l);
    p.c.Circle(w * 0.56, h * 0.09, w * 0.07);
    p.c.Ball(Byte(215, 30, 45), l * 0.8);
    p.c.Line(w * 0.57, h * 0.04, w * 0.64, h * 0.0, Byte(90, 120, 40), std::max(1.0, l * 0.6));
    // Sprinkles.
    const Rgb sprinkle[] = {Byte(80, 170, 230), Byte(250, 210, 50), Byte(120, 200, 90)};
    for (int i = 0; i < 5; ++i) {
        const double sx = w * (0.38 + 0.07 * i), sy = h * (0.2 + 0.03 * (i % 2));
        p.c.Line(sx, sy, sx + w * 0.03, sy + h * 0.02, sprinkle[i % 3], std::max(1.0, w * 0.025));
    }
}

void Menu(const Piece& p) {
    const double w = p.w, h = p.h, l = p.c.line;
    // An open folder: its back page and its front.
    p.c.Poly({{w * 0.5, h * 0.14}, {w * 0.9, h * 0.08}, {w * 0.9, h * 0.86}, {w * 0.5, h * 0.92}});
    p.c.Body(Byte(250, 245, 230), l);
    p.c.Poly({{w * 0.5, h * 0.14}, {w * 0.12, h * 0.08}, {w * 0.12, h * 0.86}, {w * 0.5, h * 0.92}});
    p.c.Body(Byte(200, 60, 50), l);
    for (int i = 0; i < 5; ++i)
        p.c.Line(w * 0.57, h * (0.3 + 0.11 * i), w * 0.83, h * (0.28 + 0.11 * i), Byte(120, 110, 100), std::max(1.0, l * 0.7));
    GlassSpec glass;
    glass.kind = "cocktail";
    glass.liquid = Byte(250, 200, 60);
    Glass(p.c, w * 0.21, h * 0.3, w * 0.2, h * 0.32, glass);
    p.c.Line(w * 0.18, h * 0.16, w * 0.44, h * 0.2, Byte(250, 215, 90), std::max(1.0, l * 0.8));
}

void Money(const Piece& p) {
    const double w = p.w, h = p.h, l = p.c.line;
    // A banknote under a little pile of coins.
    p.c.RoundRect(w * 0.06, h * 0.2, w * 0.7, h * 0.42, w * 0.04);
    p.c.Body(Byte(120, 190, 110), l);
    p.c.Circle(w * 0.41, h * 0.41, h * 0.12);
    p.c.Stroke(Byte(60, 120, 60), std::max(1.0, l * 0.7));
    p.c.RoundRect(w * 0.1, h * 0.24, w * 0.62, h * 0.34, w * 0.03);
    p.c.Stroke(Byte(80, 140, 80), 1, 0.6);
    for (int i = 0; i < 3; ++i) {
        const double cy = h * (0.78 - 0.1 * i);
        p.c.Ellipse(w * 0.68, cy, w * 0.22, h * 0.1);
        p.c.Body(Gold(), l);
    }
    Coin(p.c, w * 0.68, h * 0.5, w * 0.2, Gold(), "star");
}

void Coconut(const Piece& p, int pipe) {
    const double w = p.w, h = p.h;
    const double r = std::min(w, h) * 0.36;
    const double cx = w / 2, cy = h * 0.58;
    Fruit(p.c, "coconut", cx, cy, r);
    if (pipe > 0) {
        // The top cut off: the white flesh, a straw and a flower.
        p.c.Ellipse(cx, cy - r * 0.55, r * 0.72, r * 0.28);
        p.c.Body(Byte(250, 248, 240), p.c.line * 0.8);
        p.c.Ellipse(cx, cy - r * 0.53, r * 0.5, r * 0.17);
        p.c.Fill(Byte(225, 235, 230));
        Straw(p.c, cx + r * 0.1, cy - r * 0.5, r * 1.3, pipe, std::max(1.5, w * 0.07));
        for (int i = 0; i < 5; ++i) {
            const double a = i * 2 * kPi / 5;
            p.c.Circle(cx - r * 0.55 + std::cos(a) * r * 0.17, cy - r * 0.62 + std::sin(a) * r * 0.17, r * 0.15);
            p.c.Fill(Byte(245, 110, 150));
        }
        p.c.Circle(cx - r * 0.55, cy - r * 0.62, r * 0.09);
        p.c.Fill(Byte(250, 220, 60));
    }
}

// An order item: kind=soda|icecream|water|menu|money|fruit|coconut|juice|drink with n (the
// fruit, juice or drink), pipe (the straw) and the word "ice"; a drink's liquid=<colour> is the
// colour its plate at the bar has too.
void Item(const Piece& p) {
    const std::string kind = p.opt.Get("kind");
    const int n = std::clamp(int(p.opt.Number("n", 1)), 1, 4);
    const int pipe = std::clamp(int(p.opt.Number("pipe", 0)), 0, 3);
    const double w = p.w, h = p.h;
    Shadow(p);
    GlassSpec glass;
    glass.pipe = pipe;
    glass.ice = p.opt.Has("ice");
    if (kind == "icecream") {
        IceCream(p);
    } else if (kind == "menu") {
        Menu(p);
    } else if (kind == "money") {
        Money(p);
    } else if (kind == "fruit") {
        Fruit(p.c, FruitKind(n), w / 2, h * 0.55, std::min(w, h) * 0.34);
    } else if (kind == "coconut") {
        Coconut(p, pipe);
    } else if (kind == "soda") {
        glass.kind = "soda";
        glass.liquid = Byte(175, 40, 85);
        glass.level = 0.85;
        glass.bubbles = true;
        glass.pipe = 1;
        Glass(p.c, w * 0.24, h * 0.14, w * 0.52, h * 0.82, glass);
        // Foam over the rim.
        p.c.Ellipse(w * 0.5, h * 0.15, w * 0.26, h * 0.06);
        p.c.Body(Byte(255, 235, 240), p.c.line * 0.7);
    } else if (kind == "water") {
        glass.liquid = Byte(150, 205, 245);
        glass.level = 0.75;
        Glass(p.c, w * 0.24, h * 0.16, w * 0.52, h * 0.76, glass);
    } else if (kind == "juice") {
        glass.kind = "tall";
        glass.liquid = JuiceColour(n);
        glass.level = 0.82;
        glass.wheel = true;
        glass.wheelColour = n == 2 ? Byte(250, 215, 50) : Byte(250, 150, 40);
        Glass(p.c, w * 0.27, h * 0.14, w * 0.44, h * 0.8, glass);
    } else {
        glass.kind = "cocktail";
        glass.liquid = p.opt.ColourOf("liquid", Colour("grey"));
        glass.level = 0.75;
        glass.wheel = true;
        glass.wheelColour = DrinkWheel(n);
        Glass(p.c, w * 0.2, h * 0.12, w * 0.6, h * 0.84, glass);
    }
}

// A coin: metal=copper|silver|gold|extra.
void CoinItem(const Piece& p) {
    const std::string metal = p.opt.Get("metal", "gold");
    const double r = std::min(p.w, p.h) / 2 - p.c.line - 1;
    if (metal == "extra") {
        // The tip of a generous guest: a big gold coin with a heart and a ruby glint.
        Coin(p.c, p.w / 2, p.h / 2 - 1, r, Byte(240, 120, 90), "heart");
        p.c.Star(p.w * 0.78, p.h * 0.22, p.w * 0.16, p.w * 0.05, 4);
        p.c.Fill({1, 1, 1}, 0.95);
        return;
    }
    const Rgb colour = metal == "copper" ? Copper() : metal == "silver" ? Silver() : Gold();
    Coin(p.c, p.w / 2, p.h / 2 - 1, r, colour, "star");
}

void StarItem(const Piece& p) {
    StarShape(p.c, p.w / 2, p.h / 2, std::min(p.w, p.h) / 2 - p.c.line, p.colour);
}

// The piaster: a holed coin in the line's colour.
void Piaster(const Piece& p) {
    Coin(p.c, p.w / 2, p.h / 2 - 1, std::min(p.w, p.h) / 2 - p.c.line - 1, p.colour, "hole");
}

// A fruit whole in the frame: kind=mango|lemon|lime|plum|strawberry|melon|coconut.
void FruitPiece(const Piece& p) {
    const double r = std::min(p.w, p.h) * 0.4;
    Fruit(p.c, p.opt.Get("kind", "mango"), p.w / 2, p.h / 2 + r * 0.1, r);
}

// A fruit ripening on its tree: a small green bud that swells and takes its colour.
void FruitGrow(const Piece& p) {
    const double t = p.Run();
    const std::string kind = p.opt.Get("kind", "mango");
    const double r = std::min(p.w, p.h) * 0.4;
    if (t >= 0.99) {
        Fruit(p.c, kind, p.w / 2, p.h / 2 + r * 0.1, r);
        return;
    }
    const double rr = r * (0.3 + 0.7 * t);
    // Green, then yellowing, then the fruit's own colour.
    const Rgb colour = t < 0.5 ? Mix(Byte(120, 175, 60), Byte(225, 200, 60), t * 2)
                               : Mix(Byte(225, 200, 60), FruitColour(kind), t * 2 - 1);
    p.c.Circle(p.w / 2, p.h / 2 + r * 0.1, rr);
    p.c.Ball(colour, std::max(0.8, p.c.line * 0.8));
    p.c.Line(p.w / 2, p.h / 2 + r * 0.1 - rr, p.w / 2 + 1, p.h / 2 + r * 0.1 - rr - r * 0.3, Byte(100, 65, 35),
             std::max(1.0, r * 0.1));
    p.c.Shine(p.w / 2 - rr * 0.3, p.h / 2 + r * 0.1 - rr * 0.35, rr * 0.35, rr * 0.2, 0.6);
}

// A ripe fruit calling to be picked: a glint that comes and goes.
void FruitRipe(const Piece& p) {
    const std::string kind = p.opt.Get("kind", "mango");
    const double r = std::min(p.w, p.h) * 0.4;
    Fruit(p.c, kind, p.w / 2, p.h / 2 + r * 0.1, r);
    if (p.frame % 2 == 1) {
        p.c.Star(p.w * 0.3, p.h * 0.35, r * 0.5, r * 0.1, 4);
        p.c.Fill({1, 1, 1}, 0.95);
    }
}

// The juice bar's sign of the fruits it takes: fruit 1, or fruits 1 and 2 ("n=2").
void FruitIcon(const Piece& p) {
    const int n = std::clamp(int(p.opt.Number("n", 1)), 1, 2);
    p.c.RoundRect(0.5, 0.5, p.w - 1, p.h - 1, p.h / 2);
    p.c.Body(p.colour, 1);
    const double r = p.h * 0.36;
    for (int i = 0; i < n; ++i) {
        const double cx = n == 1 ? p.w / 2 : p.w * (0.32 + 0.36 * i);
        Fruit(p.c, FruitKind(i + 1), cx, p.h / 2 + 1, r);
    }
}
}  // namespace

void AddItemPainters(Painters& table) {
    table["item"] = Item;
    table["coin"] = CoinItem;
    table["star"] = StarItem;
    table["piaster"] = Piaster;
    table["fruit"] = FruitPiece;
    table["fruitgrow"] = FruitGrow;
    table["fruitripe"] = FruitRipe;
    table["fruiticon"] = FruitIcon;
}

}  // namespace artgen

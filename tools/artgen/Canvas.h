#pragma once
// Drawing helpers over a cairo context: colours, paths and the house style of the sample art (a
// body shaded from a lit top to a darker bottom, a dark outline, a soft highlight).
#include <cairo.h>

#include <cstdint>
#include <initializer_list>

namespace artgen {

struct Rgb {
    double r = 0, g = 0, b = 0;
};

Rgb Byte(int r, int g, int b);
Rgb Mix(Rgb a, Rgb b, double t);
// Towards white (t > 0) or black (t < 0) by |t|.
Rgb Tint(Rgb c, double t);
double Luma(Rgb c);

struct Pt {
    double x = 0, y = 0;
};

// Same seed, same numbers: the art must come out byte for byte the same on every run. Draw each
// number into its own variable: compilers order a call's arguments differently.
class Rng {
public:
    explicit Rng(uint32_t seed) : m_state(seed * 2654435761u + 0x9E3779B9u) {}
    double Next();  // in [0, 1)
    double Range(double low, double high) { return low + (high - low) * Next(); }

private:
    uint32_t m_state;
};

class Canvas {
public:
    Canvas(cairo_t* cr, double line) : cr(cr), line(line) {}

    // Paths (each starts a new sub-path; none paints).
    void Rect(double x, double y, double w, double h);
    void RoundRect(double x, double y, double w, double h, double r);
    void Ellipse(double cx, double cy, double rx, double ry);
    void Circle(double cx, double cy, double r) { Ellipse(cx, cy, r, r); }
    void Poly(std::initializer_list<Pt> points, bool close = true);
    // A star of `points` tips between the two radii, the first tip straight up.
    void Star(double cx, double cy, double outer, double inner, int points, double turn = 0);
    // A closed blob through the points with rounded joins (a smooth curve through them all).
    void Blob(std::initializer_list<Pt> points);

    // Painting the current path. Each consumes the path.
    void Fill(Rgb c, double alpha = 1);
    // The house style: a vertical light-to-dark gradient over the path's extents and an outline in
    // the colour well darkened. `outline` < 0 takes the canvas's line width.
    void Body(Rgb c, double outline = -1);
    // Lit from a point (a sphere or a fruit): a radial gradient centred up and to the left.
    void Ball(Rgb c, double outline = -1);
    // Light to dark from left to right (a cylinder: glass, trunk, bottle).
    void Barrel(Rgb c, double outline = -1);
    void Stroke(Rgb c, double width, double alpha = 1);
    // A filled path without outline in a vertical gradient between two colours.
    void Gradient(Rgb top, Rgb bottom, double alphaTop = 1, double alphaBottom = 1);

    // A soft white oval of light (alpha at its centre, none at its rim).
    void Shine(double cx, double cy, double rx, double ry, double alpha = 0.55);
    // A soft dark oval under a thing standing on the ground.
    void Shadow(double cx, double cy, double rx, double ry, double alpha = 0.3);
    void Line(double x0, double y0, double x1, double y1, Rgb c, double width, double alpha = 1);

    cairo_t* cr;
    double line;

private:
    // An oval of colour fading from alpha at its centre through alpha * kneeAlpha at `knee` of its
    // radius to none at its rim.
    void SoftOval(double cx, double cy, double rx, double ry, Rgb c, double alpha, double knee, double kneeAlpha);
};

// Saves the context's state for its lifetime.
class Saved {
public:
    explicit Saved(cairo_t* cr) : m_cr(cr) { cairo_save(cr); }
    ~Saved() { cairo_restore(m_cr); }
    Saved(const Saved&) = delete;
    Saved& operator=(const Saved&) = delete;

private:
    cairo_t* m_cr;
};

}  // namespace artgen

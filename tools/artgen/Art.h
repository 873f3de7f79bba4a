#pragma once
// What a recipe line hands its painter: one frame of the image to draw, its size, the frame's
// place in a strip, the line's colour and its words ("key=value" or a bare word).
#include "Canvas.h"

#include <map>
#include <set>
#include <string>

namespace artgen {

// The recipe's named colours.
bool IsColour(const std::string& name);
Rgb Colour(const std::string& name);

class Options {
public:
    void Add(const std::string& word);
    std::string Get(const std::string& key, const std::string& fallback = "") const;
    double Number(const std::string& key, double fallback) const;
    // A colour word's value, or the fallback when absent or not a colour.
    Rgb ColourOf(const std::string& key, Rgb fallback) const;
    bool Has(const std::string& word) const { return m_words.count(word) > 0; }

private:
    std::map<std::string, std::string> m_values;
    std::set<std::string> m_words;
};

class Lettering;

struct Piece {
    Canvas& c;
    cairo_t* cr;
    double w, h;
    int frame, frames;
    Rgb colour;
    const Options& opt;
    Lettering& text;
    // Where the frame is in a loop, 0 at the first frame and nearly 1 at the last.
    double Loop() const { return frames > 0 ? double(frame) / frames : 0; }
    // From 0 at the first frame to 1 at the last.
    double Run() const { return frames > 1 ? double(frame) / (frames - 1) : 1; }
};

using Painter = void (*)(const Piece&);
using Painters = std::map<std::string, Painter>;

// Each family of art adds its painters under their shape names.
void AddUiPainters(Painters& table);
void AddItemPainters(Painters& table);
void AddFigurePainters(Painters& table);
void AddAnimalPainters(Painters& table);
void AddStationPainters(Painters& table);
void AddDecorPainters(Painters& table);
void AddScenePainters(Painters& table);
void AddBackdropPainters(Painters& table);
void AddTrophyPainters(Painters& table);

}  // namespace artgen

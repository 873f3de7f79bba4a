// artgen: draws the sample tree's images with cairo from a recipe and writes them as PNG files,
// one image a line:
//   <path below assets/> <width>x<height> <shape> <colour> [shade=<percent>] [<word> ...]
// or an animation strip, "<path>.png" (the frames side by side) with its "<path>.xml"
// description (timeline "main" looping over every frame, 100 ms each; with the word "once" it
// stops on the last frame instead):
//   anim <path below assets/, no extension> <frame width>x<height> <frames> <shape> <colour> ...
// The shape names the painter (see the Add*Painters files), which draws each frame from the
// colour and the line's words ("key=value" or bare words); shade lightens (positive) or darkens
// (negative) the colour. With the word "grow" a frame's drawing grows from a third of the frame
// to all of it over the strip; with "door" the description also has the timelines "open" (first
// frame to last) and "close" (last to first), each played once.
// Usage: artgen <recipe> <output folder> <font file> [<contact sheet>]. Same recipe, same bytes.
#include "Art.h"
#include "ContactSheet.h"
#include "Lettering.h"
#include "PngFile.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

namespace {

using namespace artgen;

struct Line {
    std::string path, shape, colour;
    int width = 0, height = 0, frames = 1;
    bool strip = false;
    Options options;
};

// The strip's description: one frame after another, registered at the frame's centre.
std::string StripDescription(const std::string& name, int w, int h, int frames, bool once, bool door) {
    std::string xml = "<?xml version=\"1.0\" ?>\n<sequence name=\"" + name + "\" source=\"artgen\">\n  <img name=\"" +
                      name + ".png\" w=\"" + std::to_string(w * frames) + "\" h=\"" + std::to_string(h) +
                      "\"/>\n  <framelist>\n";
    for (int f = 0; f < frames; ++f)
        xml += "    <frame name=\"f" + std::to_string(f + 1) + "\" x=\"" + std::to_string(f * w) + "\" y=\"0\" w=\"" +
               std::to_string(w) + "\" h=\"" + std::to_string(h) + "\" regx=\"" + std::to_string(w / 2) + "\" regy=\"" +
               std::to_string(h / 2) + "\"/>\n";
    xml += "  </framelist>\n  <timeline name=\"main\" frametime=\"100\">\n";
    for (int f = 1; f <= frames; ++f)
        xml += "    <keyframe frame=\"" + std::to_string(f) + "\"" + (f == 1 ? " name=\"start\"" : "") + "/>\n";
    if (!once)
        xml += "    <keyframe jumpto=\"start\"/>\n";
    xml += "  </timeline>\n";
    if (door) {
        xml += "  <timeline name=\"open\" frametime=\"100\">\n";
        for (int f = 1; f <= frames; ++f)
            xml += "    <keyframe frame=\"" + std::to_string(f) + "\"/>\n";
        xml += "  </timeline>\n  <timeline name=\"close\" frametime=\"100\">\n";
        for (int f = frames; f >= 1; --f)
            xml += "    <keyframe frame=\"" + std::to_string(f) + "\"/>\n";
        xml += "  </timeline>\n";
    }
    xml += "</sequence>\n";
    return xml;
}

bool Parse(const std::string& text, const Painters& painters, Line& line) {
    std::istringstream words(text);
    std::string first, size;
    if (!(words >> first))
        return false;
    line.strip = first == "anim";
    if (line.strip) {
        if (!(words >> line.path))
            return false;
    } else {
        line.path = first;
    }
    char x = 0;
    if (!(words >> size) || (line.strip && !(words >> line.frames)) || !(words >> line.shape >> line.colour) ||
        !(std::istringstream(size) >> line.width >> x >> line.height) || x != 'x')
        return false;
    if (line.width < 1 || line.height < 1 || line.frames < 1 || line.frames > 64 || line.width * line.frames > 4096 ||
        line.height > 4096 || !painters.count(line.shape) || !IsColour(line.colour))
        return false;
    std::string word;
    while (words >> word)
        line.options.Add(word);
    return true;
}

// Draws every frame of the line side by side, each clipped to its own cell.
cairo_surface_t* Draw(const Line& line, Painter painter, Lettering& text) {
    cairo_surface_t* image = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, line.width * line.frames, line.height);
    cairo_t* cr = cairo_create(image);
    const double shade = std::clamp(line.options.Number("shade", 0), -100.0, 100.0) / 100;
    const Rgb colour = Tint(Colour(line.colour), shade);
    const double lineWidth = std::clamp(std::min(line.width, line.height) / 26.0, 1.2, 3.5);
    const bool grow = line.options.Has("grow");
    for (int f = 0; f < line.frames; ++f) {
        Saved saved(cr);
        cairo_rectangle(cr, f * line.width, 0, line.width, line.height);
        cairo_clip(cr);
        cairo_translate(cr, f * line.width, 0);
        if (grow) {
            // Centred, from a third of the frame to the whole of it.
            const double part = line.frames > 1 ? 1.0 / 3 + (2.0 / 3) * f / (line.frames - 1) : 1.0;
            cairo_translate(cr, line.width / 2.0, line.height / 2.0);
            cairo_scale(cr, part, part);
            cairo_translate(cr, -line.width / 2.0, -line.height / 2.0);
        }
        Canvas canvas(cr, lineWidth);
        painter(Piece{canvas, cr, double(line.width), double(line.height), f, line.frames, colour, line.options, text});
    }
    cairo_destroy(cr);
    return image;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 4 && argc != 5) {
        std::fprintf(stderr, "usage: artgen <recipe> <output folder> <font file> [<contact sheet>]\n");
        return 2;
    }
    std::ifstream recipe(argv[1]);
    Lettering text(argv[3]);
    if (!recipe || !text.Ok()) {
        std::fprintf(stderr, "artgen: cannot read %s or the font %s\n", argv[1], argv[3]);
        return 1;
    }
    Painters painters;
    AddUiPainters(painters);
    AddItemPainters(painters);
    AddFigurePainters(painters);
    AddAnimalPainters(painters);
    AddStationPainters(painters);
    AddDecorPainters(painters);
    AddScenePainters(painters);
    AddBackdropPainters(painters);
    AddTrophyPainters(painters);

    ContactSheet sheet;
    std::string source;
    int failures = 0;
    for (int number = 1; std::getline(recipe, source); ++number) {
        std::istringstream first(source);
        std::string word;
        if (!(first >> word) || word[0] == '#')
            continue;
        Line line;
        if (!Parse(source, painters, line)) {
            std::fprintf(stderr,
                         "artgen: line %d is not \"[anim] <path> <w>x<h> [<frames>] <shape> <colour> ...\" with a "
                         "known shape and colour\n",
                         number);
            ++failures;
            continue;
        }
        cairo_surface_t* image = Draw(line, painters.at(line.shape), text);
        const std::string out = std::string(argv[2]) + "/" + line.path + (line.strip ? ".png" : "");
        std::filesystem::create_directories(std::filesystem::path(out).parent_path());
        bool ok = cairo_surface_status(image) == CAIRO_STATUS_SUCCESS;
        if (ok && line.strip) {
            std::ofstream xml(std::string(argv[2]) + "/" + line.path + ".xml", std::ios::binary);
            xml << StripDescription(std::filesystem::path(line.path).filename().string(), line.width, line.height,
                                    line.frames, line.options.Has("once"), line.options.Has("door"));
            ok = bool(xml);
        }
        if (!ok || !WritePng(out, image)) {
            std::fprintf(stderr, "artgen: cannot write %s\n", out.c_str());
            ++failures;
        } else if (argc == 5) {
            sheet.Add(line.path + (line.strip ? ".png" : ""), image);
        }
        cairo_surface_destroy(image);
    }
    if (argc == 5 && !sheet.Write(argv[4], text)) {
        std::fprintf(stderr, "artgen: cannot write the contact sheet %s\n", argv[4]);
        ++failures;
    }
    return failures ? 1 : 0;
}

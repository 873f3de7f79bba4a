#pragma once
// Words drawn into the art (the few images whose word is the content's own: a button's "OK", a
// chapter picture's caption) in DejaVu Sans Bold through cairo's FreeType fonts.
#include "Canvas.h"

#include <cairo-ft.h>

#include <string>

namespace artgen {

class Lettering {
public:
    explicit Lettering(const std::string& fontFile);
    ~Lettering();
    Lettering(const Lettering&) = delete;
    Lettering& operator=(const Lettering&) = delete;

    bool Ok() const { return m_font != nullptr; }
    // The text centred on (cx, cy), '_' standing for a blank, shrunk to fit `maxWidth`, with a
    // dark rim when `rim` is above zero.
    void Centred(cairo_t* cr, std::string text, double cx, double cy, double size, Rgb fill, double maxWidth,
                 double rim = 0, Rgb rimColour = {0, 0, 0}) const;

private:
    FT_Library m_library = nullptr;
    FT_Face m_face = nullptr;
    cairo_font_face_t* m_font = nullptr;
};

}  // namespace artgen

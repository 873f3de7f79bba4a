/*
 * Draws centred text as filled, optionally rimmed outlines, using one font file loaded through
 * FreeType and wrapped for cairo. The constructor hands the FreeType face over to the cairo font,
 * which then decides when it is released. Without a font, Centred draws nothing.
 */
#include "Lettering.h"

#include <algorithm>

namespace artgen {

namespace {
// Cairo matches user data by the key's address, so its contents don't matter.
const cairo_user_data_key_t kFaceKey = {};

void DoneFace(void* face) { FT_Done_Face(static_cast<FT_Face>(face)); }
}  // namespace

Lettering::Lettering(const std::string& fontFile) {
    if (FT_Init_FreeType(&m_library) != 0)
        return;
    if (FT_New_Face(m_library, fontFile.c_str(), 0, &m_face) != 0) {
        m_face = nullptr;
        return;
    }
    m_font = cairo_ft_font_face_create_for_ft_face(m_face, 0);
    // Cairo's caches may hold the font past our last use: the face goes with the font.
    if (cairo_font_face_status(m_font) != CAIRO_STATUS_SUCCESS ||
        cairo_font_face_set_user_data(m_font, &kFaceKey, m_face, DoneFace) != CAIRO_STATUS_SUCCESS) {
        cairo_font_face_destroy(m_font);
        m_font = nullptr;
        // DoneFace was not attached, so the face must be released by hand.
        FT_Done_Face(m_face);
    }
    m_face = nullptr;
}

Lettering::~Lettering() {
    if (m_font)
        cairo_font_face_destroy(m_font);
    // Empties cairo's caches, so the face is done before its library (and nothing is left over
    // for the leak checker).
    cairo_debug_reset_static_data();
    if (m_library)
        FT_Done_FreeType(m_library);
}

void Lettering::Centred(cairo_t* cr, std::string text, double cx, double cy, double size, Rgb fill,
                        double maxWidth, double rim, Rgb rimColour) const {
    if (!m_font || text.empty())
        return;
    std::replace(text.begin(), text.end(), '_', ' ');
    Saved saved(cr);
    cairo_set_font_face(cr, m_font);
    cairo_set_font_size(cr, size);
    cairo_text_extents_t extents;
    cairo_text_extents(cr, text.c_str(), &extents);
    // Shrinks only: an advance of 100 against a maxWidth of 80 turns size 20 into 16. The extents
    // are measured again because x depends on them.
    if (maxWidth > 0 && extents.x_advance > maxWidth) {
        size *= maxWidth / extents.x_advance;
        cairo_set_font_size(cr, size);
        cairo_text_extents(cr, text.c_str(), &extents);
    }
    cairo_font_extents_t font;
    cairo_font_extents(cr, &font);
    const double x = cx - extents.x_advance / 2;
    // The baseline sits below cy: ascent 15 and descent 5 put it 5 lower.
    const double y = cy + (font.ascent - font.descent) / 2;
    cairo_move_to(cr, x, y);
    cairo_text_path(cr, text.c_str());
    if (rim > 0) {
        cairo_set_source_rgb(cr, rimColour.r, rimColour.g, rimColour.b);
        // The stroke straddles the outline and the later fill covers its inner half, so doubling
        // leaves rim units showing outside.
        cairo_set_line_width(cr, rim * 2);
        cairo_set_line_join(cr, CAIRO_LINE_JOIN_ROUND);
        cairo_stroke_preserve(cr);
    }
    cairo_set_source_rgb(cr, fill.r, fill.g, fill.b);
    cairo_fill(cr);
}

}  // namespace artgen

/*
 * Builds a hit polygon and its enclosing rectangle from text. Both Parse forms end in ParseText,
 * which splits the text into points and widens the four sides point by point, so points and sides
 * are replaced together.
 */
#include "game/core/level/TBoundingBox.h"

#include "game/core/data/data_ranges.h"
#include "game/core/data/game_utils.h"

#include "game/core/data/data_element.h"

#include <algorithm>

using OC50::TString;

void TBoundingBox::Parse(TDataElement element, const char* name) {
    ParseText(element, name, element.ListText(name));
}

// The null element and "bbox" serve only to name a bad point.
void TBoundingBox::Parse(const TString& text) { ParseText(nullptr, "bbox", text); }

void TBoundingBox::ParseText(TDataElement element, const char* name, const TString& text) {
    if (text.IsEmpty())
        return;
    // Blanks separate numbers anyway; they matter only in that a piece after the last ";" made
    // of blanks alone is no point.
    std::vector<TString> pieces;
    SplitString(text, ";", pieces, false);
    const bool endsWithSeparator = text.CStr()[text.ByteLength() - 1] == ';';
    if (!pieces.empty() && !endsWithSeparator && pieces.back().FindFirstNotOf(" ", 0) < 0)
        pieces.pop_back();
    m_points.clear();
    // Each side starts far out on its wrong side so that the first point replaces it: "3,4" alone
    // gives top and bottom 4, left and right 3.
    top = left = 100000000.0f;
    right = bottom = -100000000.0f;
    for (const TString& piece : pieces) {
        const OC50::TVec2 p = RangedPairText(element, name, piece.CStr(), kScreenPlace, OC50::TVec2(0.0f, 0.0f));
        m_points.push_back(p);
        top = std::min(top, p.y);
        left = std::min(left, p.x);
        right = std::max(right, p.x);
        bottom = std::max(bottom, p.y);
    }
}

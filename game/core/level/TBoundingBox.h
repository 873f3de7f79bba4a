#pragma once
// A game object's hit area: a polygon of points relative to the object's position, with the
// rectangle around them. Read from texts such as "0,0;10,0;10,10;0,10".

#include "core/foundation/TString.h"
#include "core/foundation/TVec2.h"

#include <vector>

#include "game/core/data/data_element.h"

class TBoundingBox {
public:
    // No points, the four sides 0.
    TBoundingBox() = default;

    // An empty text keeps the polygon as it is; otherwise the points become those of the text,
    // pairs "x,y" separated by ";", each read and named as a data file's place (a piece that is
    // not two numbers reads 0,0).
    void Parse(TDataElement element, const char* name);
    // The same of a text of no file.
    void Parse(const OC50::TString& text);

    const std::vector<OC50::TVec2>& GetPoints() const { return m_points; }

    // Least y, least x, greatest x, greatest y of the points.
    float top = 0.0f;
    float left = 0.0f;
    float right = 0.0f;
    float bottom = 0.0f;

private:
    void ParseText(TDataElement element, const char* name, const OC50::TString& text);

    std::vector<OC50::TVec2> m_points;
};

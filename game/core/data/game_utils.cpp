/*
 * Reads numbers, points, rectangles and colours from text, splits strings and paths, tests points
 * against shapes, and builds and adjusts sprites. The Attribute functions go through the ranged
 * readers, which log a bad value, while the Parse functions take tokens one after another from a
 * TTextCursor and use a fallback without logging when none is left. CreateTextSprite joins the
 * parts: it reads a style element with the ranged readers, creates the sprite and places it with
 * SetSpritePosition. The sprite setters write straight into the draw spec and do nothing for a
 * null sprite.
 */
#include "game/core/data/game_utils.h"

#include "core/foundation/log.h"
#include "core/render/TTexture.h"
#include "game/core/level/TBoundingBox.h"
#include "game/core/data/data_ranges.h"

#include "game/core/data/data_element.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <limits>
#include <string_view>

using OC50::TString;
using OC50::TVec2;

namespace {
// The characters a decimal token may hold; "e" and "E" let a form such as "1.5e3" through whole.
constexpr const char* kFloatChars = "+-0123456789.Ee";
constexpr const char* kIntChars = "+-0123456789";

// Clamped while still signed: cast first, -5 would become a huge number and end up as 255 instead
// of 0.
uint32_t ClampByte(int32_t value) { return static_cast<uint32_t>(std::clamp(value, 0, 255)); }

// NaN and below 0 give 0, above 1 gives 1.
float ClampFraction(float t) {
    // Written as a negated "greater than" so that NaN, which fails every comparison, also lands
    // here; "t <= 0" would let it through.
    if (!(t > 0.0f))
        return 0.0f;
    return t > 1.0f ? 1.0f : t;
}
} // namespace

// Reads the leading whole number: "12px" gives 12, "abc" gives 0 and "3000000000" gives
// 2147483647.
int32_t TextToInt(const char* text) {
    if (!text)
        return 0;
    const long long value = std::strtoll(text, nullptr, 10);
    // strtoll itself saturates at its own range, which lies beyond ours.
    return static_cast<int32_t>(std::clamp<long long>(value, std::numeric_limits<int32_t>::min(),
                                                       std::numeric_limits<int32_t>::max()));
}

int32_t TextToInt(const TString& text) { return TextToInt(text.CStr()); }

int32_t SaturateToInt32(int64_t value) { return int32_t(std::clamp<int64_t>(value, INT32_MIN, INT32_MAX)); }

// `absent` answers only for an attribute without text. One whose text is no number reads 0
// instead, whatever `absent` is.
int32_t AttributeInt(TDataElement element, const char* name, int32_t absent) {
    if (!element.HasText(name))
        return absent;
    return RangedInt(element, name, INT32_MIN, INT32_MAX, 0);
}

float AttributeSeconds(TDataElement element, const char* name) {
    if (!element.HasText(name))
        return 0.0f;
    // The level's range is mirrored below zero, so negative seconds are kept: -5 stays -5, and
    // -5000 becomes -3600.
    return RangedFloat(element, name, TDataRange{-kLevelSeconds.high, kLevelSeconds.high}, 0.0f);
}

float ParseFloatToken(TTextCursor& cursor, float fallback) {
    std::string run;
    if (!cursor.NextRun(kFloatChars, run))
        return fallback;
    return TString(run.c_str()).ToFloat();
}

// The fallback covers only a missing token. A lone "-" is a token and reads 0, and one too large
// for 32 bits saturates in TextToInt.
int32_t ParseIntToken(TTextCursor& cursor, int32_t fallback) {
    std::string run;
    if (!cursor.NextRun(kIntChars, run))
        return fallback;
    return TextToInt(run.c_str());
}

TVec2 ParseVec2(const TString& text) {
    TTextCursor cursor(text);
    // Each call moves the cursor on, so the parts are read in separate statements; as arguments of
    // one constructor call their order would not be fixed and x and y could swap.
    const float x = ParseFloatToken(cursor, 0.0f);
    const float y = ParseFloatToken(cursor, 0.0f);
    return TVec2(x, y);
}

// Missing parts are filled one by one: "40" with the fallback (1, 2) gives (40, 2).
OC50::TPoint ParseIntPoint(const TString& text, const OC50::TPoint& fallback) {
    TTextCursor cursor(text);
    const int32_t x = ParseIntToken(cursor, fallback.x);
    const int32_t y = ParseIntToken(cursor, fallback.y);
    return OC50::TPoint(x, y);
}

OC50::TRect ParseIntRect(const TString& text, const OC50::TRect& fallback) {
    TTextCursor cursor(text);
    const int32_t left = ParseIntToken(cursor, fallback.left);
    const int32_t top = ParseIntToken(cursor, fallback.top);
    const int32_t right = ParseIntToken(cursor, fallback.right);
    const int32_t bottom = ParseIntToken(cursor, fallback.bottom);
    return OC50::TRect(left, top, right, bottom);
}

OC50::TColor ParseColor(const TString& text) {
    TTextCursor cursor(text);
    const int32_t r = ParseIntToken(cursor, 0);
    const int32_t g = ParseIntToken(cursor, 0);
    const int32_t b = ParseIntToken(cursor, 0);
    // Alpha alone defaults to 255, so "255,128,0" is opaque; a missing colour part reads 0.
    const int32_t a = ParseIntToken(cursor, 255);
    OC50::TColor color;
    color.Set(ClampByte(r), ClampByte(g), ClampByte(b), ClampByte(a));
    return color;
}

float Lerp(float a, float b, float t) { return a + (b - a) * ClampFraction(t); }

// Works out, for each axis, how far along the segment the point lies and compares the two
// fractions. From (0, 0) to (10, 20), the point (5, 10) gives 0.5 twice and is on it, while (5,
// 12) gives 0.5 and 0.6 and is not. The tolerance is a fraction of the length, not pixels.
bool IsPointOnSegment(TVec2 point, TVec2 end, TVec2 start) {
    const float tx = (point.x - start.x) / (end.x - start.x);
    const float ty = (point.y - start.y) / (end.y - start.y);
    return std::fabs(tx - ty) < 0.0001f && tx >= 0.0f && tx <= 1.0f;
}

// Counts the edges that cross the point's row to its left; an odd count means inside. The
// polygon's points and bounds are relative to `origin`. For a square from 0 to 10 and the point
// (5, 5), only the side at x = 0 is counted, so the answer is true.
bool PointInPolygon(TVec2 point, TVec2 origin, const TBoundingBox& polygon) {
    const std::vector<TVec2>& points = polygon.GetPoints();
    if (points.size() < 3)
        return false;
    // A cheap rejection by the stored bounds, which must enclose the points or hits near the rim
    // are lost.
    if (point.y > origin.y + polygon.bottom || point.y < origin.y + polygon.top || point.x < origin.x + polygon.left ||
        point.x > origin.x + polygon.right)
        return false;
    // Nudged off the vertices and edges that a point on whole numbers would meet.
    const float px = point.x + 0.11111f;
    const float py = point.y + 0.11111f;
    bool inside = false;
    for (size_t i = 0; i < points.size(); ++i) {
        const TVec2 a = points[i] + origin;
        // The modulo joins the last point to the first, which closes the outline.
        const TVec2 b = points[(i + 1) % points.size()] + origin;
        // Each edge includes its upper end but not its lower one, so a shared corner is not
        // counted twice. A level edge fails both halves, which keeps the division below from being
        // by zero.
        if ((a.y <= py && py < b.y) || (b.y <= py && py < a.y)) {
            const float x = a.x + (b.x - a.x) * (py - a.y) / (b.y - a.y);
            if (x < px)
                inside = !inside;
        }
    }
    return inside;
}

// Appends to `out` without clearing it. "a,,b" split at "," gives "a", "" and "b", but "a," gives
// only "a", and an empty text adds nothing.
void SplitString(const TString& text, const TString& separator, std::vector<TString>& out, bool removeBlank) {
    const std::string_view all(text.CStr(), static_cast<size_t>(text.ByteLength()));
    const std::string_view sep(separator.CStr(), static_cast<size_t>(separator.ByteLength()));
    auto append = [&](std::string_view piece) {
        std::string copy(piece);
        if (removeBlank) {
            // Removes just the first space of the piece, wherever it stands: " a b" becomes "a b".
            const size_t blank = copy.find(' ');
            if (blank != std::string::npos)
                copy.erase(blank, 1);
        }
        out.emplace_back(copy.c_str(), static_cast<int>(copy.size()));
    };
    size_t position = 0;
    // An empty separator occurs nowhere, so the text stays one piece.
    if (!sep.empty()) {
        for (size_t i = all.find(sep, position); i != std::string_view::npos; i = all.find(sep, position)) {
            append(all.substr(position, i - position));
            // Past the whole separator, so a longer one leaves none of itself in the next piece.
            position = i + sep.size();
        }
    }
    if (position < all.size())
        append(all.substr(position));
}

namespace {
// Index of the extension's dot, or -1 when the last "." is not after the last "/".
int ExtensionDot(const std::string_view path) {
    const size_t dot = path.rfind('.');
    if (dot == std::string_view::npos)
        return -1;
    // A dot in a folder name is no extension: "v1.2/readme" has none.
    const size_t slash = path.rfind('/');
    if (slash != std::string_view::npos && slash > dot)
        return -1;
    return static_cast<int>(dot);
}
} // namespace

// The dot is part of the answer: "a/b.png" gives ".png".
TString GetExtension(const TString& path) {
    const std::string_view p(path.CStr(), static_cast<size_t>(path.ByteLength()));
    const int dot = ExtensionDot(p);
    if (dot < 0)
        return TString();
    return TString(p.data() + dot, static_cast<int>(p.size()) - dot);
}

// Swaps the extension for `newEnding`: "a/b.png" with "_x" gives "a/b_x". A path without an
// extension gets the ending appended, and one that ends in "/" comes back unchanged.
TString RemoveExtension(const TString& path, const TString& newEnding) {
    const std::string_view p(path.CStr(), static_cast<size_t>(path.ByteLength()));
    if (!p.empty() && p.back() == '/')
        return path;
    const int dot = ExtensionDot(p);
    TString stem = dot < 0 ? path : TString(p.data(), dot);
    stem += newEnding;
    return stem;
}

OC50::TTextSpritePtr CreateTextSprite(TDataElement style, uint32_t alignmentA, uint32_t alignmentB) {
    if (!style) {
        // Its cause (a style the file lacks) is named by the file's reading; once a level is enough.
        WriteWarningOnce("ERROR: CreateTextSprite: no style element");
        return nullptr;
    }
    const TString font = style.FileText("font");
    // No box is larger than the screen: a text of a larger one is laid out outside it.
    const int32_t w = RangedInt(style, "w", 0, kTextBoxW, 0);
    const int32_t h = RangedInt(style, "h", 0, kTextBoxH, 0);
    // A line is as high as the text's size, and a line that does not fit the box is not drawn: a
    // size above the box's height shows nothing, as does one too small to draw a glyph.
    const int32_t size = RangedInt(style, "size", kMinTextSize, h > 0 ? std::min(h, kMaxTextSize) : kMaxTextSize, 0);
    const int32_t linePadding = RangedInt(style, "line_padding", -kMaxTextSize, kMaxTextSize, 0);
    const OC50::TColor color = RangedColor(style, "color", OC50::TColor(0.0f, 0.0f, 0.0f, 1.0f));
    const TVec2 pos = RangedPlace(style, "pos");

    OC50::TTextSpritePtr sprite =
        OC50::TTextSprite::Create(static_cast<uint32_t>(w), static_cast<uint32_t>(h), 0, font, size, color, 1);
    if (!sprite)
        return sprite;
    sprite->GetDrawSpec().blendMode = 0;
    sprite->AddFlags(alignmentA);
    sprite->AddFlags(alignmentB);
    SetSpritePosition(sprite, pos);
    sprite->SetPadding(linePadding);
    return sprite;
}

// Sets the two diagonal entries rather than multiplying them, so scaling by 2 twice still gives 2.
// The position in the third row is untouched, so scale and position can be set in either order.
void SetSpriteScale(const OC50::TSpritePtr& sprite, float sx, float sy) {
    if (!sprite)
        return;
    OC50::TMat3& m = sprite->GetDrawSpec().matrix;
    m[0].x = sx;
    m[1].y = sy;
}

void SetSpriteScale(const OC50::TSpritePtr& sprite, float s) { SetSpriteScale(sprite, s, s); }

void SetSpritePosition(const OC50::TSpritePtr& sprite, const TVec2& position) {
    if (!sprite)
        return;
    OC50::TMat3& m = sprite->GetDrawSpec().matrix;
    m[2].x = position.x;
    m[2].y = position.y;
}

void SetSpritePosition(const OC50::TSpritePtr& sprite, const OC50::TPoint& position) {
    SetSpritePosition(sprite, TVec2(static_cast<float>(position.x), static_cast<float>(position.y)));
}

// Shows part of the texture by cutting the source rectangle from the left or the top: a texture
// 200 wide at 0.25 keeps columns 0 to 50. Each call starts from the texture's full size, so
// fractions do not build up.
void SetSpriteProgress(const OC50::TSpritePtr& sprite, float fraction, bool horizontal) {
    if (!sprite)
        return;
    const std::shared_ptr<OC50::TTexture> texture = sprite->GetTexture();
    if (!texture)
        return;
    const float f = ClampFraction(fraction);
    const uint32_t width = texture->GetWidth();
    const uint32_t height = texture->GetHeight();
    // Sides beyond the int range are cut to it.
    const int32_t w = OC50::SaturateToInt32(static_cast<float>(width));
    const int32_t h = OC50::SaturateToInt32(static_cast<float>(height));
    OC50::TRect& r = sprite->GetDrawSpec().sourceRect;
    if (horizontal)
        r = OC50::TRect(0, 0, OC50::SaturateToInt32(static_cast<float>(width) * f), h);
    else
        r = OC50::TRect(0, 0, w, OC50::SaturateToInt32(static_cast<float>(height) * f));
}

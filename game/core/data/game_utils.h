#pragma once
// The game's readers of texts of no data file (stored values, window styles), two attribute
// readers over the range readers, its geometry and path helpers, and the helpers that set up
// sprites from its XML.

#include "core/foundation/TColor.h"
#include "core/foundation/TPoint.h"
#include "core/foundation/TRect.h"
#include "core/foundation/TString.h"
#include "core/foundation/TVec2.h"
#include "core/sprites/TSprite.h"
#include "core/sprites/TTextSprite.h"
#include "game/core/data/TTextCursor.h"

#include <cstdint>
#include <vector>

#include "game/core/data/data_element.h"
class TBoundingBox;

// The leading decimal number of a text; 0 when there is none. Out of range saturates, where the
// engine's ToInt would keep the low 32 bits. For texts of no data file (stored values); a data
// file's attributes go through the readers of data_ranges.h, which name their file and element.
int32_t TextToInt(const char* text);
int32_t TextToInt(const OC50::TString& text);
// The value clamped to the int32 range: sums of game values saturate instead of wrapping.
int32_t SaturateToInt32(int64_t value);

// The attribute's whole number through the data readers (a text of no number reads 0, named);
// `absent` when it is missing or empty.
int32_t AttributeInt(TDataElement element, const char* name, int32_t absent = 0);
// A number held to an hour either way through the data readers; one that is no finite number reads 0
// (named), since it would keep a timed state running for good. Missing or empty reads 0.
float AttributeSeconds(TDataElement element, const char* name);

float ParseFloatToken(TTextCursor& cursor, float fallback);
int32_t ParseIntToken(TTextCursor& cursor, int32_t fallback);
OC50::TVec2 ParseVec2(const OC50::TString& text);
OC50::TPoint ParseIntPoint(const OC50::TString& text, const OC50::TPoint& fallback);
// Left, top, right, bottom.
OC50::TRect ParseIntRect(const OC50::TString& text, const OC50::TRect& fallback);
// Red, green, blue, alpha as bytes (alpha 255 when absent), each clamped to 0..255.
OC50::TColor ParseColor(const OC50::TString& text);

// t clamped to 0..1; NaN counts as 0.
float Lerp(float a, float b, float t);
// By the ratios along each axis, so a segment parallel to an axis holds no point.
bool IsPointOnSegment(OC50::TVec2 point, OC50::TVec2 end, OC50::TVec2 start);
// The polygon's points are relative to the origin; fewer than three points never hit.
bool PointInPolygon(OC50::TVec2 point, OC50::TVec2 origin, const TBoundingBox& polygon);

// Appends the pieces between separators; with removeBlank the first blank of each piece goes.
// A text that ends with the separator adds no empty last piece.
void SplitString(const OC50::TString& text, const OC50::TString& separator, std::vector<OC50::TString>& out,
                 bool removeBlank);
// From the last "." after the last "/" to the end, dot included; else empty.
OC50::TString GetExtension(const OC50::TString& path);
// The path without its extension followed by the new ending; a folder path ("dir/") unchanged.
OC50::TString RemoveExtension(const OC50::TString& path, const OC50::TString& newEnding);

// A text sprite from a text-style element ("font", "w", "h", "size", "line_padding", "color",
// "pos") with both alignments added; the caller sets the text. Empty for a null element. The box
// is held to the screen (0..kTextBoxW by 0..kTextBoxH), the size to kMinTextSize..kMaxTextSize and
// to the box's height when it has one (a line of a taller text is not drawn), the line padding
// to -kMaxTextSize..kMaxTextSize, each value held named once (data_ranges). A missing size reads
// 0, as before.
constexpr int32_t kTextBoxW = 1024;
constexpr int32_t kTextBoxH = 768;
constexpr int32_t kMinTextSize = 6;
constexpr int32_t kMaxTextSize = 256;
OC50::TTextSpritePtr CreateTextSprite(TDataElement style, uint32_t alignmentA, uint32_t alignmentB);

// These write only their own matrix entries; a null sprite is ignored.
void SetSpriteScale(const OC50::TSpritePtr& sprite, float sx, float sy);
void SetSpriteScale(const OC50::TSpritePtr& sprite, float s);
void SetSpritePosition(const OC50::TSpritePtr& sprite, const OC50::TVec2& position);
void SetSpritePosition(const OC50::TSpritePtr& sprite, const OC50::TPoint& position);
// Cuts the source rectangle to the fraction (clamped to 0..1, NaN as 0) of the texture's width
// or height; the caller turns the source rectangle on. A sprite without a texture stays as it is.
void SetSpriteProgress(const OC50::TSpritePtr& sprite, float fraction, bool horizontal);

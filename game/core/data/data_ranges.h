#pragma once
// Numbers from the data files and the stored preferences that size, time or scale something, held
// to the range that makes sense for them. A value outside its range is held to the nearer end,
// and a text that is no finite number ("abc", "nan", "inf", "") reads the reader's fallback;
// either gives one "Warning: " line naming the file, the element, the attribute and the text. A
// missing attribute reads the fallback without a word, as every reader of the data files has it.
// The same line is written once per level (or mini-game level): the readers run for every object
// they build. Main thread only.

#include "core/foundation/TColor.h"
#include "core/foundation/data_ranges.h"
#include "core/foundation/TRect.h"
#include "core/foundation/TString.h"
#include "core/foundation/TVec2.h"

#include <cstdint>

#include "game/core/data/data_element.h"

// The number readers, the element's description and the record of written lines are the
// engine's (core/foundation/data_ranges.h): its own data files are read the same way.
using OC50::ClearWarningsOnce;
using OC50::DataElementPlace;
using OC50::DescribeElement;
using OC50::ElementText;
using OC50::kMaxQuotedText;
using OC50::WarnDataElement;
using OC50::WarnDataPlace;
using OC50::WarnSecondOfName;
using OC50::WarnUnknownAttribute;
using OC50::WarnUnknownElement;
using OC50::kMaxOnceWarnings;
using OC50::RangedFloat;
using OC50::RangedInt;
using OC50::RangedNumber;
using OC50::TDataRange;
using OC50::WriteWarningOnce;

// Common ranges. Seconds of a state, a fade or a delay; a whole level's seconds; screen speeds in
// pixels a second; scales of a picture; the largest scale of a pulse and the pulse's speed in
// scale units a second.
constexpr TDataRange kStateSeconds{0.0, 60.0};
constexpr TDataRange kLevelSeconds{0.0, 3600.0};
constexpr TDataRange kScreenSpeed{10.0, 10000.0};
constexpr TDataRange kPictureScale{0.0, 10.0};
constexpr TDataRange kSwellScale{0.0, 4.0};
constexpr TDataRange kSwellSpeed{0.0, 100.0};
// Places and offsets on the screen (1024 by 768), with a screen's room around it: a point held here
// is off the screen at worst, never so far that a walk or a flight to it lasts for minutes.
constexpr TDataRange kScreenPlace{-1024.0, 2048.0};
// An opacity; and numbers whose users bound them further on (a hint's, a scenery's or an
// effect's own numbers), held only to what no file means.
constexpr TDataRange kAlpha{0.0, 1.0};
constexpr TDataRange kAnyAmount{-1.0e6, 1.0e6};
// A scale of a picture that must be seen: neither a dot nor the screen many times over.
constexpr TDataRange kShownScale{0.05, 10.0};
// A speed of something that crosses the screen to be seen: at least a second across it.
constexpr TDataRange kPassSpeed{10.0, 1024.0};
// A sprite layer: far beyond the sample's (-61..5220, bases up to 5000 added), and so far from the
// int32 ends that a base added to it never wraps a sprite behind everything.
constexpr int32_t kMaxDataLayer = 100000;
constexpr TDataRange kDataLayers{-double(kMaxDataLayer), double(kMaxDataLayer)};
int32_t RangedLayer(TDataElement element, const char* name = "layer");

// RangedNumber, RangedFloat and RangedInt (the engine's): the attribute's number held to the
// range; `fallback` when it is missing (silently) or no number (logged). A text read only up to
// its first character that is no part of a number ("12px", "1,500") counts as the number it
// starts with, as the engine reads numbers, and is named. Whole numbers cut a fraction.
// Two numbers separated by a comma, each held to the range. A text that is not two numbers ("300",
// "300;400", "300 400", "300,") reads the fallback whole and is named.
OC50::TVec2 RangedPair(TDataElement element, const char* name, TDataRange range, OC50::TVec2 fallback);
// The same of one piece of the attribute's text (a point of a list "x,y;x,y"); the line names the
// piece.
OC50::TVec2 RangedPairText(TDataElement element, const char* name, const char* text, TDataRange range,
                           OC50::TVec2 fallback);
// A place or an offset "x,y" held to kScreenPlace; missing reads 0,0 silently.
OC50::TVec2 RangedPlace(TDataElement element, const char* name);
// A picture's scale pair "x,y" held to kPictureScale; missing reads 0,0 silently. One number ("2",
// "2,") is the x scale with a y of 0, named.
OC50::TVec2 RangedScalePair(TDataElement element, const char* name);
// A colour "r,g,b" or "r,g,b,a", each held to 0..255, alpha 255 when left out; a piece of no
// number reads 0 and fewer than three pieces read 0 for the rest, named. Missing reads `absent`.
OC50::TColor RangedColor(TDataElement element, const char* name, OC50::TColor absent);
// A rectangle "left,top,right,bottom" of whole numbers, each held to -kMaxRectSide..kMaxRectSide;
// a text that is not four numbers is named, missing ones read 0. Missing reads 0,0,0,0.
constexpr double kMaxRectSide = 16384.0;
OC50::TRect RangedRect(TDataElement element, const char* name);
// Seconds of a station's or a state's work, held to kStateSeconds; missing reads 0 silently.
float RangedSeconds(TDataElement element, const char* name);

// A price or a cost of the store or the collections, whole (a fraction cut) and held to
// 0..kMaxPrice; a text that is no number reads kNotForSale. Both are named; a missing attribute
// reads `absent` silently.
constexpr int32_t kMaxPrice = 100000000;
constexpr int32_t kNotForSale = -1;
int32_t RangedPrice(TDataElement element, const char* name, int32_t absent);
// The same where a text of no number reads `unreadable` (an amount the game pays, read as 0).
int32_t RangedPrice(TDataElement element, const char* name, int32_t absent, int32_t unreadable);
// What a price shows: the number, or "-" for an item not for sale.
OC50::TString PriceText(int32_t price);

// The leading number of an attribute's text as the readers above take it; false for none (also
// for "nan" and "inf"). The element's form names a text that goes on after its number.
bool ParseDataNumber(TDataElement element, const char* name, double* value);
// The line the readers above write for the attribute of the element, whose value `used` replaces.
void WarnDataValue(TDataElement element, const char* name, double used, TDataRange range);

// A stored preference's value held to low..high, with one "Warning: " line naming the key and the
// value when it was outside.
int32_t RangedPreference(const char* key, int32_t value, int32_t low, int32_t high);

// DescribeElement (the engine's): the file of the element's document (its value as the resource
// manager loaded it) and the path of element names from the document's root down to it, one of
// many same-named siblings marked by its key or place: "config/c_dog.xml: root",
// "levels/pack01.xml: levels/level1/line1/customer[2]".

// ElementText, DataElementPlace, WarnDataElement, WarnDataPlace and the sweep's lines
// (WarnUnknownAttribute, WarnUnknownElement, WarnSecondOfName) are the engine's.
// An element left out whole with its own line ("not built"): the names it holds count as known,
// so no line besides calls them unknown.
void LeaveOutElement(TDataElement element);
// The line for every child element no reader asked for of the roots `of` answers true for: a
// root that declares every grade and index it may hold names a misspelt one as soon as it is
// read, however much of its file is read later. Nothing is settled: the sweep at the end finds
// the same names, and their lines are written once a level.
void NameUnknownChildrenOfRoots(const OC50::TDataReading& reading, bool (*of)(TDataElement root));

// The first child element of the name; when another of the same name follows it, one line
// says the first counts, as the element is read (a sweep would say the same at its reading's end).
TDataElement FirstOfName(TDataElement parent, const char* name);

// WriteWarningOnce (the engine's) writes the line unless it was written since the last
// ClearWarningsOnce; at most kMaxOnceWarnings distinct lines. The level and the mini-game sessions
// start with no line written, the engine's lines about its own files included.

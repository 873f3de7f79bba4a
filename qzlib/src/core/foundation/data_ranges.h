#pragma once
// The engine's readers of numbers in its own data files (sprite and animation descriptions, and
// what else the engine reads of XML it ships), held to the range that makes sense for them, the
// way the game's readers hold the game's files. A value outside its range is held to the nearer
// end, and a text that is no finite number ("abc", "nan", "inf", "") reads the reader's fallback;
// either gives one "Warning: " line naming the file, the element, the attribute and the text. A
// text that goes on after its number ("12px", "1e9" is whole) reads the leading number and is
// named. A missing attribute reads the fallback without a word.
//
// The lines go through one record of written lines shared with the game (WriteWarningOnce), so a
// line is written once until the record is cleared (the game clears it as a level starts).

#include "core/foundation/TDataElement.h"
#include "core/foundation/TString.h"

#include <cstdint>

namespace OC50 {

struct TDataRange {
    double low;
    double high;
};

// The attribute's number held to the range; `fallback` when it is missing (silently) or no number
// (named).
double RangedNumber(TDataElement element, const char* name, TDataRange range, double fallback);
float RangedFloat(TDataElement element, const char* name, TDataRange range, float fallback);
// Whole numbers: a fraction is cut towards zero.
int32_t RangedInt(TDataElement element, const char* name, int32_t low, int32_t high, int32_t fallback);
// One number of a list the attribute holds ("1 0 0 1 12 -4"): `piece` is its text, cut from the
// attribute's; the line names the whole text. A piece of no number reads `fallback`. With `named`,
// only the first piece at fault is named: the flag is set once a line is written.
double RangedPiece(TDataElement element, const char* name, const char* piece, TDataRange range, double fallback,
                   bool* named = nullptr);

// The two lines of a number: the one of a value `used` in place of the text (held to the range, or
// the fallback of a text of no number) and the one of a text that goes on after its number `read`.
// A whole number's line shows integers.
void WarnDataNumber(TDataElement element, const char* name, const char* text, double used, TDataRange range,
                    bool whole);
void WarnDataLeading(TDataElement element, const char* name, const char* text, double read, bool whole);

// The file of the element's document (as it was loaded) and the path of element names from the
// document's root down to it, each marked that has same-named siblings (TDataElement::Path):
// "characters/mirra/stand01.xml: sequence/framelist/frame[name="f1"]". Every line about an
// element of a data file names it through here.
TString DescribeElement(TDataElement element);

// The element's start tag as the file has it (its name and attributes), cut to kMaxQuotedText
// bytes with "..." after a cut and with line breaks as spaces: what a line quotes so that the
// place can be found in the file.
constexpr int kMaxQuotedText = 160;
TString ElementText(TDataElement element);
// The file, the element's path and its text as WarnDataElement names them, kept by what writes
// its line later, when the element's document may have been read again since.
TString DataElementPlace(TDataElement element);
// The one way a line about an element of a data file is written, once: "Warning: ", the file and
// the element's path, its text, then what is wrong and what is done instead. Answers whether it
// was written.
bool WarnDataElement(TDataElement element, const TString& what);
// WarnDataElement of a kept place.
bool WarnDataPlace(const TString& place, const TString& what);

// The lines of a document's sweep (TDataReading), for a name an element holds that no reader
// asked: "no attribute `sodaa` of <root>; it is left out", "no element <tsaks> in <level>; it is
// left out" (about the unknown element itself); and for a second element of an asked name whose
// siblings no reader went through: "<path of the first> is given more than once; the first
// counts, not <path and text of the other>".
bool WarnUnknownAttribute(TDataElement element, const char* name);
bool WarnUnknownElement(TDataElement element);
bool WarnSecondOfName(TDataElement first, TDataElement other);

// Writes the line unless it was written since the last ClearWarningsOnce; answers whether it was
// written. At most kMaxOnceWarnings distinct lines are kept; past that one more line says so and
// the rest are dropped, so a hostile file cannot fill the log or the memory. Any thread.
bool WriteWarningOnce(const TString& line);
void ClearWarningsOnce();
constexpr int kMaxOnceWarnings = 1024;

}  // namespace OC50

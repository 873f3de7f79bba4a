#pragma once
// The one conversion of a data file's text to a number, private to the range readers (the
// engine's and the game's data_ranges.cpp): every other reader goes through them, which name a
// bad value with its file and element.

#include "core/foundation/TDataElement.h"

namespace OC50 {

// The text of an attribute the range readers convert, or null when it is missing; the name counts
// as asked. The data element hands no one else a text but by what it is (TDataElement::KeyText
// and its kin).
struct TDataNumberText {
    static const char* Of(TDataElement element, const char* name) { return element.RawAttribute(name); }
};

// How much of a text a number reader takes.
enum class EDataNumber { kNone, kWhole, kLeading };

// The leading number of a text: kNone for none (also "nan" and "inf"), kLeading when more than
// blanks follows it ("1,500", "12px").
EDataNumber ReadDataNumber(const char* text, double* value);

}  // namespace OC50

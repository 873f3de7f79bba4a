#pragma once
// The one conversion of a data file's text to a number, private to the range readers (the
// engine's and the game's data_ranges.cpp): every other reader goes through them, which name a
// bad value with its file and element.

namespace OC50 {

// How much of a text a number reader takes.
enum class EDataNumber { kNone, kWhole, kLeading };

// The leading number of a text: kNone for none (also "nan" and "inf"), kLeading when more than
// blanks follows it ("1,500", "12px").
EDataNumber ReadDataNumber(const char* text, double* value);

}  // namespace OC50

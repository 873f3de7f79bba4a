#pragma once
// Numbers and names from the text of Collada elements. Fields are separated by blanks only: a
// field is read from its start for as long as it forms a decimal number, and a field that does not
// start with one reads 0. TinyXML has already made line ends between elements' numbers blanks.
#include "core/foundation/TMat4.h"
#include "core/foundation/TString.h"

#include <cstdint>
#include <vector>

namespace OC50 {

// Exactly count values (none for a negative count), each field times scale; missing ones 0.
bool ParseFloatList(const char* text, float scale, int32_t count, std::vector<float>& values);
// Every field as an integer, then cut or filled with zeros to count values.
bool ParseIntList(const char* text, int32_t count, std::vector<int32_t>& values);
// Every field as an integer, as many as the text holds.
void ParseIntFields(const char* text, std::vector<int32_t>& values);
// count names of at most 31 characters each, a field up to its first white space; false when the
// text has fewer fields (the names read stay, the rest empty).
bool ParseNameList(const char* text, int32_t count, std::vector<TString>& names);
// The first 16 fields in row order; the translation column (elements 3, 7, 11) times scale.
// Elements the text does not reach keep the identity's.
TMat4 ParseMatrix(const char* text, float scale);
// Element index (0 to 15) of the matrix in row order: row index / 4, column index % 4.
void SetDaeMatrixElement(TMat4& m, int index, float value);

// A decimal integer at the start of the text (after white space), held to the int32 range; 0
// when there is none. *found tells whether there was one.
int32_t ReadDaeInt(const char* text, bool* found = nullptr);
// A decimal number at the start of the text (after white space); 0 when there is none or it does
// not fit a float.
float ReadDaeFloat(const char* text, bool* found = nullptr);

}  // namespace OC50

#pragma once

// Text helpers of the Lua dialog API that need no window.

#include "core/foundation/TString.h"

namespace OC50 {

// The label with the first occurrence of the key's last character (ASCII case ignored)
// wrapped as "<u>c</u>"; unchanged when the key is empty or the character is missing.
TString TagHotKey(const TString& key, const TString& label);

// Removes the first "&" of the label; the key is "@" and the character after it when that is
// ASCII, else empty (also when "&" ends the label). Without "&" the label stays and the key is
// empty.
void StripKeyFromLabel(const TString& label, TString& stripped, TString& key);

// A coordinate of SetPosition: from TWindow::kFirstFarEdgeCode up counted from the parent's far edge
// (kMax puts the edge on it), from TWindow::kFirstCenterCode centred (kCenter), else as given.
int ResolvePositionCode(int value, int ownExtent, int parentExtent);

} // namespace OC50

#pragma once
// The display the game shows itself on, opened before anything else of a run.

#include "core/foundation/TString.h"

#include <chrono>

namespace OC50 {

// How long the display may take to answer before it counts as none.
constexpr std::chrono::seconds kDisplayAnswerLimit{10};

// Opens the display (the video system). Without one, or with only a video driver that shows
// nothing and nobody asked for, the run says what to do in one "ERROR: " line, on stderr and in
// the log in the game's user data folder, and the answer is false; the caller then ends with
// qzwin::kNoDisplayExitCode. A display that does not answer within the limit is none too: the
// process ends there with that code.
bool OpenGameDisplay(const TString& gameName, std::chrono::milliseconds answerLimit = kDisplayAnswerLimit);

// A line about the display, on stderr for whoever started the game from a console and in the log
// for whoever reads it later. A run that ends for its display before its log was opened opens
// it here, in the game's user data folder.
void SayDisplayLine(const TString& line, const TString& gameName);

} // namespace OC50

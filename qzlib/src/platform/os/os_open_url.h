#pragma once
// Opening a link in the user's browser or mail program. The link reaches the opener as one
// argument of its argument vector, never through a shell, and only links of the kinds a
// browser should be handed (http, https, mailto) are opened.
#include <string>

namespace qzos {

// Whether the link starts with "http://", "https://" or "mailto:" (letters in any case) and
// holds no control characters.
bool IsOpenableUrl(const std::string& url);

// Starts `program` (found on PATH when it has no '/'; "xdg-open" when empty) with the link as
// its only argument and reaps it in the background. False when the link is refused or the
// program cannot be started.
bool OpenUrl(const std::string& url, const std::string& program = std::string());

} // namespace qzos

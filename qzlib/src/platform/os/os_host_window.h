#pragma once
// The window of a game portal that hosts an embedded game. No such host exists on this system,
// so messages go to a sink: by default nothing receives them, as a post to a missing window;
// tests install a sink that records what would have been posted. Main thread only.
#include <cstdint>
#include <functional>

namespace qzos {

// The message number of the host's user messages.
constexpr uint32_t kHostUserMessage = 1024;

using HostMessageSink = std::function<void(uint32_t message, uint32_t wParam, uint32_t lParam)>;
// An empty sink restores the default (nothing is delivered).
void SetHostMessageSink(HostMessageSink sink);

// False when nothing received the message.
bool PostHostMessage(uint32_t message, uint32_t wParam, uint32_t lParam);

} // namespace qzos

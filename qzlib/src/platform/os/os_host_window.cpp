/*
 * Keeps one process-wide callback, created on first use, which PostHostMessage runs directly
 * before it returns; an empty callback drops the message.
 */
#include "platform/os/os_host_window.h"

#include <utility>

namespace qzos {
namespace {
HostMessageSink& Sink() {
    static HostMessageSink sink;
    return sink;
}
} // namespace

void SetHostMessageSink(HostMessageSink sink) { Sink() = std::move(sink); }

bool PostHostMessage(uint32_t message, uint32_t wParam, uint32_t lParam) {
    if (!Sink())
        return false;
    Sink()(message, wParam, lParam);
    return true;
}

} // namespace qzos

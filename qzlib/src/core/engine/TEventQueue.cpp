/*
 * Builds event records and brings them to the game's callback, either at once or through the queue
 * in the platform data. Pointer and modifier placeholders are resolved while the record is built,
 * so a queued event describes the moment it was posted. Changes of the active and device-lost
 * flags are stored in the same platform data and passed on to the sound pause handler.
 */
#include "core/engine/TEventQueue.h"

#include "core/foundation/log.h"
#include "core/shell/TPlatform.h"
#include "core/engine/TDisplay.h"
#include "core/engine/TWindowMessages.h"
#include "platform/window/window_main.h"

#include <utility>

namespace OC50 {

namespace {

// A function-local static exists from its first use, so the handler can be installed at any point
// of startup.
std::function<void(bool)>& SoundPauseHandler() {
    static std::function<void(bool)> handler;
    return handler;
}

// Called after a flag was stored. An inactive program that then loses its device reports a pause
// twice, so the handler must accept repeats.
void UpdateSoundPause(const TPlatformData* data) {
    if (SoundPauseHandler())
        SoundPauseHandler()(!(data->IsActive() && !data->IsDeviceLost()));
}

} // namespace

uint32_t TEventQueue::KeyboardModifiers() {
    return qzwin::ModifierState() & (TWindowEvent::kShift | TWindowEvent::kControl);
}

TPoint TEventQueue::CurrentPointer() {
    if (TDisplay* display = TDisplay::GetInstance())
        return display->GetMousePosition();
    return TPoint(0, 0);
}

void TEventQueue::PostEvent(TPlatformData* data, int32_t kind, int32_t code, uint32_t modifiers, TPoint point,
                            bool queued) {
    if (!data)
        return;
    // Both coordinates must hold the placeholder; (-10000, 5) is taken as a real point.
    if (point.x == kCurrentPointer && point.y == kCurrentPointer)
        point = CurrentPointer();
    if (modifiers == kKeyboardModifiers)
        modifiers = KeyboardModifiers();
    TWindowEvent event;
    event.kind = kind;
    event.code = code;
    event.point = point;
    event.modifiers = modifiers;
    if (queued) {
        data->GetEventQueue().push_back(std::move(event));
        return;
    }
    // A missing callback or window manager also answers false, so an immediate event then ends the
    // main loop too.
    if (!CallMessageCallback(data->GetMessageCallback(), event))
        data->PostQuit(0);
}

void TEventQueue::PostKeyEvent(TPlatformData* data, int virtualKey, bool down, uint32_t modifiers, bool queued) {
    PostEvent(data, down ? TWindowEvent::KeyDown : TWindowEvent::KeyUp, TWindowMessages::TranslateVirtualKey(virtualKey),
              modifiers, TPoint(kCurrentPointer, kCurrentPointer), queued);
}

void TEventQueue::DispatchEvents(TPlatformData* data) {
    if (!data)
        return;
    auto& queue = data->GetEventQueue();
    while (!queue.empty()) {
        // Off the queue first: the game may queue more while it handles this one.
        TWindowEvent event = std::move(queue.front());
        queue.pop_front();
        // The answer is ignored: unlike an immediate event, a queued one cannot end the main loop
        // by returning false.
        CallMessageCallback(data->GetMessageCallback(), event);
    }
}

void TEventQueue::DispatchPendingEvents() {
    if (TPlatform* platform = TPlatform::GetInstance())
        DispatchEvents(platform->GetData());
}

bool TEventQueue::CallMessageCallback(TPlatformData::MessageCallback callback, const TWindowEvent& event) {
    if (!callback) {
        WriteLog(TString("No event function registered! ERROR! Abort!"));
        return false;
    }
    TPlatform* platform = TPlatform::GetInstance();
    if (!platform || !platform->GetWindowManager())
        return false;
    // The record belongs to the caller and may be gone after the call, so the game must copy what
    // it wants to keep.
    return callback(&event);
}

void TEventQueue::SetActive(TPlatformData* data, bool active) {
    if (!data || !TPlatform::GetInstance() || data->IsActive() == active)
        return;
    // Queued, so the game hears of the change at the next dispatch, while the flag and the sounds
    // change right away.
    PostEvent(data, TWindowEvent::Activate, active ? 1 : 0, kKeyboardModifiers, TPoint(kCurrentPointer, kCurrentPointer),
              true);
    data->SetActive(active);
    UpdateSoundPause(data);
}

void TEventQueue::SetDeviceLost(TPlatformData* data, bool lost) {
    if (!data || data->IsDeviceLost() == lost)
        return;
    data->SetDeviceLost(lost);
    UpdateSoundPause(data);
}

// Installing does not call the handler; it first hears of the state at the next flag change.
void TEventQueue::SetSoundPauseHandler(std::function<void(bool)> handler) { SoundPauseHandler() = std::move(handler); }

} // namespace OC50

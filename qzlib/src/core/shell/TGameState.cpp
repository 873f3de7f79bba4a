/*
 * Keeps named text values and runs changes, reads and questions through an ordered list of
 * handlers. The list is a static apart from the instance, so handlers can be added before
 * GetInstance has made the game state. SetState stores first and then offers the change until a
 * handler takes it; GetState passes the stored text through the handlers in turn; the queries stop
 * at the first yes. Destruction finishes and deletes the handlers.
 */
#include "core/shell/TGameState.h"

#include "core/shell/TGameStateHandler.h"
#include "core/shell/TPlatform.h"
#include "core/shell/TPlatformServices.h"

#include <vector>

namespace OC50 {

namespace {

TGameState* gInstance = nullptr;

std::vector<TGameStateHandler*>& Handlers() {
    static std::vector<TGameStateHandler*> handlers;
    return handlers;
}

void DeleteHandlers() {
    std::vector<TGameStateHandler*> handlers;
    // Swapped out first, so a handler that calls back from Finish or its destructor walks an empty
    // list, not one with deleted entries.
    handlers.swap(Handlers());
    for (TGameStateHandler* handler : handlers) {
        handler->Finish();
        delete handler;
    }
}

} // namespace

TGameState* TGameState::GetInstance() {
    if (!gInstance && TPlatform::GetInstance()) {
        gInstance = new TGameState;
        // gInstance is already set when the callback runs, so a GetInstance call from there finds
        // it and does not make a second one.
        if (PlatformServices().bindGameState)
            PlatformServices().bindGameState(gInstance);
    }
    return gInstance;
}

void TGameState::DestroyInstance() {
    if (gInstance) {
        delete gInstance;
        gInstance = nullptr;
        return;
    }
    // Handlers still waiting for a game state that was never made end here too.
    DeleteHandlers();
}

void TGameState::AddHandler(TGameStateHandler* handler) {
    if (handler)
        Handlers().push_back(handler);
}

std::size_t TGameState::HandlerCount() { return Handlers().size(); }

TGameState::~TGameState() {
    if (PlatformServices().bindGameState)
        PlatformServices().bindGameState(nullptr);
    DeleteHandlers();
    m_values.clear();
    // Cleared last: while handlers are being deleted, GetInstance still answers this object
    // instead of making a new one.
    if (gInstance == this)
        gInstance = nullptr;
}

void TGameState::SetState(const TString& name, const TString& value) {
    TString key = name;
    TString text = value;
    // With "lives" read as "3", setting "++lives" stores "4" under "lives".
    if (key.ByteLength() >= 2 && key.CStr()[0] == '+' && key.CStr()[1] == '+') {
        key = TString(key.CStr() + 2);
        text = TString::FormatPrintf("%d", GetState(key).ToInt() + 1);
    }

    // Read before the new value is stored, because only a change between muted and not muted may
    // touch the volume: a second "1" would otherwise save 0 as the volume to restore.
    const auto muted = m_values.find("mute");
    const bool wasMuted = muted != m_values.end() && muted->second.ToInt() != 0;

    m_values[key] = text;

    for (TGameStateHandler* handler : Handlers()) {
        // A handler that takes "mute" also keeps the volume code below from running.
        if (handler->SetState(key.CStr(), text.CStr()))
            return;
    }

    if (key != "mute")
        return;
    const TPlatformServices& services = PlatformServices();
    const bool mute = text.ToInt() != 0;
    if (mute && !wasMuted) {
        m_savedVolume = services.getMasterVolume ? services.getMasterVolume() : 0.0f;
        if (services.setMasterVolume)
            services.setMasterVolume(0.0f);
    } else if (!mute && wasMuted) {
        if (services.setMasterVolume)
            services.setMasterVolume(m_savedVolume);
        m_savedVolume = 0.0f;
    }
}

void TGameState::SetState(const TString& name, int value) {
    SetState(name, TString::FormatPrintf("%d", value));
}

TString TGameState::GetState(const TString& name) {
    TString value = m_values[name];
    for (TGameStateHandler* handler : Handlers()) {
        const char* answer = handler->GetState(name.CStr(), value.CStr());
        // Copied at once: the handler's text lives only until its next call. A null answer
        // (a faulty module) passes the value on unchanged.
        if (answer)
            value = TString(answer);
    }
    return value;
}

bool TGameState::QueryMuteGame() {
    for (TGameStateHandler* handler : Handlers()) {
        if (handler->QueryMuteGame())
            return true;
    }
    return GetState("mute").ToInt() != 0;
}

bool TGameState::QueryRestartMode() {
    for (TGameStateHandler* handler : Handlers()) {
        if (handler->QueryRestartMode())
            return true;
    }
    return false;
}

bool TGameState::QueryJumpToMenu() {
    for (TGameStateHandler* handler : Handlers()) {
        if (handler->QueryJumpToMenu())
            return true;
    }
    return false;
}

} // namespace OC50

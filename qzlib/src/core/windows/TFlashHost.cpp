#include "core/windows/TFlashHost.h"

#include <utility>

#include "core/foundation/log.h"

namespace {

TFlashHost::TFactory& Factory() {
    static TFlashHost::TFactory factory;
    return factory;
}

} // namespace

TFlashHost* TFlashHost::Create(const OC50::TString& movie) {
    if (Factory()) return Factory()(movie);
    return new TFlashHost(movie);
}

void TFlashHost::SetFactory(TFactory factory) { Factory() = std::move(factory); }

bool TFlashHost::Start(bool, bool, bool) {
    OC50::WriteLog(OC50::TString::Format("TFlashHost: no movie player; %s not started", mMovieName));
    return false;
}

bool TFlashHost::IsPlaying() { return false; }

void TFlashHost::SetVariable(const OC50::TString&, const OC50::TString&) {}

OC50::TString TFlashHost::GetVariable(const OC50::TString&, const OC50::TString& defaultValue) {
    return defaultValue;
}

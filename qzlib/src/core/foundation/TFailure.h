#pragma once

#include "core/foundation/TString.h"

namespace OC50 {

// Reports failures to the log; subclasses may send them elsewhere too.
class TFailure {
public:
    virtual ~TFailure() = default;
    // "<source>(<line>): <message>"
    virtual void Report(const TString& source, int line, const TString& message);
    virtual void Report(const TString& message);
};

} // namespace OC50

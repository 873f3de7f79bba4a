/*
 * Formats failures for the log, with the source and line in front where the caller gives them.
 */
#include "core/foundation/TFailure.h"

#include "core/foundation/log.h"

namespace OC50 {

void TFailure::Report(const TString& source, int line, const TString& message) {
    WriteLog(TString::Format("%s(%d): %s", source, line, message));
}

void TFailure::Report(const TString& message) {
    WriteLog(TString::Format("%s", message));
}

} // namespace OC50

#pragma once

// The engine's built-in metrics handler: each status block that becomes due is one line of the
// metrics file in the user data folder, the file the exit statistics send.

#include "core/shell/TMetricsGameStateHandler.h"

namespace OC50 {

class TKestrelHandler : public TMetricsGameStateHandler {
public:
    TKestrelHandler() = default;
    // Writes the elapsed blocks now due and saves the time file while this class still answers
    // OutputStatus.
    ~TKestrelHandler() override;

    void OutputStatus(TStatusBlock& block, TMetricsData& data) override;
};

} // namespace OC50

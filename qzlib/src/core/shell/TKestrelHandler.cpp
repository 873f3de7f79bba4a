/*
 * Turns due status blocks into metrics records, with a last round of writing at destruction.
 */
#include "core/shell/TKestrelHandler.h"

namespace OC50 {

TKestrelHandler::~TKestrelHandler() {
    WriteDueElapsedBlocks();
    if (IsReady())
        GetData().SaveTime();
}

void TKestrelHandler::OutputStatus(TStatusBlock& block, TMetricsData& data) {
    data.WriteRecord(block.GetName(), block.GetFields(data));
}

} // namespace OC50

#pragma once

// The builder of ".ogg" sources: streamed, kept compressed in memory, or decoded into memory.

#include "core/sound/TSoundDataSourceBuilder.h"

namespace OC50 {

class TOggDataSourceBuilder : public TSoundDataSourceBuilder {
public:
    // Streamed when asked. Otherwise a sound shorter than kDecodeBelowSeconds, or any sound
    // while the setting "keepogguncompressed" is on, is decoded once into memory; a longer one
    // keeps its compressed file in memory and decodes as it plays.
    std::shared_ptr<TSoundDataSource> Create(TString fileName, bool stream) override;

    static constexpr double kDecodeBelowSeconds = 2.0;
};

// Registers the one process-wide Ogg builder under "ogg". Called once by the platform's start-up.
void RegisterOggDataSourceBuilder();

} // namespace OC50

#pragma once

// Sources are made by builders, one per file extension, kept in one process-wide registry that
// start-up fills (RegisterOggDataSourceBuilder) and nothing empties. Written only during
// start-up, read without a lock afterwards.

#include "core/foundation/TString.h"
#include "core/sound/TSoundDataSource.h"

#include <memory>

namespace OC50 {

class TSoundDataSourceBuilder {
public:
    TSoundDataSourceBuilder() = default;
    virtual ~TSoundDataSourceBuilder() = default;
    TSoundDataSourceBuilder(const TSoundDataSourceBuilder&) = delete;
    TSoundDataSourceBuilder& operator=(const TSoundDataSourceBuilder&) = delete;

    // Empty on failure.
    virtual std::shared_ptr<TSoundDataSource> Create(TString fileName, bool stream) = 0;
};

// Enters a builder (not owned) under an extension without the dot, replacing an earlier one.
void RegisterSoundDataSourceBuilder(TString extension, TSoundDataSourceBuilder* builder);

// The builder of the name's extension, else of the first registered extension under which the
// name exists as name + "." + extension (the name is passed on unchanged). Empty when neither.
std::shared_ptr<TSoundDataSource> CreateSoundDataSource(TString fileName, bool stream);

// The name itself when it exists, else name + "." + the first registered extension that exists;
// empty when none does.
TString FindSoundFile(const TString& name);

} // namespace OC50

/*
 * Maps file extensions to builders and uses that map both to find a sound's file and to make its
 * data source.
 */
#include "core/sound/TSoundDataSourceBuilder.h"

#include "core/foundation/TFile.h"

#include <map>

namespace OC50 {
namespace {

using TBuilderRegistry = std::map<TString, TSoundDataSourceBuilder*>;

TBuilderRegistry& Registry() {
    static TBuilderRegistry registry;
    return registry;
}

} // namespace

void RegisterSoundDataSourceBuilder(TString extension, TSoundDataSourceBuilder* builder) {
    Registry()[extension] = builder;
}

std::shared_ptr<TSoundDataSource> CreateSoundDataSource(TString fileName, bool stream) {
    // "theme.ogg" goes straight to the "ogg" builder with no check that the file exists. "step.2"
    // has no builder for "2", so "step.2.ogg" is probed instead.
    const int dot = fileName.Find(static_cast<std::uint32_t>('.'), TStringFlags::Reverse);
    if (dot >= 0) {
        auto it = Registry().find(fileName.Substring(dot + 1));
        if (it != Registry().end() && it->second)
            return it->second->Create(fileName, stream);
    }
    // The map is sorted, so the first match follows the order of the extensions, not of their
    // registration.
    for (const auto& [extension, builder] : Registry())
        if (builder && FileExists(fileName + "." + extension))
            return builder->Create(fileName, stream);
    return nullptr;
}

TString FindSoundFile(const TString& name) {
    if (FileExists(name))
        return name;
    for (const auto& [extension, builder] : Registry()) {
        const TString candidate = name + "." + extension;
        if (builder && FileExists(candidate))
            return candidate;
    }
    return TString();
}

} // namespace OC50

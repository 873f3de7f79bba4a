/*
 * Opens an Ogg file and decides whether its sound is decoded while playing or held as PCM in
 * memory.
 */
#include "core/sound/TOggDataSourceBuilder.h"

#include "core/foundation/log.h"
#include "core/shell/TSettings.h"
#include "core/sound/TMemDataSource.h"
#include "core/sound/TOggDataSource.h"

namespace OC50 {

std::shared_ptr<TSoundDataSource> TOggDataSourceBuilder::Create(TString fileName, bool stream) {
    auto source = std::make_shared<TOggDataSource>();
    if (!source->Open(fileName, stream))
        return nullptr;
    if (stream)
        return source;
    // Streamed sounds have already returned, so length and setting count only for the rest: 1.5
    // seconds is decoded, exactly 2.0 is not unless the setting is on.
    if (source->GetDuration() < kDecodeBelowSeconds || GetSettingBool("keepogguncompressed")) {
        // Too long to hold decoded: it still plays, from its compressed image.
        if (source->GetLength() > TMemDataSource::kMaxBytes) {
            WriteLog(TString::FormatPrintf("OGG file %s is too long to decode into memory; it stays compressed",
                                           fileName.CStr()));
            return source;
        }
        return std::make_shared<TMemDataSource>(std::move(source));
    }
    return source;
}

void RegisterOggDataSourceBuilder() {
    // The registry stores a bare pointer, so the builder must outlive this call.
    static TOggDataSourceBuilder builder;
    RegisterSoundDataSourceBuilder("ogg", &builder);
}

} // namespace OC50

// Container directories from arbitrary bytes: the reader must refuse every lie without
// reading outside the file, and whatever it accepts must lie inside the file.
#include "core/foundation/TFile.h"
#include "core/foundation/asset_packs.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size > (1u << 20))
        return 0;
    OC50::TFile file;
    if (!file.Open("buffer:", OC50::FileModeWrite))
        return 0;
    if (size > 0)
        file.Write(data, static_cast<unsigned>(size));
    file.Seek(0, OC50::FileSeekStart);

    std::vector<OC50::TAssetPackEntry> entries;
    OC50::TString problem;
    const auto check = OC50::ReadAssetPackDirectory(file, static_cast<std::int64_t>(size), &entries, &problem);
    if (check != OC50::TAssetPackCheck::Ok && !entries.empty())
        std::abort();
    volatile std::uint8_t sink = 0;
    for (const OC50::TAssetPackEntry& entry : entries) {
        if (entry.offset < 0 || entry.length < 0 || static_cast<std::uint64_t>(entry.offset + entry.length) > size ||
            entry.name.IsEmpty())
            std::abort();
        // Touch the entry's bytes as a flat file would.
        for (std::int64_t i = 0; i < entry.length; ++i)
            sink = static_cast<std::uint8_t>(sink + data[entry.offset + i]);
    }
    return 0;
}

// XML document files from arbitrary bytes, plain or compressed ("ZXML"): damaged lengths and
// broken streams must fail the load, never read or write outside the buffers.
#include "core/foundation/TFile.h"
#include "core/foundation/TXmlDocument.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size > (1u << 20))
        return 0;
    OC50::TFile file;
    if (!file.Open("buffer:", OC50::FileModeWrite))
        return 0;
    if (size > 0)
        file.Write(data, static_cast<unsigned>(size));
    file.Seek(0, OC50::FileSeekStart);

    OC50::TXmlDocument document;
    if (document.LoadFile(&file))
        (void)document.PrintToString();
    return 0;
}

// Model files: bytes parsed as one O3dFile with the format's limits; whatever parses must write
// bytes that parse again and write the same bytes.
#include "core/3d/o3d_parse.h"
#include "core/3d/o3dfile.pb.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    OcProtoBuf::O3dFile file;
    if (!OC50::ParseO3dMessage(data, size, file)) return 0;
    const std::string first = file.SerializeAsString();
    OcProtoBuf::O3dFile again;
    // Writing may lengthen a value (a 5-byte negative int32 becomes 10 bytes), so only past the
    // size limit may the written form be refused.
    if (!OC50::ParseO3dMessage(first.data(), first.size(), again)) {
        if (first.size() > OC50::kO3dMaxBytes) return 0;
        std::abort();
    }
    if (again.SerializeAsString() != first) std::abort();
    return 0;
}

// Effect messages of the model files: parsed with the format's limits, built into an effect
// chain by the factory, and written back.
#include "core/3d/effect.pb.h"
#include "core/3d/o3d_parse.h"
#include "core/render/TEffect.h"

#include <cstddef>
#include <cstdint>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    OcProtoBuf::Effect message;
    if (!OC50::ParseO3dMessage(data, size, message)) return 0;
    std::shared_ptr<OC50::TEffect> effect = OC50::TEffect::CreateFromMessage(OC50::TString("models/fuzz/m.o3d"), message);
    if (effect) {
        OcProtoBuf::Effect written;
        effect->WriteMessage(written);
        std::string bytes;
        written.SerializeToString(&bytes);
        effect->IsDirty();
    }
    return 0;
}

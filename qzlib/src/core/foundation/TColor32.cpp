#include "core/foundation/TColor32.h"

#include "core/foundation/TColor.h"

namespace OC50 {

// Out-of-range input would make the byte conversion undefined; NaN fails both tests and
// becomes 0.
static uint8_t ChannelByte(float c) {
    if (!(c > 0.0f))
        return 0;
    if (c >= 1.0f)
        return 255;
    return static_cast<uint8_t>(c * 255.0f);
}

TColor32::TColor32(const TColor& c) : TColor32(ChannelByte(c.r), ChannelByte(c.g), ChannelByte(c.b), ChannelByte(c.a)) {}

}  // namespace OC50

// Engine records to and from the model-file messages: component order, matrix rows, colour
// packing, the material map and the primitive map.
#include "O3dBytes.h"

#include "core/3d/camera.pb.h"
#include "core/3d/o3d_parse.h"
#include "core/3d/scene/o3d_convert.h"
#include "core/foundation/TColor.h"
#include "core/foundation/TColor32.h"
#include "core/foundation/TMat4.h"
#include "core/foundation/TVec2.h"
#include "core/render/TRenderState.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <vector>

using namespace OC50;
using o3dtest::Bytes;
using o3dtest::Hex;

namespace {

// Copies the representation instead of converting the value, so a comparison can tell -0.0f from
// 0.0f and one NaN payload from another, which float equality can't do.
uint32_t FloatBits(float f) {
    uint32_t bits;
    std::memcpy(&bits, &f, sizeof bits);
    return bits;
}

// The inverse of FloatBits. It builds NaNs with a chosen payload, which have no literal.
float BitsFloat(uint32_t bits) {
    float f;
    std::memcpy(&f, &bits, sizeof f);
    return f;
}

// Written into a message, through the wire and back: what a file keeps of the value.
template <typename Message, typename Value>
Value ThroughFile(const Value& value) {
    // The record goes through ToMessage, serialized bytes, ParseO3dMessage and FromMessage, so a
    // loss in either conversion or on the wire shows in the result. The parse is checked with
    // EXPECT because gtest's ASSERT macros return without a value and so can't be used in a
    // function that returns one.
    Message written;
    ToMessage(value, written);
    const std::string bytes = written.SerializeAsString();
    Message read;
    EXPECT_TRUE(ParseO3dMessage(bytes.data(), bytes.size(), read));
    Value out;
    FromMessage(read, out);
    return out;
}

}  // namespace

TEST(O3dConvert, VectorsKeepEveryBit) {
    const std::vector<float> values = {0.0f,
                                       -0.0f,
                                       1.0f / 3.0f,
                                       -1e-45f,  // the smallest subnormal
                                       std::numeric_limits<float>::max(),
                                       std::numeric_limits<float>::infinity(),
                                       -std::numeric_limits<float>::infinity(),
                                       BitsFloat(0x7FC01234u),  // a quiet NaN with a payload
                                       BitsFloat(0xFFA00001u)};  // a signalling NaN, negative
    // The window of four wraps around the list, so each value takes a turn in every component.
    // With nine values, i = 7 gives a = values[7], b = values[8], c = values[0] and d = values[1].
    for (size_t i = 0; i < values.size(); ++i) {
        SCOPED_TRACE(i);
        const float a = values[i], b = values[(i + 1) % values.size()], c = values[(i + 2) % values.size()],
                    d = values[(i + 3) % values.size()];
        const TVec2 v2 = ThroughFile<OcProtoBuf::Vec2>(TVec2(a, b));
        const TVec3 v3 = ThroughFile<OcProtoBuf::Vec3>(TVec3(a, b, c));
        const TVec4 v4 = ThroughFile<OcProtoBuf::Vec4>(TVec4(a, b, c, d));
        // Compared as bit patterns: with float equality the NaN rows would fail even when intact,
        // and a lost sign on zero would pass.
        EXPECT_EQ((std::vector<uint32_t>{FloatBits(v2.x), FloatBits(v2.y)}),
                  (std::vector<uint32_t>{FloatBits(a), FloatBits(b)}));
        EXPECT_EQ((std::vector<uint32_t>{FloatBits(v3.x), FloatBits(v3.y), FloatBits(v3.z)}),
                  (std::vector<uint32_t>{FloatBits(a), FloatBits(b), FloatBits(c)}));
        EXPECT_EQ((std::vector<uint32_t>{FloatBits(v4.x), FloatBits(v4.y), FloatBits(v4.z), FloatBits(v4.w)}),
                  (std::vector<uint32_t>{FloatBits(a), FloatBits(b), FloatBits(c), FloatBits(d)}));
    }
}

TEST(O3dConvert, MatrixRowsAndUnsetMatrix) {
    TMat4 m;
    // Element (r, c) holds 4r + c, so the sixteen values are all different and a transposed or
    // shifted copy can't match.
    for (int r = 0; r < 4; ++r) m[r] = TVec4(4.0f * r, 4.0f * r + 1, 4.0f * r + 2, 4.0f * r + 3);
    OcProtoBuf::Mat4 message;
    ToMessage(m, message);
    EXPECT_TRUE(message.IsInitialized());
    // The message counts its rows from 1 and the engine from 0: row3().w() is m[2].w = 4 * 2 + 3 =
    // 11.
    EXPECT_EQ(message.row1().y(), 1.0f);
    EXPECT_EQ(message.row2().x(), 4.0f);
    EXPECT_EQ(message.row3().w(), 11.0f);
    EXPECT_EQ(message.row4().z(), 14.0f);
    // A translation in the last row lands in row4: the file keeps the engine's layout.
    const TMat4 back = ThroughFile<OcProtoBuf::Mat4>(m);
    // The inner index steps from x through y and z to w, so it depends on the four floats of a row
    // lying next to each other.
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c) EXPECT_EQ((&back[r].x)[c], 4.0f * r + c) << r << "," << c;

    // A camera without a matrix reads as sixteen zeros, whatever the record held before.
    OcProtoBuf::Camera camera;
    camera.set_name("c");
    // Starts from the filled matrix, so the zeros below can only come from FromMessage overwriting
    // every element.
    TMat4 unset = m;
    FromMessage(camera.matrix(), unset);
    for (int r = 0; r < 4; ++r) {
        EXPECT_EQ(unset[r].x, 0.0f);
        EXPECT_EQ(unset[r].y, 0.0f);
        EXPECT_EQ(unset[r].z, 0.0f);
        EXPECT_EQ(unset[r].w, 0.0f);
    }
}

TEST(O3dConvert, Colours) {
    struct Case {
        const char* name;
        TColor in;
        uint32_t argb;
        TColor out;
    };
    // Each channel is scaled by 255 and cut, not rounded: 0.5 gives 127.5 and is stored as 127
    // (0x7F), and 0.999 gives 254.745 and is stored as 254 (0xFE). Reading divides the byte by
    // 255, so `out` differs from `in` wherever the cut lost something.
    const std::vector<Case> cases = {
        {"channels truncate toward zero", TColor(1.0f, 0.5f, 0.0f, 1.0f), 0xFFFF7F00u,
         TColor(1.0f, 127 / 255.0f, 0.0f, 1.0f)},
        {"opaque black", TColor(0, 0, 0, 1), 0xFF000000u, TColor(0, 0, 0, 1)},
        {"just below a step", TColor(0.999f, 2 / 255.0f - 1e-6f, 1 / 255.0f, 0.0f), 0x00FE0101u,
         TColor(254 / 255.0f, 1 / 255.0f, 1 / 255.0f, 0.0f)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        OcProtoBuf::Color message;
        ToMessage(c.in, message);
        EXPECT_TRUE(message.has_argb());
        EXPECT_EQ(message.argb(), c.argb);
        TColor read;
        FromMessage(message, read);
        EXPECT_EQ(read, c.out);
    }
    // A packed word goes through unchanged, alpha in the top byte.
    OcProtoBuf::Color message;
    // The arguments are red, green, blue, alpha, while the word is ordered alpha, red, green,
    // blue.
    ToMessage(TColor32(0x12, 0x34, 0x56, 0x78), message);
    EXPECT_EQ(message.argb(), 0x78123456u);
    // The varint carries seven bits a byte, lowest first: the low seven bits of 0x78123456 are
    // 0x56, written as 0xD6 with the continuation bit, and the last byte, 0x07, holds the top
    // bits.
    EXPECT_EQ(Hex(message.SerializeAsString()), Hex(Bytes({8, 0xD6, 0xE8, 0xC8, 0xC0, 0x07})));
    TColor32 packed;
    FromMessage(message, packed);
    EXPECT_EQ(packed.argb, 0x78123456u);
}

TEST(O3dConvert, MaterialFieldMap) {
    // Each colour has a different single channel at full, so two swapped fields would change the
    // bytes. Channels of 0 and 1 survive the packing exactly, which lets the record read back be
    // compared with the original.
    TMaterial material;
    material.diffuse = TColor(1, 0, 0, 0);
    material.ambient = TColor(0, 1, 0, 0);
    material.specular = TColor(0, 0, 1, 0);
    material.emissive = TColor(0, 0, 0, 1);
    material.power = 12.5f;
    OcProtoBuf::Material message;
    ToMessage(material, message);
    // In field order: ambient, emissive, diffuse, specular, power.
    EXPECT_EQ(Hex(message.SerializeAsString()), Hex(Bytes({10, 4, 8, 0x80, 0xFE, 0x03,               //
                                                           18, 6, 8, 0x80, 0x80, 0x80, 0xF8, 0x0F,   //
                                                           26, 5, 8, 0x80, 0x80, 0xFC, 0x07,         //
                                                           34, 3, 8, 0xFF, 0x01,                     //
                                                           45, 0, 0, 0x48, 0x41})));
    TMaterial read;
    FromMessage(message, read);
    EXPECT_EQ(read, material);

    // Only a diffuse colour: the rest reads as zeros, whatever the record held.
    OcProtoBuf::Material diffuseOnly;
    // `read` still holds the material from above, including power 12.5, so the zeros expected
    // below show that unset fields are written over and not skipped.
    ToMessage(TColor(0.2f, 0.4f, 0.6f, 1.0f), *diffuseOnly.mutable_diffuse());
    FromMessage(diffuseOnly, read);
    EXPECT_EQ(read.diffuse, TColor(51 / 255.0f, 102 / 255.0f, 153 / 255.0f, 1.0f));
    EXPECT_EQ(read.ambient, TColor(0, 0, 0, 0));
    EXPECT_EQ(read.specular, TColor(0, 0, 0, 0));
    EXPECT_EQ(read.emissive, TColor(0, 0, 0, 0));
    EXPECT_EQ(read.power, 0.0f);
}

TEST(O3dConvert, PrimitiveMaps) {
    struct Write {
        int engine;
        OcProtoBuf::PrimitiveType message;
    };
    // Engine numbers 1 to 6 each have their own message value; anything outside, here 0, 7 and -1,
    // falls back to the triangle fan.
    for (const Write& w : std::vector<Write>{{4, OcProtoBuf::TRIANGLE_LIST},
                                             {6, OcProtoBuf::TRIANGLE_FAN},
                                             {5, OcProtoBuf::TRIANGLE_STRIP},
                                             {2, OcProtoBuf::LINE_LIST},
                                             {3, OcProtoBuf::LINE_STRIP},
                                             {1, OcProtoBuf::POINT_LIST},
                                             {0, OcProtoBuf::TRIANGLE_FAN},
                                             {7, OcProtoBuf::TRIANGLE_FAN},
                                             {-1, OcProtoBuf::TRIANGLE_FAN}}) {
        SCOPED_TRACE(w.engine);
        EXPECT_EQ(PrimitiveToMessage(w.engine), w.message);
    }
    struct Read {
        int message;
        int engine;
    };
    // Undoes the table above for 1 to 6: engine 4 is written as message value 1, which reads as 4
    // again. Outside that range reading also falls back to the fan, engine number 6.
    for (const Read& r : std::vector<Read>{{1, 4}, {2, 6}, {3, 5}, {4, 2}, {5, 3}, {6, 1}, {0, 6}, {7, 6}}) {
        SCOPED_TRACE(r.message);
        // The cast is what lets 0 and 7 in, as the enum has no enumerator for them.
        EXPECT_EQ(PrimitiveFromMessage(static_cast<OcProtoBuf::PrimitiveType>(r.message)), r.engine);
    }
}

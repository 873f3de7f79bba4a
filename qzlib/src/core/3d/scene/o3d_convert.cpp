/*
 * Copies vectors, matrices, colours, materials and primitive types between engine records and
 * protobuf messages, one overload pair per record. The larger records are built from the smaller:
 * a matrix goes through the TVec4 overloads row by row, and a material through the colour ones.
 * Each call fills the target its caller passes in and keeps nothing. A field added to one
 * direction needs its counterpart in the other, or it is lost on a round trip.
 */
#include "core/3d/scene/o3d_convert.h"

#include "core/foundation/TColor.h"
#include "core/foundation/TColor32.h"
#include "core/foundation/TMat4.h"
#include "core/foundation/TVec2.h"
#include "core/foundation/TVec3.h"
#include "core/foundation/TVec4.h"
#include "core/render/TRenderState.h"
#include "core/render/TVertexSet.h"

namespace OC50 {

void ToMessage(const TVec2& v, OcProtoBuf::Vec2& message) {
    message.set_x(v.x);
    message.set_y(v.y);
}

void ToMessage(const TVec3& v, OcProtoBuf::Vec3& message) {
    message.set_x(v.x);
    message.set_y(v.y);
    message.set_z(v.z);
}

void ToMessage(const TVec4& v, OcProtoBuf::Vec4& message) {
    message.set_x(v.x);
    message.set_y(v.y);
    message.set_z(v.z);
    message.set_w(v.w);
}

void ToMessage(const TMat4& m, OcProtoBuf::Mat4& message) {
    // mutable_row1 creates the embedded message, so a row of zeros is still marked as present.
    ToMessage(m[0], *message.mutable_row1());
    ToMessage(m[1], *message.mutable_row2());
    ToMessage(m[2], *message.mutable_row3());
    ToMessage(m[3], *message.mutable_row4());
}

void ToMessage(const TColor32& c, OcProtoBuf::Color& message) { message.set_argb(c.argb); }

// Packing loses precision: a channel between two steps of 1/255 does not come back exactly.
void ToMessage(const TColor& c, OcProtoBuf::Color& message) { ToMessage(TColor32(c), message); }

void ToMessage(const TMaterial& material, OcProtoBuf::Material& message) {
    ToMessage(material.diffuse, *message.mutable_diffuse());
    ToMessage(material.ambient, *message.mutable_ambient());
    ToMessage(material.specular, *message.mutable_specular());
    ToMessage(material.emissive, *message.mutable_emissive());
    message.set_power(material.power);
}

void FromMessage(const OcProtoBuf::Vec2& message, TVec2& v) { v = TVec2(message.x(), message.y()); }

void FromMessage(const OcProtoBuf::Vec3& message, TVec3& v) { v = TVec3(message.x(), message.y(), message.z()); }

void FromMessage(const OcProtoBuf::Vec4& message, TVec4& v) {
    v = TVec4(message.x(), message.y(), message.z(), message.w());
}

void FromMessage(const OcProtoBuf::Mat4& message, TMat4& m) {
    // Rows are read independently: a message with only row4 set gives three rows of zeros, not
    // those of an identity.
    FromMessage(message.row1(), m[0]);
    FromMessage(message.row2(), m[1]);
    FromMessage(message.row3(), m[2]);
    FromMessage(message.row4(), m[3]);
}

void FromMessage(const OcProtoBuf::Color& message, TColor32& c) { c = TColor32(message.argb()); }

void FromMessage(const OcProtoBuf::Color& message, TColor& c) {
    // Unpacked through TColor32, the mirror of the writing side, so both directions share one
    // channel order.
    TColor32 packed;
    FromMessage(message, packed);
    c = TColor(packed);
}

void FromMessage(const OcProtoBuf::Material& message, TMaterial& material) {
    // Each member read here is overwritten even when its field is unset, so defaults put in
    // material beforehand do not survive.
    FromMessage(message.diffuse(), material.diffuse);
    FromMessage(message.ambient(), material.ambient);
    FromMessage(message.specular(), material.specular);
    FromMessage(message.emissive(), material.emissive);
    material.power = message.power();
}

OcProtoBuf::PrimitiveType PrimitiveToMessage(int enginePrimitive) {
    // Mapped by name, not cast, so the engine's numbers and the file's enum values need not agree.
    switch (enginePrimitive) {
        case kTriangleList: return OcProtoBuf::TRIANGLE_LIST;
        case kTriangleStrip: return OcProtoBuf::TRIANGLE_STRIP;
        case kLineList: return OcProtoBuf::LINE_LIST;
        case kLineStrip: return OcProtoBuf::LINE_STRIP;
        case kPointList: return OcProtoBuf::POINT_LIST;
        // Takes kTriangleFan itself as well as unknown numbers: 6 and 9 are both written as a fan,
        // and both read back as 6.
        default: return OcProtoBuf::TRIANGLE_FAN;
    }
}

int PrimitiveFromMessage(OcProtoBuf::PrimitiveType type) {
    switch (type) {
        case OcProtoBuf::TRIANGLE_LIST: return kTriangleList;
        case OcProtoBuf::TRIANGLE_STRIP: return kTriangleStrip;
        case OcProtoBuf::LINE_LIST: return kLineList;
        case OcProtoBuf::LINE_STRIP: return kLineStrip;
        case OcProtoBuf::POINT_LIST: return kPointList;
        default: return kTriangleFan;
    }
}

// Passing the size keeps text after a zero byte, where a plain C string would end.
TString TextFromMessage(const std::string& text) { return TString(text.data(), static_cast<int>(text.size())); }

}  // namespace OC50

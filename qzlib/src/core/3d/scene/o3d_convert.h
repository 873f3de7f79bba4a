#pragma once
// Copies between the engine's records and the O3d messages. Every reader and writer of a model
// file goes through these, so component order, matrix layout, colour packing and the primitive
// map are the same everywhere. Writing sets every field it fills; reading goes through the
// accessors, so an unset embedded message reads as its default instance (a Mat4 as zeros).
#include "core/3d/color.pb.h"
#include "core/3d/material.pb.h"
#include "core/3d/mat.pb.h"
#include "core/3d/mesh.pb.h"
#include "core/3d/vec.pb.h"
#include "core/foundation/TString.h"

#include <string>

namespace OC50 {

class TColor;
class TColor32;
class TMat4;
class TVec2;
class TVec3;
class TVec4;
struct TMaterial;

void ToMessage(const TVec2& v, OcProtoBuf::Vec2& message);
void ToMessage(const TVec3& v, OcProtoBuf::Vec3& message);
// Also a quaternion: x, y, z the vector part, w the scalar part.
void ToMessage(const TVec4& v, OcProtoBuf::Vec4& message);
// Floats 0-3 to row1, 4-7 to row2, and so on.
void ToMessage(const TMat4& m, OcProtoBuf::Mat4& message);
void ToMessage(const TColor32& c, OcProtoBuf::Color& message);
// Through TColor32: each channel quantised to 1/255.
void ToMessage(const TColor& c, OcProtoBuf::Color& message);
void ToMessage(const TMaterial& material, OcProtoBuf::Material& message);

void FromMessage(const OcProtoBuf::Vec2& message, TVec2& v);
void FromMessage(const OcProtoBuf::Vec3& message, TVec3& v);
void FromMessage(const OcProtoBuf::Vec4& message, TVec4& v);
void FromMessage(const OcProtoBuf::Mat4& message, TMat4& m);
void FromMessage(const OcProtoBuf::Color& message, TColor32& c);
void FromMessage(const OcProtoBuf::Color& message, TColor& c);
void FromMessage(const OcProtoBuf::Material& message, TMaterial& material);

// Engine primitive numbers (1 point list ... 6 triangle fan) to the file's enum: any number
// outside 1-5 is written as a triangle fan.
OcProtoBuf::PrimitiveType PrimitiveToMessage(int enginePrimitive);
// Any value the file's enum does not map otherwise reads as the engine's triangle fan (6).
int PrimitiveFromMessage(OcProtoBuf::PrimitiveType type);

// A message's string field as engine text, embedded zero bytes included.
TString TextFromMessage(const std::string& text);

}  // namespace OC50

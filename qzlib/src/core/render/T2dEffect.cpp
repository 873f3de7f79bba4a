/*
 * Gives the 2D effect its class identity, its copy and its mark in the written message, and leaves
 * the rest to TBasicEffect.
 */
#include "core/render/T2dEffect.h"

#include "core/3d/effect.pb.h"

namespace OC50 {

T2dEffect::T2dEffect() = default;
T2dEffect::~T2dEffect() = default;

std::shared_ptr<T2dEffect> T2dEffect::Create() { return std::make_shared<T2dEffect>(); }

TClassId T2dEffect::ClassId() { return reinterpret_cast<TClassId>(&T2dEffect::ClassId); }
const char* T2dEffect::GetClassName() const { return "T2dEffect"; }
bool T2dEffect::IsKindOf(TClassId id) const { return id == ClassId() || TBasicEffect::IsKindOf(id); }
bool T2dEffect::IsA(TClassId id) const { return IsKindOf(id); }

// Uses new because the copy constructor is protected and make_shared could not reach it.
std::shared_ptr<TEffect> T2dEffect::Clone() const { return std::shared_ptr<TEffect>(new T2dEffect(*this)); }

void T2dEffect::WriteMessage(OcProtoBuf::Effect& message) const {
    message.mutable_effect2d();
    TBasicEffect::WriteMessage(message);
}

}  // namespace OC50

/*
 * Puts a lit 3D effect into the renderer's wanted state and converts it to and from its message.
 * Apply lets the basic effect go first, then adds material, shade mode, ambient colour and lights.
 * The lights come from the effect's own slots and from the scene lights in the renderer data,
 * packed without gaps by ApplyEffectLights. The message carries no lights, so reading one leaves
 * those of the effect as they were.
 */
#include "core/3d/scene/T3dEffect.h"

#include "core/3d/effect.pb.h"
#include "core/3d/scene/o3d_convert.h"
#include "core/render/TRendererData.h"
#include "core/render/TRendererImpl.h"

namespace OC50 {

TLight DisabledLight() {
    TLight light;
    light.enabled = false;
    return light;
}

// With own lights 0 and 2 enabled, three enabled scene lights and a limit of 4, the own ones take
// slots 0 and 1, the first two scene lights take 2 and 3, and the third is dropped.
int ApplyEffectLights(TRendererImpl& impl, const TRendererData& data, const TLight* own, int ownCount, int limit) {
    int slot = 0;
    for (int i = 0; i < ownCount && slot < limit; ++i) {
        if (own[i].enabled) impl.SetLight(slot++, own[i]);
    }
    for (const TLight& light : data.GetSceneLights()) {
        if (slot >= limit) break;
        if (light.enabled) impl.SetLight(slot++, light);
    }
    // An earlier pass may have filled more slots: its lights would light this mesh too.
    std::vector<TLight>& wanted = impl.GetWantedState().lights;
    // The loop runs over the whole wanted list, not just up to the limit, so it also reaches slots
    // filled by a pass with a higher limit.
    for (size_t i = static_cast<size_t>(slot); i < wanted.size(); ++i) wanted[i].enabled = false;
    return slot;
}

// Mode 1 is written as 2 and mode 2 as 3; the reverse function takes one off again. The message's
// 1 stands for every other mode.
int32_t ShadeModeToMessage(int32_t mode) { return mode == 1 || mode == 2 ? mode + 1 : 1; }
int32_t ShadeModeFromMessage(int32_t value) { return value == 2 || value == 3 ? value - 1 : -1; }

T3dEffect::T3dEffect() {
    mLights.fill(DisabledLight());
    TBasicEffect::SetDefaults();
}

T3dEffect::~T3dEffect() = default;

std::shared_ptr<T3dEffect> T3dEffect::Create() { return std::make_shared<T3dEffect>(); }

TClassId T3dEffect::ClassId() { return reinterpret_cast<TClassId>(&T3dEffect::ClassId); }
const char* T3dEffect::GetClassName() const { return "T3dEffect"; }
bool T3dEffect::IsKindOf(TClassId id) const { return id == ClassId() || TBasicEffect::IsKindOf(id); }
bool T3dEffect::IsA(TClassId id) const { return IsKindOf(id); }

// Uses new because the copy constructor is protected and std::make_shared could not reach it.
std::shared_ptr<TEffect> T3dEffect::Clone() const { return std::shared_ptr<TEffect>(new T3dEffect(*this)); }

bool T3dEffect::Apply(TRendererImpl& impl, TRendererData& data) {
    // The basic effect's answer is kept and returned, but the 3D state is set even when that
    // answer is false.
    const bool result = TBasicEffect::Apply(impl, data);
    impl.SetMaterial(mMaterial);
    impl.SetShadeMode(mShadeMode);
    // Without its own ambient colour the effect follows the one in the render state block at the
    // time of each Apply.
    impl.SetAmbientColor(mOwnAmbient ? mAmbientColor : data.renderStateBlock.ambientColor);
    ApplyEffectLights(impl, data, mLights.data(), kLights, kLights);
    return result;
}

void T3dEffect::SetLight(int slot, const TLight& light) {
    if (slot >= 0 && slot < kLights) Change(mLights[slot], light);
}

TLight T3dEffect::GetLight(int slot) const {
    return slot >= 0 && slot < kLights ? mLights[slot] : DisabledLight();
}

void T3dEffect::WriteMessage(OcProtoBuf::Effect& message) const {
    TBasicEffect::WriteMessage(message);
    OcProtoBuf::Effect3d* part = message.mutable_effect3d();
    ToMessage(mMaterial, *part->mutable_material());
    part->set_own_ambient(mOwnAmbient);
    part->set_shade_mode(static_cast<OcProtoBuf::ShadeMode>(ShadeModeToMessage(mShadeMode)));
    ToMessage(mAmbientColor, *part->mutable_ambient());
}

// Values go through the setters, so the effect is marked dirty only where the message differs from
// what it holds.
void T3dEffect::ReadMessage(const TString& fileName, const OcProtoBuf::Effect& message) {
    TBasicEffect::ReadMessage(fileName, message);
    const OcProtoBuf::Effect3d& part = message.effect3d();
    TMaterial material;
    FromMessage(part.material(), material);
    SetMaterial(material);
    SetOwnAmbient(part.own_ambient());
    SetShadeMode(ShadeModeFromMessage(part.shade_mode()));
    TColor ambient;
    FromMessage(part.ambient(), ambient);
    SetAmbientColor(ambient);
}

}  // namespace OC50

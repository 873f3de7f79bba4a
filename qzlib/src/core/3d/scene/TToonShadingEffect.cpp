/*
 * Feeds one toon-shaded draw to the renderer and carries the effect's settings to and from the
 * model file. Apply hands the ramp, texture, lights, optional ambient colour and material to the
 * renderer, selects shade mode 3 and leaves the rest to TEffect. WriteMessage and ReadMessage
 * store textures by name and the ambient colour and material by value, each ending in the base
 * class's part.
 */
#include "core/3d/scene/TToonShadingEffect.h"

#include "core/3d/effect.pb.h"
#include "core/3d/scene/T3dEffect.h"
#include "core/3d/scene/o3d_convert.h"
#include "core/render/TRendererData.h"
#include "core/render/TRendererImpl.h"
#include "core/render/TTexture.h"
#include "core/render/TVertexSet.h"

namespace OC50 {

namespace {

// The texture a message names; none for an empty name.
std::shared_ptr<TTexture> ToonTextureNamed(const std::string& name) {
    if (name.empty()) return {};
    return TTexture::Get(TextFromMessage(name));
}

}  // namespace

TToonShadingEffect::TToonShadingEffect() {
    // Slots nobody sets stay disabled, the same value GetLight gives for a slot outside the range.
    mLights.fill(DisabledLight());
    TEffect::SetDefaults();
}

TToonShadingEffect::~TToonShadingEffect() = default;

std::shared_ptr<TToonShadingEffect> TToonShadingEffect::Create() { return std::make_shared<TToonShadingEffect>(); }

// The function's own address is the id, so it holds only within one run and must not be stored.
TClassId TToonShadingEffect::ClassId() { return reinterpret_cast<TClassId>(&TToonShadingEffect::ClassId); }
const char* TToonShadingEffect::GetClassName() const { return "TToonShadingEffect"; }
bool TToonShadingEffect::IsKindOf(TClassId id) const { return id == ClassId() || TEffect::IsKindOf(id); }
bool TToonShadingEffect::IsA(TClassId id) const { return IsKindOf(id); }

std::shared_ptr<TEffect> TToonShadingEffect::Clone() const {
    // Plain new, because the copy constructor is protected and out of make_shared's reach. The
    // clone shares both textures but has its own lights and material.
    return std::shared_ptr<TEffect>(new TToonShadingEffect(*this));
}

bool TToonShadingEffect::Apply(TRendererImpl& impl, TRendererData& data) {
    impl.SetRampTexture(mToonTexture);
    // The qualifier is needed: the member SetTexture hides the free function of that name.
    impl.SetTexture(OC50::SetTexture(data, mTexture));
    ApplyEffectLights(impl, data, mLights.data(), kLights, kLights);
    if (mOwnAmbient) impl.SetAmbientColor(mAmbientColor);
    impl.SetMaterial(mMaterial);
    impl.SetShadeMode(3);
    return TEffect::Apply(impl, data);
}

void TToonShadingEffect::SetLight(int slot, const TLight& light) {
    if (slot >= 0 && slot < kLights) Change(mLights[slot], light);
}

TLight TToonShadingEffect::GetLight(int slot) const {
    return slot >= 0 && slot < kLights ? mLights[slot] : DisabledLight();
}

void TToonShadingEffect::WriteMessage(OcProtoBuf::Effect& message) const {
    OcProtoBuf::ToonShadingEffect* part = message.mutable_toon_shading();
    if (mTexture) part->set_texture(mTexture->GetName().CStr());
    if (mToonTexture) part->set_toon_texture(mToonTexture->GetName().CStr());
    part->set_own_ambient(mOwnAmbient);
    ToMessage(mAmbientColor, *part->mutable_ambient());
    ToMessage(mMaterial, *part->mutable_material());
    TEffect::WriteMessage(message);
}

void TToonShadingEffect::ReadMessage(const TString& fileName, const OcProtoBuf::Effect& message) {
    const OcProtoBuf::ToonShadingEffect& part = message.toon_shading();
    // An absent field keeps the texture already set; a present but empty name clears it.
    if (part.has_texture()) mTexture = ToonTextureNamed(part.texture());
    if (part.has_toon_texture()) mToonTexture = ToonTextureNamed(part.toon_texture());
    SetOwnAmbient(part.own_ambient());
    TColor ambient;
    FromMessage(part.ambient(), ambient);
    SetAmbientColor(ambient);
    TMaterial material;
    FromMessage(part.material(), material);
    SetMaterial(material);
    TEffect::ReadMessage(fileName, message);
}

}  // namespace OC50

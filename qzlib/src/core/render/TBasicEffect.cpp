/*
 * Holds a texture with its filter and address modes, applies the modes to the renderer and
 * converts all three to and from the effect message. Apply, SetDefaults, WriteMessage and
 * ReadMessage each deal with this class's own part first and then pass on to TEffect. The message
 * carries just the texture's name, so reading has to find the texture again through the asset
 * manager.
 */
#include "core/render/TBasicEffect.h"

#include "core/3d/effect.pb.h"
#include "core/foundation/TAssetManager.h"
#include "core/render/TRendererImpl.h"
#include "core/render/TTexture.h"

#include <string>

namespace OC50 {

namespace {

// A texture by name through the asset manager; empty when the name gives none.
std::shared_ptr<TTexture> FindTexture(const TString& name) {
    TAssetManager* assets = TAssetManager::GetInstance();
    if (assets == nullptr || name.IsEmpty()) return {};
    std::shared_ptr<TTexture> texture = std::dynamic_pointer_cast<TTexture>(assets->LoadAsset(name, false, true));
    // WriteMessage saves a texture by its name, so one that arrives without a name takes the name
    // it was asked for.
    if (texture && texture->GetName().IsEmpty()) texture->SetName(name);
    return texture;
}

}  // namespace

TString GetFolderOf(const TString& fileName) {
    const std::string text(fileName.CStr());
    // "a/b/c.x" gives "a/b". A name whose sole slash is its first character gives an empty folder,
    // the same as a name with no slash.
    const size_t slash = text.rfind('/');
    return slash == std::string::npos ? TString() : TString(text.substr(0, slash).c_str());
}

TBasicEffect::TBasicEffect() = default;
TBasicEffect::~TBasicEffect() = default;

TClassId TBasicEffect::ClassId() { return reinterpret_cast<TClassId>(&TBasicEffect::ClassId); }
const char* TBasicEffect::GetClassName() const { return "TBasicEffect"; }
bool TBasicEffect::IsKindOf(TClassId id) const { return id == ClassId() || TEffect::IsKindOf(id); }
bool TBasicEffect::IsA(TClassId id) const { return IsKindOf(id); }

// The copy shares the texture object with the original; the modes are its own.
std::shared_ptr<TEffect> TBasicEffect::Clone() const {
    return std::shared_ptr<TEffect>(new TBasicEffect(*this));
}

bool TBasicEffect::Apply(TRendererImpl& impl, TRendererData& data) {
    impl.SetTextureFilter(mFilter);
    impl.SetTextureAddress(mAddressU, mAddressV, 0);
    return TEffect::Apply(impl, data);
}

void TBasicEffect::SetDefaults() {
    mAddressU = 1;
    mAddressV = 1;
    TEffect::SetDefaults();
}

void TBasicEffect::WriteMessage(OcProtoBuf::Effect& message) const {
    OcProtoBuf::BasicEffect* part = message.mutable_basic_effect();
    part->set_filter(static_cast<OcProtoBuf::TextureFilter>(FilterToMessage(mFilter)));
    part->set_address_u(static_cast<OcProtoBuf::TextureAddress>(AddressToMessage(mAddressU)));
    part->set_address_v(static_cast<OcProtoBuf::TextureAddress>(AddressToMessage(mAddressV)));
    if (mTexture) part->set_texture(mTexture->GetName().CStr());
    TEffect::WriteMessage(message);
}

void TBasicEffect::ReadMessage(const TString& fileName, const OcProtoBuf::Effect& message) {
    const OcProtoBuf::BasicEffect& part = message.basic_effect();
    Change(mFilter, FilterFromMessage(part.filter()));
    Change(mAddressU, AddressFromMessage(part.address_u()));
    Change(mAddressV, AddressFromMessage(part.address_v()));
    // A message without a texture name leaves the current texture in place.
    if (part.has_texture() && !part.texture().empty()) {
        const TString name(part.texture().c_str());
        const TString folder = GetFolderOf(fileName);
        // Without a folder there is nothing beside the model file to try: "/" + name would be
        // a path from the root.
        std::shared_ptr<TTexture> texture = folder.IsEmpty() ? nullptr : FindTexture(folder + TString("/") + name);
        if (!texture) texture = FindTexture(name);
        // Assigned even when both lookups failed, so a name that cannot be found clears the
        // earlier texture.
        mTexture = texture;
    }
    TEffect::ReadMessage(fileName, message);
}

}  // namespace OC50

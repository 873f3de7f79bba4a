#pragma once
// Selects the renderer's toon path (shade mode 3): the draw's texture, a ramp (the toon texture)
// that turns the diffuse light into bands, up to three lights of its own and a material. It
// leaves the ambient colour of the pass before unless it has its own.
#include "core/render/TEffect.h"
#include "core/render/TRenderState.h"

#include <array>

namespace OC50 {

class TToonShadingEffect : public TEffect {
public:
    static constexpr int kLights = 3;

    TToonShadingEffect();
    ~TToonShadingEffect() override;

    static std::shared_ptr<TToonShadingEffect> Create();

    static TClassId ClassId();
    const char* GetClassName() const override;
    bool IsKindOf(TClassId id) const override;
    bool IsA(TClassId id) const override;

    std::shared_ptr<TEffect> Clone() const override;
    bool Apply(TRendererImpl& impl, TRendererData& data) override;
    std::shared_ptr<TTexture> GetTexture() const override { return mTexture; }
    void WriteMessage(OcProtoBuf::Effect& message) const override;
    // Both textures are looked up by their names alone, not beside the model file.
    void ReadMessage(const TString& fileName, const OcProtoBuf::Effect& message) override;

    // Textures do not mark the effect dirty (the renderer notices texture changes itself); the
    // other setters do when the value changes. A light slot outside 0..2 is ignored.
    void SetTexture(std::shared_ptr<TTexture> texture) { mTexture = std::move(texture); }
    void SetToonTexture(std::shared_ptr<TTexture> texture) { mToonTexture = std::move(texture); }
    std::shared_ptr<TTexture> GetToonTexture() const { return mToonTexture; }
    void SetLight(int slot, const TLight& light);
    TLight GetLight(int slot) const;
    void SetMaterial(const TMaterial& material) { Change(mMaterial, material); }
    const TMaterial& GetMaterial() const { return mMaterial; }
    void SetOwnAmbient(bool on) { Change(mOwnAmbient, on); }
    bool GetOwnAmbient() const { return mOwnAmbient; }
    void SetAmbientColor(const TColor& color) { Change(mAmbientColor, color); }
    const TColor& GetAmbientColor() const { return mAmbientColor; }

protected:
    TToonShadingEffect(const TToonShadingEffect& other) = default;

    std::shared_ptr<TTexture> mTexture;
    std::shared_ptr<TTexture> mToonTexture;
    std::array<TLight, kLights> mLights;
    TMaterial mMaterial;
    bool mOwnAmbient = false;
    TColor mAmbientColor;
};

}  // namespace OC50

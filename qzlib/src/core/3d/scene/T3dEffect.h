#pragma once
// The lit, textured 3D effect: a material, up to four lights of its own (the renderer's scene
// lights fill the slots they leave), an ambient colour and a shade mode (1 flat, 2 smooth,
// 3 the renderer's toon path).
#include "core/render/TBasicEffect.h"
#include "core/render/TRenderState.h"

#include <array>

namespace OC50 {

class T3dEffect : public TBasicEffect {
public:
    static constexpr int kLights = 4;

    // Material and lights zero (the lights disabled), shade mode 2, the 3D drawing defaults.
    T3dEffect();
    ~T3dEffect() override;

    static std::shared_ptr<T3dEffect> Create();

    static TClassId ClassId();
    const char* GetClassName() const override;
    bool IsKindOf(TClassId id) const override;
    bool IsA(TClassId id) const override;

    std::shared_ptr<TEffect> Clone() const override;
    bool Apply(TRendererImpl& impl, TRendererData& data) override;
    void WriteMessage(OcProtoBuf::Effect& message) const override;
    void ReadMessage(const TString& fileName, const OcProtoBuf::Effect& message) override;

    // Setters mark the effect dirty only when the value changes; a slot outside 0..3 is ignored.
    void SetMaterial(const TMaterial& material) { Change(mMaterial, material); }
    const TMaterial& GetMaterial() const { return mMaterial; }
    void SetLight(int slot, const TLight& light);
    // A disabled default light for a slot outside 0..3.
    TLight GetLight(int slot) const;
    void SetAmbientColor(const TColor& color) { Change(mAmbientColor, color); }
    const TColor& GetAmbientColor() const { return mAmbientColor; }
    void SetOwnAmbient(bool on) { Change(mOwnAmbient, on); }
    bool GetOwnAmbient() const { return mOwnAmbient; }
    void SetShadeMode(int32_t mode) { Change(mShadeMode, mode); }
    int32_t GetShadeMode() const { return mShadeMode; }

protected:
    T3dEffect(const T3dEffect& other) = default;

    TMaterial mMaterial;
    std::array<TLight, kLights> mLights;
    TColor mAmbientColor;
    bool mOwnAmbient = false;
    int32_t mShadeMode = 2;
};

// Lights of a 3D pass: the enabled ones of `own`, then the enabled scene lights, each in the next
// slot of the back end's light list while fewer than `limit` are filled. Slots after the last one
// filled are switched off, so no light of an earlier pass stays on. Answers the slots filled.
int ApplyEffectLights(TRendererImpl& impl, const TRendererData& data, const TLight* own, int ownCount, int limit);

// Shade modes between the engine (1 flat, 2 smooth) and the message's enum; anything else is
// written as none and reads as -1.
int32_t ShadeModeToMessage(int32_t mode);
int32_t ShadeModeFromMessage(int32_t value);

// A light as the effects keep an unused slot: the default light, disabled.
TLight DisabledLight();

}  // namespace OC50

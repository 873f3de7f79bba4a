#pragma once
// An effect with a texture drawn in each of its passes, and the texture's filter and address
// modes. Not made on its own: the 2D effect and the 3D effects derive from it.
#include "core/render/TEffect.h"

namespace OC50 {

class TBasicEffect : public TEffect {
public:
    TBasicEffect();
    ~TBasicEffect() override;

    static TClassId ClassId();
    const char* GetClassName() const override;
    bool IsKindOf(TClassId id) const override;
    bool IsA(TClassId id) const override;

    std::shared_ptr<TEffect> Clone() const override;
    bool Apply(TRendererImpl& impl, TRendererData& data) override;
    void SetDefaults() override;
    std::shared_ptr<TTexture> GetTexture() const override { return mTexture; }
    void WriteMessage(OcProtoBuf::Effect& message) const override;
    // A texture name is looked for beside the model file first, then on its own.
    void ReadMessage(const TString& fileName, const OcProtoBuf::Effect& message) override;

    // Does not mark the effect dirty: the renderer notices texture changes itself.
    void SetTexture(std::shared_ptr<TTexture> texture) { mTexture = std::move(texture); }
    void SetFilter(int32_t filter) { Change(mFilter, filter); }
    int32_t GetFilter() const { return mFilter; }
    void SetAddressU(int32_t code) { Change(mAddressU, code); }
    int32_t GetAddressU() const { return mAddressU; }
    void SetAddressV(int32_t code) { Change(mAddressV, code); }
    int32_t GetAddressV() const { return mAddressV; }

protected:
    TBasicEffect(const TBasicEffect& other) = default;

    std::shared_ptr<TTexture> mTexture;
    int32_t mFilter = 1;
    int32_t mAddressU = 0;
    int32_t mAddressV = 0;
};

// The folder part of a file name: the text before its last "/", empty when it has none.
TString GetFolderOf(const TString& fileName);

}  // namespace OC50

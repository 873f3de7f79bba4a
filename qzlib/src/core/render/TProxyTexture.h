#pragma once
// A texture without pixels of its own: a rectangle of a surface texture (an atlas page, a frame
// sheet), possibly stored turned a quarter turn. Drawing it draws its source.
#include "core/render/TTexture.h"

namespace OC50 {

class TSurfaceTexture;

class TProxyTexture : public TTexture {
public:
    static TClassId ClassId();
    const char* GetClassName() const override;
    bool IsKindOf(TClassId id) const override;
    bool IsA(TClassId id) const override;

    // Makes and registers a proxy for rect of source (under the full name, without options and,
    // unless the name ends in ']', without extension). Empty when the source is empty, is no
    // surface texture, or has no storage.
    static std::shared_ptr<TProxyTexture> Create(const TString& name, const TRect& rect, const TTexturePtr& source,
                                                 bool rotated);
    static std::shared_ptr<TProxyTexture> Cast(TTexture* texture);

    void Draw(const TDrawSpec& drawSpec) override;
    uint32_t GetWidth() override;
    uint32_t GetHeight() override;
    bool IsSlow() override;
    bool IsRenderTarget() override;
    bool HasAlpha() override;
    void GetDrawQuad(const TDrawSpec& drawSpec, TVec2 corners[4], TVec2 texCoords[2]) override;
    bool IsRotated() override { return mRotated; }
    bool IsNoRotate() override { return mNoRotate; }
    bool GetSourceRect(TTextureSourceRect* out, bool* rotated) override;
    TTexturePtr GetSourceTexture() override { return mSource; }
    const TRect& GetRect() const { return mRect; }

private:
    TTexturePtr mSource;
    TTextureSourceRect mNormalised;
    TRect mRect;
    bool mRotated = false;
    bool mNoRotate = false;
};

}  // namespace OC50

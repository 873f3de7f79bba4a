#pragma once
// The texture kind that owns storage: images loaded from files, blank textures, render targets
// and atlas pages. Its pixels live in a texture-data object.
#include "core/render/TTexture.h"
#include "core/render/TTextureData.h"

#include <memory>

namespace OC50 {

class TEffect;

class TSurfaceTexture : public TTexture {
public:
    static TClassId ClassId();
    const char* GetClassName() const override;
    bool IsKindOf(TClassId id) const override;
    bool IsA(TClassId id) const override;

    // Kinds of blank textures.
    enum Kind : int { kPlain = 0, kRenderTargetKind = 1, kDynamicKind = 2, kSlowKind = 3, kKeepPixelsKind = 4,
                      kKeepPixelsDynamicKind = 5 };

    // A texture inside a shared pointer, registered under name (an empty name: its address name)
    // unless unregistered.
    static std::shared_ptr<TSurfaceTexture> New(const TString& name, bool unregistered);
    // A blank texture made at once; empty when the device texture cannot be made.
    static std::shared_ptr<TSurfaceTexture> Create(uint32_t width, uint32_t height, bool alpha, int kind,
                                                   bool unregistered, bool clear);
    // The texture of an image file, registered and queued (wait: loaded on return); empty when no
    // image file of that name exists or the name is taken by something else.
    static std::shared_ptr<TSurfaceTexture> Load(const TString& name, bool wait);
    // A texture whose alpha comes from a mask image (now: loaded on return).
    static std::shared_ptr<TSurfaceTexture> Load(const TString& name, const TString& mask, bool now);
    // The image file a name stands for, options kept; empty when there is none.
    static TString FindImageFile(const TString& name);
    static std::shared_ptr<TSurfaceTexture> Cast(TTexture* texture);
    // The surface texture whose storage a texture uses (a proxy's source); empty when none.
    static std::shared_ptr<TSurfaceTexture> Resolve(const TTexturePtr& texture);
    // "%x:tex:r" of the object's address.
    static TString AddressName(const void* object);

    TSurfaceTexture();
    ~TSurfaceTexture() override;

    void Release() override;
    void Restore() override;
    bool DoLoad() override;
    void Draw(const TDrawSpec& drawSpec) override;
    void CopyPixels(int x, int y, const TRect* source, TTexturePtr destination) override;
    bool Lock(void** bits, int* pitch, int mode) override;
    void Unlock() override;
    bool IsLocked() override;
    uint32_t GetWidth() override;
    uint32_t GetHeight() override;
    bool IsSlow() override;
    bool IsRenderTarget() override;
    bool HasAlpha() override;
    void Clear() override;
    bool Save(const TString& fileName, float quality) override;
    bool IsNoRotate() override;
    bool GetSourceRect(TTextureSourceRect* out, bool* rotated) override;
    qzgpu::TexturePtr GetDeviceTexture() override;

    // Width and height of the allocated storage; (0, 0) without data.
    virtual void GetSurfaceSize(uint32_t* surfaceWidth, uint32_t* surfaceHeight);
    // Runs after a successful load or creation.
    virtual void OnCreate() {}

    TTextureData* GetData() const { return mData.get(); }
    // Images draw only their pieces that hold pixels (on by default); off draws them whole, so
    // that benchmarks can compare the two. Process-wide.
    static void SetDrawVisiblePieces(bool on);
    void UpdateSourceRect();

private:
    void LoadIfNotLoaded();
    // Draws the quad as the pieces of the image that hold pixels; false when it is to be drawn
    // whole (pieces not known or covering it, or an effect under which transparency shows).
    bool DrawVisiblePieces(const TDrawSpec& drawSpec, const TEffect* effect, const TVec2 corners[4],
                           const TVec2 tex[2], float alpha, const TColor& color);

    std::unique_ptr<TTextureData> mData;
};

}  // namespace OC50

#pragma once
// The engine's texture asset: everything that can be drawn as an image. Kinds: surface textures
// (own storage), the null texture, proxies (a rectangle of a surface texture).
#include "core/foundation/TAsset.h"
#include "core/foundation/TRect.h"
#include "core/foundation/TString.h"
#include "core/foundation/TVec2.h"
#include "core/render/TDrawSpec.h"
#include "platform/gpu/gpu_device.h"

#include <cstdint>
#include <memory>

namespace OC50 {

// Where an image lies in its allocated storage, as fractions of the storage.
struct TTextureSourceRect {
    float uOffset = 0.0f;
    float vOffset = 0.0f;
    float uExtent = 1.0f;
    float vExtent = 1.0f;
};

class TTexture;
using TTexturePtr = std::shared_ptr<TTexture>;

class TTexture : public TAsset {
public:
    static TClassId ClassId();
    const char* GetClassName() const override;
    bool IsKindOf(TClassId id) const override;
    bool IsA(TClassId id) const override;

    // Draws the texture as a quad in the current 2D block.
    virtual void Draw(const TDrawSpec& drawSpec) { (void)drawSpec; }
    // Draws at (x, y) turned by angle (radians) inside a 2D block; nothing outside one.
    virtual void DrawSprite(float x, float y, float alpha, float scale, float angle, uint32_t flags);
    // Copies a rectangle of this texture (null: the whole image) into destination at (x, y).
    virtual void CopyPixels(int x, int y, const TRect* source, TTexturePtr destination) {
        (void)x;
        (void)y;
        (void)source;
        (void)destination;
    }

    // Pixel access: bits receives the first pixel (TColor32 words), pitch the row length in
    // pixels; mode 0 read and write, 1 read only, 2 write only. False when the pixels cannot be
    // reached; only a successful Lock is followed by Unlock.
    virtual bool Lock(void** bits, int* pitch, int mode) {
        (void)bits;
        (void)pitch;
        (void)mode;
        return false;
    }
    virtual void Unlock() {}
    virtual bool IsLocked() { return false; }

    // Image size in pixels (not the allocated storage's).
    virtual uint32_t GetWidth() = 0;
    virtual uint32_t GetHeight() = 0;
    // A CPU-side texture that is never drawn.
    virtual bool IsSlow() = 0;
    virtual bool IsRenderTarget() = 0;
    virtual bool HasAlpha() { return false; }
    // Every pixel becomes transparent black.
    virtual void Clear() {}
    // Writes the image to a ".jpg" or ".png" file; quality 0 to 1.
    virtual bool Save(const TString& fileName, float quality) {
        (void)fileName;
        (void)quality;
        return false;
    }
    // The quad a drawSpec draws, before and after the drawSpec's matrix: corners in drawing order and
    // the texture coordinates of corner 0 and corner 2 (texCoords may be null).
    virtual void GetDrawQuad(const TDrawSpec& drawSpec, TVec2 corners[4], TVec2 texCoords[2]);
    // A region stored turned a quarter turn; an image an atlas must not store turned.
    virtual bool IsRotated() { return false; }
    virtual bool IsNoRotate() { return false; }
    // The part of the storage that holds the image and whether it is stored turned; false when
    // the image fills the whole storage.
    virtual bool GetSourceRect(TTextureSourceRect* out, bool* rotated) = 0;

    // The texture whose storage this one is a region of (the source of a proxy); empty for a
    // texture with storage of its own. Drawing binds that texture instead.
    virtual TTexturePtr GetSourceTexture() { return {}; }
    // What drawing binds for this texture; empty when it has no device storage.
    virtual qzgpu::TexturePtr GetDeviceTexture() { return {}; }

    // The name the texture was found by (empty for blank textures); main thread only.
    const TString& GetName() const { return mName; }
    void SetName(const TString& name) { mName = name; }

    // The texture registered under name, else a surface texture loaded from the image file of
    // that name; empty when no such file exists.
    static TTexturePtr Get(const TString& name);
    // A texture whose alpha comes from a separate mask image.
    static TTexturePtr Get(const TString& name, const TString& mask);
    // The registered texture of that name; never loads.
    static TTexturePtr Find(const TString& name);
    // A blank, cleared, registered texture; kind 1 is a render target. Empty when the device
    // texture cannot be made.
    static TTexturePtr Create(uint32_t width, uint32_t height, bool alpha, int kind);
    // The same object as a texture, or empty when it is none.
    static TTexturePtr Cast(const std::shared_ptr<TAsset>& asset);
    static uint32_t GetMaxTextureSize() { return 2048; }
    // Flips swap corners inside the quad instead of mirroring about the anchor, for the run.
    static void SetNoFlipCenter();
    static bool IsNoFlipCenter();

private:
    TString mName;
};

class TAssetManager;
// The asset manager's factory for image files.
void RegisterTextureFactory(TAssetManager& manager);

}  // namespace OC50

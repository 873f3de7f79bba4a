#pragma once

#include "core/foundation/TDataElement.h"
// A texture made of numbered frames, rectangles of one page image or textures of an atlas, with
// the named timelines of its description file (".xml", or ".anm" while "animreadoldscript" is
// on). Drawing it draws its current frame at the frame's registration point.
#include "core/render/TAnimatedTextureBase.h"
#include "core/sprites/TAnimatedTextureData.h"

#include <memory>
#include <mutex>


namespace OC50 {

class TAnimation;
class TKeyFramedAnimation;
class TAssetManager;

class TAnimatedTexture : public TAnimatedTextureBase {
public:
    explicit TAnimatedTexture(const TString& name);
    ~TAnimatedTexture() override;

    // The registered animated texture of the name, else one made from its ".xml" description;
    // empty when there is no description, a "mask=" image is missing or the name belongs to an
    // asset of another kind.
    static std::shared_ptr<TAnimatedTexture> Get(const TString& name, bool load);
    // As Get, and an ".anm" file by its own name while "animreadoldscript" is on: what the asset
    // manager and the atlas ask for.
    static std::shared_ptr<TAnimatedTexture> GetForFile(const TString& name, bool load);
    static std::shared_ptr<TAnimatedTexture> Create(const TString& name, bool load);
    static TString FindDescriptionFile(const TString& name);
    static std::shared_ptr<TAnimatedTexture> FindRegistered(const TString& name);
    static std::shared_ptr<TAnimatedTexture> Cast(TTexture* texture);
    // Installs the render side's getter and the asset manager's factory.
    static void Install(TAssetManager& assets);
    // "animreadoldscript" is read once per run; the next read takes it again.
    static void ForgetReadOldScript();

    void Release() override;
    void Restore() override;
    bool DoLoad() override;
    void Draw(const TDrawSpec& drawSpec) override;
    void DrawSprite(float x, float y, float alpha, float scale, float angle, uint32_t flags) override;
    void CopyPixels(int x, int y, const TRect* source, TTexturePtr destination) override;
    bool Lock(void** bits, int* pitch, int mode) override;
    void Unlock() override;
    uint32_t GetWidth() override;
    uint32_t GetHeight() override;
    bool IsSlow() override;
    bool IsRenderTarget() override;
    bool HasAlpha() override;
    void Clear() override;
    bool Save(const TString& fileName, float quality) override;
    bool IsRotated() override;
    bool IsNoRotate() override { return mData->noRotate; }
    bool GetSourceRect(TTextureSourceRect*, bool*) override { return false; }

    int GetFrameCount() override;
    void SetFrame(int index) override;
    TRect GetFrameRect(int index) override;
    // (0, 0) for a frame that does not exist.
    TPoint GetFrameRegPoint(int index);
    void EnsureLoaded() override;
    void LoadFramesFromAtlas() override;
    TTexturePtr GetSheet() override;
    void ClearSheet() override;
    bool HasOwnTexture() override { return false; }
    bool IsKeepSurface() override { return mData->keepSurface; }
    TTexturePtr GetCurrentFrameTexture() override;
    std::shared_ptr<TAnimation> GetAnimation(const TString& name);
    // A timeline a sprite asked for by a name the description lacks: one "Warning: " line naming
    // the description and the timelines it holds. Nothing for a description that was not read,
    // whose own line said why.
    void NameMissingTimeline(const TString& name);

    int GetCurrentFrame() const { return mData->currentFrame; }
    // The frame record; null for a frame that does not exist or before the load finished.
    const TAnimatedTextureFrame* GetFrame(int index);
    // What the load filled (tests and the tools read it once the load is over).
    const TAnimatedTextureData& GetData() const { return *mData; }

    bool ReadDescription(const TString& imageName, const TString& maskName);
    bool ReadXmlDescription(const TString& file);
    bool ReadAnmDescription(const TString& file);
    // A keyframe's frame is held to the description's `frames`.
    static std::shared_ptr<TKeyFramedAnimation> ReadTimeline(TDataElement timeline, int32_t frames);
    void MakeDefaultTimeline();
    bool LoadPageTexture();
    void CreateFrameProxies();

private:
    // "animreadoldscript", as first read in this run.
    static bool ReadOldScript();
    // The load is over (loaded or failed); before that the loader thread owns the records.
    bool Settled();
    bool ValidFrame(int index) const {
        return index >= 0 && index < static_cast<int>(mData->frames.size());
    }
    TTexturePtr FrameTexture(int index);
    // The page texture, else the current frame's texture.
    TTexturePtr ForwardTarget();
    std::shared_ptr<TAnimatedTexture> Self();

    std::unique_ptr<TAnimatedTextureData> mData;
    // The atlas hands over frames on the loader thread while the main thread draws.
    std::mutex mFrameLock;
    TTexturePtr mLocked;
};

TString GetAssetFolder(const TString& name);

}  // namespace OC50

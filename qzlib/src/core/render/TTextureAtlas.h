#pragma once
// Many small images (plain files and every frame of animated textures) gathered onto a few page
// textures; once built, each image is served by a proxy registered under its own name.
#include "core/foundation/TAsset.h"
#include "core/foundation/TString.h"

#include <memory>
#include <vector>

namespace OC50 {

class TTextureAtlasData;

class TTextureAtlas : public TAsset {
public:
    static TClassId ClassId();
    const char* GetClassName() const override;
    bool IsKindOf(TClassId id) const override;
    bool IsA(TClassId id) const override;

    // Registered under the name; an empty name becomes "atlas:" and the address in hex.
    static std::shared_ptr<TTextureAtlas> Create(const TString& name);
    // The asset lists' atlas groups: made, filled and finished without waiting.
    static std::shared_ptr<TTextureAtlas> Make(const TString& name, const std::vector<TString>& files);

    TTextureAtlas();
    ~TTextureAtlas() override;

    // Queues an image file or an animated texture (the file may carry "?" options). Files
    // that name neither are ignored; nothing is added once the atlas is finished.
    void AddFile(const TString& file);
    // Closes the atlas and queues the build; now: loads the images first and waits for it.
    void Finish(bool now);
    // 0 to 1; 0 until finished.
    float GetProgress() const;

    void Release() override;
    void Restore() override;
    bool DoLoad() override;

    TTextureAtlasData* GetData() const { return mData.get(); }

private:
    std::unique_ptr<TTextureAtlasData> mData;
};

}  // namespace OC50

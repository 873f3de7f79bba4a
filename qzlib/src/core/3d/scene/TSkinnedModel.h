#pragma once
// A model with a private copy of its skeleton: every draw poses the copy from the animation
// instances, updates its bones and draws each part hung on its bone and skinned. Posing one
// model never moves another built from the same skeleton.
#include "core/3d/scene/TModelImpl.h"

#include <memory>

namespace OC50 {

class TSkeleton;

class TSkinnedModel : public TModelImpl {
public:
    // The skeleton is copied (none: the model draws like a static one). Loaded when made.
    TSkinnedModel(const TString& name, const std::shared_ptr<TSkeleton>& skeleton, const TQzList<TModelMeshData>& parts,
                  const TMat4& transform);
    ~TSkinnedModel() override;

    // Nothing without a skeleton in the message. Parts come from the meshes already registered
    // as "<container><<mesh name>>" (others are dropped); an absent matrix gives an all-zero
    // transform. The model registers as "<container><<name>>" when an asset manager exists.
    static std::shared_ptr<TModel> CreateFromMessage(const TString& containerName, const OcProtoBuf::Model& message);

    static TClassId ClassId();
    const char* GetClassName() const override;
    bool IsKindOf(TClassId id) const override;
    bool IsA(TClassId id) const override { return IsKindOf(id); }

    void Draw(const TQzList<TModelMeshData>& parts, const TInstanceList& instances, const TMat4& world) override;
    TMat4 GetMatrix(int32_t first, int32_t second) override;
    void WriteMessage(OcProtoBuf::Model& message) override;

    const std::shared_ptr<TSkeleton>& GetSkeleton() const { return mSkeleton; }

private:
    std::shared_ptr<TSkeleton> mSkeleton;
};

}  // namespace OC50

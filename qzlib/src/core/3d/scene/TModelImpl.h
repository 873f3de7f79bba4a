#pragma once
// A model of parts drawn in list order, each with its effect, under the world matrix the caller
// gives; the model's own transform is kept for whoever places it.
#include "core/3d/scene/TModel.h"

namespace OC50 {

class TSkeleton;

class TModelImpl : public TModel {
public:
    // Copies the parts in order; the meshes and effects are shared.
    TModelImpl(const TString& name, const TQzList<TModelMeshData>& parts, const TMat4& transform);
    ~TModelImpl() override;

    static TClassId ClassId();
    const char* GetClassName() const override;
    bool IsKindOf(TClassId id) const override;
    bool IsA(TClassId id) const override { return IsKindOf(id); }
    bool DoLoad() override { return GetLoadState() == kLoaded; }

    const TMat4& GetTransform() override;
    // The animation instances are not used.
    void Draw(const TQzList<TModelMeshData>& parts, const TInstanceList& instances, const TMat4& world) override;
    TMeshList& GetMeshes() override;
    TModelMeshData* FindMeshData(const TString& meshName) override;
    void WriteMessage(OcProtoBuf::Model& message) override;

protected:
    // Loads the model when nothing has tried yet.
    void EnsureLoaded();
    // Each part with its effect current; with a skeleton the parts are hung on bones and
    // skinned. The renderer's world matrix is put back afterwards.
    static void DrawParts(const TQzList<TModelMeshData>& parts, const TMat4& world, TSkeleton* skeleton);

private:
    TMeshList mParts;
    TMat4 mTransform;
};

}  // namespace OC50

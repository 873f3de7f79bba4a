#pragma once
// A mesh whose vertices follow the bones of a skeleton: a static base mesh in its bind pose, up
// to four weighted bone influences per vertex and an inverse bind matrix per bone. Skinned on the
// processor into a private vertex array before each draw.
#include "core/3d/scene/TMesh.h"
#include "core/foundation/TMat4.h"

#include <map>
#include <memory>
#include <vector>

namespace OcProtoBuf {
class Skin;
}

namespace OC50 {

class TMeshImpl;
class TSkeleton;

// The influences on one vertex; they end at the first weight that is exactly 0. Weights are used
// as stored (not normalised).
struct TSkinVertex {
    static constexpr uint16_t kNoBone = 0xFFFF;
    uint16_t boneIndices[4] = {kNoBone, kNoBone, kNoBone, kNoBone};
    float weights[4] = {1.0f, 0.0f, 0.0f, 0.0f};
};

// One palette entry, column-vector matrices.
struct TSkinBone {
    TMat4 inverseBindMatrix;
    // Bone world matrix * inverse bind matrix.
    TMat4 skinMatrix;
    // Transpose of the inverse of the skin matrix.
    TMat4 normalMatrix;
};

class TSkinMesh : public TMesh {
public:
    TSkinMesh(const TString& name, std::shared_ptr<TMeshImpl> baseMesh, const std::vector<TSkinVertex>& skinData,
              const std::vector<TMat4>& inverseBindMatrices, const std::vector<TString>& boneNames);
    ~TSkinMesh() override;

    // Builds the base mesh (registered under the container too) and the skin of a Skin message,
    // and registers the skin as "<container><<name>>". More than four influences are cut to
    // four; a missing weight reads as 0.
    static std::shared_ptr<TMesh> CreateFromMessage(const TString& containerName, const OcProtoBuf::Skin& message);

    static TClassId ClassId();
    const char* GetClassName() const override;
    bool IsKindOf(TClassId id) const override;
    bool IsA(TClassId id) const override;
    bool DoLoad() override;

    // Poses the vertices for the skeleton's current world matrices. An influence that names no
    // usable bone (index past the palette, a bone name the skeleton lacks) is skipped; a vertex
    // left without influences, or without skin record, keeps its bind pose.
    void Skin(const std::shared_ptr<TSkeleton>& skeleton);
    void Skin(const TSkeleton& skeleton);

    // The pose of the last skinning; the base mesh while never skinned.
    void Draw() override;
    const uint16_t* GetIndices() const override;
    int GetIndexCount() const override;
    // The deformed arrays, made on the first request.
    TLitVertex* GetLitVertices() override;
    TColorVertex3d* GetColorVertices() override;
    uint32_t GetVertexCount() const override;
    using TMesh::WriteMessage;
    void WriteMessage(OcProtoBuf::Skin& message) const;

    const std::shared_ptr<TMeshImpl>& GetBaseMesh() const { return mBaseMesh; }
    const std::vector<TSkinVertex>& GetSkinData() const { return mSkinData; }
    const std::vector<TSkinBone>& GetPalette() const { return mPalette; }
    const std::vector<TString>& GetBoneNames() const { return mBoneNames; }
    // Skeleton name -> skeleton bone index of each skin bone (-1 for a name it lacks).
    const std::map<TString, std::vector<int32_t>>& GetBoneBindings() const { return mBoneBindings; }

private:
    void MakeDeformedVertices();
    // Skin and normal matrices from the skeleton's bones, through its binding (made once per
    // skeleton name).
    void UpdatePalette(const TSkeleton& skeleton);

    std::shared_ptr<TMeshImpl> mBaseMesh;
    std::vector<TSkinVertex> mSkinData;
    std::unique_ptr<TLitVertex[]> mDeformedLit;
    std::unique_ptr<TColorVertex3d[]> mDeformedColor;
    std::vector<TSkinBone> mPalette;
    std::map<TString, std::vector<int32_t>> mBoneBindings;
    std::vector<TString> mBoneNames;
    // Entries of the last palette update that had a bone; the others are skipped.
    std::vector<char> mPaletteBound;
};

}  // namespace OC50

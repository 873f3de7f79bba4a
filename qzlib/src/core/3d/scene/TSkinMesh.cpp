/*
 * Deforms a base mesh on the processor by blending bone matrices per vertex, and draws the result
 * with the base mesh's indices. Skin copies the base vertices once, refreshes the palette from the
 * skeleton, then writes the pose into the copy; it reads from the base each time, so poses never
 * build up. Draw shows what the last Skin left, so callers skin first. Vertices refer to palette
 * entries, and a binding cached per skeleton name maps those entries to skeleton bones.
 */
#include "core/3d/scene/TSkinMesh.h"

#include "core/3d/scene/TMeshImpl.h"
#include "core/3d/scene/TSkeleton.h"
#include "core/3d/scene/o3d_convert.h"
#include "core/3d/skin.pb.h"
#include "core/foundation/TAssetManager.h"
#include "core/foundation/TVec3.h"
#include "core/render/TRenderer.h"
#include "core/render/TVertexSet.h"

#include <algorithm>
#include <cstring>

namespace OC50 {

namespace {

// The upper 3x3 block times a direction (column vector).
TVec3 SkinDirection(const TMat4& m, const TVec3& d) {
    // The fourth row and column are left out, so a bone's translation has no effect on a normal.
    return TVec3(m[0].x * d.x + m[0].y * d.y + m[0].z * d.z, m[1].x * d.x + m[1].y * d.y + m[1].z * d.z,
                 m[2].x * d.x + m[2].y * d.y + m[2].z * d.z);
}

}  // namespace

TSkinMesh::TSkinMesh(const TString& name, std::shared_ptr<TMeshImpl> baseMesh, const std::vector<TSkinVertex>& skinData,
                     const std::vector<TMat4>& inverseBindMatrices, const std::vector<TString>& boneNames)
    : TMesh(name), mBaseMesh(std::move(baseMesh)), mSkinData(skinData), mBoneNames(boneNames) {
    // The inverse bind list alone sets the palette size: with 3 matrices, a vertex index of 3 is
    // out of range even if there are 4 bone names.
    mPalette.resize(inverseBindMatrices.size());
    for (size_t i = 0; i < inverseBindMatrices.size(); ++i) mPalette[i].inverseBindMatrix = inverseBindMatrices[i];
    SetLoadState(kLoaded);
}

TSkinMesh::~TSkinMesh() = default;

// The function's own address serves as the class id, so no table of ids has to be kept.
TClassId TSkinMesh::ClassId() { return reinterpret_cast<TClassId>(&TSkinMesh::ClassId); }

const char* TSkinMesh::GetClassName() const { return "TSkinMesh"; }

bool TSkinMesh::IsKindOf(TClassId id) const { return id == ClassId() || TMesh::IsKindOf(id); }

bool TSkinMesh::IsA(TClassId id) const { return IsKindOf(id); }

bool TSkinMesh::DoLoad() { return GetLoadState() == kLoaded; }

std::shared_ptr<TMesh> TSkinMesh::CreateFromMessage(const TString& containerName, const OcProtoBuf::Skin& message) {
    const TString name = TextFromMessage(message.name());

    std::vector<TSkinVertex> skinData;
    skinData.reserve(static_cast<size_t>(message.vertex_skin_data_size()));
    for (const OcProtoBuf::Skin_VertexSkinData& in : message.vertex_skin_data()) {
        TSkinVertex record;
        // A record holds four influences: more are dropped, a missing weight is 0.
        const int count = std::min(in.bone_indices_size(), 4);
        // Six indices with two weights store four influences, the last two with weight 0. A record
        // without indices keeps its defaults, weight 1 on kNoBone, which Skin passes over as long
        // as the palette has no such entry.
        for (int n = 0; n < count; ++n) {
            record.boneIndices[n] = static_cast<uint16_t>(in.bone_indices(n));
            record.weights[n] = n < in.weights_size() ? in.weights(n) : 0.0f;
        }
        skinData.push_back(record);
    }

    // The cast is unchecked, so it relies on this factory returning a TMeshImpl or null.
    std::shared_ptr<TMeshImpl> base =
        std::static_pointer_cast<TMeshImpl>(TMeshImpl::CreateFromMessage(containerName, message.mesh()));

    std::vector<TString> boneNames;
    boneNames.reserve(static_cast<size_t>(message.bone_names_size()));
    for (const std::string& boneName : message.bone_names()) boneNames.push_back(TextFromMessage(boneName));
    std::vector<TMat4> inverseBinds(static_cast<size_t>(message.bone_matrices_size()));
    for (int i = 0; i < message.bone_matrices_size(); ++i) FromMessage(message.bone_matrices(i), inverseBinds[i]);

    auto skin = std::make_shared<TSkinMesh>(name, std::move(base), skinData, inverseBinds, boneNames);
    if (TAssetManager* manager = TAssetManager::GetInstance())
        manager->RegisterAsset(containerName + "<" + name + ">", skin, false);
    return skin;
}

void TSkinMesh::MakeDeformedVertices() {
    // The copy is made once and never reallocated, so pointers handed out by the vertex getters
    // stay valid while the mesh lives.
    if (!mBaseMesh || mDeformedLit || mDeformedColor) return;
    const uint32_t count = mBaseMesh->GetVertexCount();
    // At most one array is made, and lit vertices win if the base offers both. Skin and Draw tell
    // the vertex format by which array exists.
    if (const TLitVertex* lit = mBaseMesh->GetLitVertices()) {
        mDeformedLit.reset(new TLitVertex[count]);
        // Whole vertices are copied because Skin rewrites only position and normal; other fields
        // keep the values set here.
        std::copy(lit, lit + count, mDeformedLit.get());
    } else if (const TColorVertex3d* color = mBaseMesh->GetColorVertices()) {
        mDeformedColor.reset(new TColorVertex3d[count]);
        std::copy(color, color + count, mDeformedColor.get());
    }
}

void TSkinMesh::UpdatePalette(const TSkeleton& skeleton) {
    auto found = mBoneBindings.find(skeleton.GetName());
    if (found == mBoneBindings.end()) {
        // Looked up by bone name, not node id, and kept so that later draws need one map search
        // instead of one per bone.
        std::vector<int32_t> binding(mBoneNames.size());
        for (size_t i = 0; i < mBoneNames.size(); ++i) binding[i] = skeleton.FindBoneByName(mBoneNames[i]);
        found = mBoneBindings.emplace(skeleton.GetName(), std::move(binding)).first;
    }
    // A binding made for another skeleton of this name may name bones this one lacks.
    const std::vector<int32_t>& binding = found->second;
    const std::vector<TBone>& bones = skeleton.GetBones();
    // The palette is shared by all skeletons this mesh is skinned with, so the flags are cleared
    // each time. A skipped entry still holds its older matrices, and only its flag keeps them out
    // of the pose.
    mPaletteBound.assign(mPalette.size(), 0);
    for (size_t i = 0; i < mPalette.size(); ++i) {
        if (i >= binding.size() || binding[i] < 0 || static_cast<size_t>(binding[i]) >= bones.size()) continue;
        TSkinBone& entry = mPalette[i];
        // Read from right to left: the inverse bind matrix takes a vertex from the bind pose into
        // the bone's space, and the world matrix takes it to the posed place. For a bone still in
        // its bind pose the two cancel out.
        entry.skinMatrix = bones[static_cast<size_t>(binding[i])].GetWorldMatrix() * entry.inverseBindMatrix;
        // The inverse transpose keeps normals perpendicular to a surface under uneven scale:
        // stretching x by 2 multiplies a normal's x by 0.5.
        entry.normalMatrix = entry.skinMatrix.Inverse().Transpose();
        mPaletteBound[i] = 1;
    }
}

void TSkinMesh::Skin(const std::shared_ptr<TSkeleton>& skeleton) {
    if (skeleton) Skin(*skeleton);
}

void TSkinMesh::Skin(const TSkeleton& skeleton) {
    if (!mBaseMesh) return;
    MakeDeformedVertices();
    UpdatePalette(skeleton);

    const uint32_t count = mBaseMesh->GetVertexCount();
    const size_t paletteSize = mPalette.size();
    const TLitVertex* litSource = mBaseMesh->GetLitVertices();
    const TColorVertex3d* colorSource = mBaseMesh->GetColorVertices();
    for (uint32_t i = 0; i < count; ++i) {
        TVec3 source;
        TVec3 sourceNormal;
        if (mDeformedLit) {
            source = TVec3(litSource[i].x, litSource[i].y, litSource[i].z);
            sourceNormal = TVec3(litSource[i].nx, litSource[i].ny, litSource[i].nz);
        } else {
            source = TVec3(colorSource[i].x, colorSource[i].y, colorSource[i].z);
        }

        TVec3 position, normal;
        int used = 0;
        if (i < mSkinData.size()) {
            const TSkinVertex& skin = mSkinData[i];
            for (int k = 0; k < 4; ++k) {
                const float w = skin.weights[k];
                // Ends the list rather than skipping one entry: weights 0.5, 0, 0.5, 0 use the
                // first influence only.
                if (w == 0.0f) break;
                const uint16_t j = skin.boneIndices[k];
                // The size test comes first because it also guards the flag lookup; both lists
                // have the same length.
                if (j >= paletteSize || !mPaletteBound[j]) continue;
                const TSkinBone& bone = mPalette[j];
                // Weights 0.75 and 0.25 on bones that move the vertex to x = 2 and x = 6 give 1.5
                // + 1.5 = 3.
                position += w * (bone.skinMatrix * source);
                if (mDeformedLit) {
                    TVec3 n = SkinDirection(bone.normalMatrix, sourceNormal);
                    // Brought to unit length before weighting, so a bone's scale does not change
                    // its share in the blend.
                    n.Normalize();
                    normal += w * n;
                }
                ++used;
            }
        }
        // Counting influences, rather than testing the sum for zero, keeps a vertex that its bones
        // really place at the origin.
        if (used == 0) {
            position = source;
            normal = sourceNormal;
        } else {
            // A blend of unit normals is usually shorter than 1: two at right angles with weights
            // of 0.5 give a length of about 0.71.
            normal.Normalize();
        }

        if (mDeformedLit) {
            TLitVertex& out = mDeformedLit[i];
            out.x = position.x;
            out.y = position.y;
            out.z = position.z;
            out.nx = normal.x;
            out.ny = normal.y;
            out.nz = normal.z;
        } else {
            TColorVertex3d& out = mDeformedColor[i];
            out.x = position.x;
            out.y = position.y;
            out.z = position.z;
        }
    }
}

void TSkinMesh::Draw() {
    if (!mBaseMesh) return;
    // The arrays appear through Skin or a vertex getter; before either, the base mesh draws
    // itself.
    if (!mDeformedLit && !mDeformedColor) {
        mBaseMesh->Draw();
        return;
    }
    const uint16_t* indices = mBaseMesh->GetIndices();
    if (indices == nullptr) return;
    const int count = static_cast<int>(mBaseMesh->GetVertexCount());
    TRenderer* renderer = TRenderer::GetInstance();
    if (mDeformedLit) {
        // Skinning moves vertices without reordering them, so the base mesh's indices fit the
        // deformed array.
        renderer->DrawIndexedVertices(mBaseMesh->GetPrimitiveType(), TVertexSet(mDeformedLit.get(), count), indices,
                                      mBaseMesh->GetIndexCount());
    } else {
        renderer->DrawIndexedVertices(mBaseMesh->GetPrimitiveType(), TVertexSet(mDeformedColor.get(), count), indices,
                                      mBaseMesh->GetIndexCount());
    }
}

const uint16_t* TSkinMesh::GetIndices() const { return mBaseMesh ? mBaseMesh->GetIndices() : nullptr; }

int TSkinMesh::GetIndexCount() const { return mBaseMesh ? mBaseMesh->GetIndexCount() : 0; }

// Null when the base mesh has no lit vertices. Positions and normals written through the pointer
// last until the next Skin.
TLitVertex* TSkinMesh::GetLitVertices() {
    MakeDeformedVertices();
    return mDeformedLit.get();
}

TColorVertex3d* TSkinMesh::GetColorVertices() {
    MakeDeformedVertices();
    return mDeformedColor.get();
}

uint32_t TSkinMesh::GetVertexCount() const { return mBaseMesh ? mBaseMesh->GetVertexCount() : 0; }

void TSkinMesh::WriteMessage(OcProtoBuf::Skin& message) const {
    message.set_name(ToStdString(GetName()));
    for (const TSkinVertex& skin : mSkinData) {
        OcProtoBuf::Skin_VertexSkinData& out = *message.add_vertex_skin_data();
        // Stops where Skin stops, so no influence that takes part in a pose is lost: weights 0.75,
        // 0.25, 0, 0 write two pairs.
        for (int k = 0; k < 4 && skin.weights[k] != 0.0f; ++k) {
            out.add_bone_indices(skin.boneIndices[k]);
            out.add_weights(skin.weights[k]);
        }
    }
    if (mBaseMesh) mBaseMesh->WriteMessage(*message.mutable_mesh());
    for (const TString& boneName : mBoneNames) message.add_bone_names(ToStdString(boneName));
    // Only the inverse bind matrices are stored; UpdatePalette derives the other two from a
    // skeleton.
    for (const TSkinBone& bone : mPalette) ToMessage(bone.inverseBindMatrix, *message.add_bone_matrices());
}

}  // namespace OC50

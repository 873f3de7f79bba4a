/*
 * Keeps a model's list of parts and its transform, and draws parts through the shared renderer.
 * The accessors and Draw first make sure a load has been tried. Draw takes its parts from the
 * caller, not from the stored list, and hands them to DrawParts, which sets the world matrix once
 * and then one effect per part.
 */
#include "core/3d/scene/TModelImpl.h"

#include "core/3d/model.pb.h"
#include "core/3d/scene/TMesh.h"
#include "core/3d/scene/TSkeleton.h"
#include "core/3d/scene/o3d_convert.h"
#include "core/render/TEffect.h"
#include "core/render/TRenderer.h"

namespace OC50 {

TModelImpl::TModelImpl(const TString& name, const TQzList<TModelMeshData>& parts, const TMat4& transform)
    : TModel(name), mTransform(transform) {
    mParts.AppendList(parts);
}

TModelImpl::~TModelImpl() = default;

TClassId TModelImpl::ClassId() { return reinterpret_cast<TClassId>(&TModelImpl::ClassId); }

const char* TModelImpl::GetClassName() const { return "TModelImpl"; }

bool TModelImpl::IsKindOf(TClassId id) const { return id == ClassId() || TModel::IsKindOf(id); }

void TModelImpl::EnsureLoaded() {
    // Any other state is left alone, so a load that has failed is not tried again on each access.
    if (GetLoadState() == kNotLoaded) LoadNow();
}

const TMat4& TModelImpl::GetTransform() {
    EnsureLoaded();
    return mTransform;
}

TModel::TMeshList& TModelImpl::GetMeshes() {
    EnsureLoaded();
    return mParts;
}

// The pointer leads into the model's own list, so it is good only while that entry exists. Entries
// without a mesh are passed over.
TModel::TModelMeshData* TModelImpl::FindMeshData(const TString& meshName) {
    EnsureLoaded();
    const TMeshList::TIterator end = mParts.End();
    for (TMeshList::TIterator it = mParts.Begin(); !it->Equals(*end); it->Next()) {
        TModelMeshData* part = it->Get();
        if (part != nullptr && part->mesh && part->mesh->GetName() == meshName) return part;
    }
    return nullptr;
}

void TModelImpl::Draw(const TQzList<TModelMeshData>& parts, const TInstanceList& instances, const TMat4& world) {
    (void)instances;
    EnsureLoaded();
    // The null skeleton selects the plain path, where each mesh draws itself.
    DrawParts(parts, world, nullptr);
}

void TModelImpl::DrawParts(const TQzList<TModelMeshData>& parts, const TMat4& world, TSkeleton* skeleton) {
    TRenderer* renderer = TRenderer::GetInstance();
    TMat4 previous;
    // The renderer's matrix is shared state, so it is saved before the first change and restored
    // after the last part.
    renderer->GetWorldMatrix(previous);
    renderer->SetWorldMatrix(world);
    const TQzList<TModelMeshData>::TIterator end = parts.End();
    for (TQzList<TModelMeshData>::TIterator it = parts.Begin(); !it->Equals(*end); it->Next()) {
        const TModelMeshData* part = it->Get();
        if (part == nullptr) continue;
        // Set for each part, even when null, so that a part never draws with the effect of the one
        // before it.
        renderer->SetEffect(part->effect);
        if (skeleton != nullptr) {
            skeleton->DrawMesh(part->mesh, part->attachName);
        } else if (part->mesh) {
            part->mesh->Draw();
        }
    }
    renderer->SetWorldMatrix(previous);
}

void TModelImpl::WriteMessage(OcProtoBuf::Model& message) {
    message.set_name(ToStdString(GetName()));
    // GetTransform also triggers the load, so it has to run before mParts is walked directly
    // below.
    ToMessage(GetTransform(), *message.mutable_matrix());
    const TMeshList::TIterator end = mParts.End();
    for (TMeshList::TIterator it = mParts.Begin(); !it->Equals(*end); it->Next()) {
        const TModelMeshData* part = it->Get();
        if (part == nullptr) continue;
        OcProtoBuf::Model_MeshData& out = *message.add_mesh_data();
        // A part without a mesh is still written, with an empty name, so its flag, text and effect
        // are kept.
        out.set_mesh_name(part->mesh ? ToStdString(part->mesh->GetName()) : std::string());
        out.set_flag(part->flag);
        out.set_text(ToStdString(part->attachName));
        if (part->effect) part->effect->WriteMessage(*out.mutable_effect());
    }
}

}  // namespace OC50

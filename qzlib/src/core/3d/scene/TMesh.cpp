/*
 * Answers type queries for meshes; IsKindOf also asks the target asset, skipping one that is the
 * mesh itself, which would recurse without end.
 */
#include "core/3d/scene/TMesh.h"

namespace OC50 {

TClassId TMesh::ClassId() { return reinterpret_cast<TClassId>(&TMesh::ClassId); }

const char* TMesh::GetClassName() const { return "TMesh"; }

bool TMesh::IsKindOf(TClassId id) const {
    if (id == ClassId() || id == TAsset::ClassId()) return true;
    const std::shared_ptr<TAsset> target = GetTarget();
    return target && target.get() != this && target->IsKindOf(id);
}

bool TMesh::IsA(TClassId id) const { return id == ClassId() || id == TAsset::ClassId(); }

}  // namespace OC50

/*
 * Answers run-time type questions for models, using the address of a static function as the class
 * id, and lets a model also pass for the asset it stands for.
 */
#include "core/3d/scene/TModel.h"

namespace OC50 {

TClassId TModel::ClassId() { return reinterpret_cast<TClassId>(&TModel::ClassId); }

const char* TModel::GetClassName() const { return "TModel"; }

bool TModel::IsKindOf(TClassId id) const {
    if (id == ClassId() || id == TAsset::ClassId()) return true;
    const std::shared_ptr<TAsset> target = GetTarget();
    // A model that is its own target would otherwise call itself without end.
    return target && target.get() != this && target->IsKindOf(id);
}

bool TModel::IsA(TClassId id) const { return id == ClassId() || id == TAsset::ClassId(); }

TMat4 TModel::GetMatrix(int32_t first, int32_t second) {
    (void)first;
    (void)second;
    return TMat4();
}

}  // namespace OC50

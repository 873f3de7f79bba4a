#include "core/3d/scene/T3dAnimation.h"

namespace OC50 {

TClassId T3dAnimation::ClassId() { return reinterpret_cast<TClassId>(&T3dAnimation::ClassId); }

const char* T3dAnimation::GetClassName() const { return "T3dAnimation"; }

// TAnimation's test already asks the target.
bool T3dAnimation::IsKindOf(TClassId id) const { return id == ClassId() || TAnimation::IsKindOf(id); }

bool T3dAnimation::IsA(TClassId id) const { return id == ClassId() || TAnimation::IsA(id); }

namespace {

// The class test alone could be answered by a stand-in; the cast has the last word.
std::shared_ptr<T3dAnimation> As3dAnimation(const std::shared_ptr<TAnimation>& animation) {
    if (!animation || !animation->IsA(T3dAnimation::ClassId())) return {};
    return std::dynamic_pointer_cast<T3dAnimation>(animation);
}

}  // namespace

std::shared_ptr<T3dAnimation> T3dAnimation::Cast(const std::shared_ptr<TAnimation>& animation) {
    if (!animation) return {};
    if (std::shared_ptr<T3dAnimation> own = As3dAnimation(animation)) return own;
    return As3dAnimation(animation->GetTarget());
}

}  // namespace OC50

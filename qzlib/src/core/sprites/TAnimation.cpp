/*
 * Answers class questions by comparing addresses of static functions, and asks the animation this
 * one stands for when its own classes do not match.
 */
#include "core/sprites/TAnimation.h"

namespace OC50 {

TClassId TAnimation::ClassId() { return reinterpret_cast<TClassId>(&TAnimation::ClassId); }
const char* TAnimation::GetClassName() const { return "TAnimation"; }

bool TAnimation::IsKindOf(TClassId id) const {
    if (id == ClassId() || id == TAsset::ClassId()) return true;
    const std::shared_ptr<TAnimation> target = GetTarget();
    // The self check keeps an animation that is its own target from recursing endlessly.
    return target && target.get() != this && target->IsKindOf(id);
}

bool TAnimation::IsA(TClassId id) const { return id == ClassId() || id == TAsset::ClassId(); }

}  // namespace OC50

#pragma once
// The base of the animations that pose a skeleton: for a bone and a time it gives the bone's
// local rotation, translation and scale.
#include "core/sprites/TAnimation.h"

#include <memory>

namespace OC50 {

class TVec3;
class TVec4;

class T3dAnimation : public TAnimation {
public:
    using TAnimation::TAnimation;

    static TClassId ClassId();
    const char* GetClassName() const override;
    // Also true for every class of the animation this one stands for.
    bool IsKindOf(TClassId id) const override;
    bool IsA(TClassId id) const override;

    // True with the three outputs written when the animation drives the bone of that node id at
    // that time (in seconds); false with the outputs untouched otherwise.
    virtual bool Sample(const TString& boneName, float time, TVec4& rotation, TVec3& translation,
                        TVec3& scale) const = 0;

    // The 3D side of an animation: itself, else the animation it stands for (one step only, so
    // a chain of stand-ins cannot loop); empty when neither is a 3D animation.
    static std::shared_ptr<T3dAnimation> Cast(const std::shared_ptr<TAnimation>& animation);
};

}  // namespace OC50

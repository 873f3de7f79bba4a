#pragma once
// The 2D drawing effect: every 2D drawer uses it through the renderer's default 2D effect, which
// Begin2d resets to the 2D drawing defaults.
#include "core/render/TBasicEffect.h"

namespace OC50 {

class T2dEffect : public TBasicEffect {
public:
    T2dEffect();
    ~T2dEffect() override;

    static std::shared_ptr<T2dEffect> Create();

    static TClassId ClassId();
    const char* GetClassName() const override;
    bool IsKindOf(TClassId id) const override;
    bool IsA(TClassId id) const override;

    std::shared_ptr<TEffect> Clone() const override;
    // Marks the message's 2D part present, so that it reads back as a 2D effect.
    void WriteMessage(OcProtoBuf::Effect& message) const override;

protected:
    T2dEffect(const T2dEffect& other) = default;
};

}  // namespace OC50

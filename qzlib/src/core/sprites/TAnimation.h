#pragma once
// An asset that describes how something changes over time; playing it is another object's job.
// The 3D animations derive from it too.
#include "core/foundation/TAsset.h"
#include "core/foundation/TString.h"

#include <memory>

namespace OC50 {

class TAnimation : public TAsset {
public:
    explicit TAnimation(const TString& name) : mName(name) {}

    static TClassId ClassId();
    const char* GetClassName() const override;
    // Also true for every class of the animation this one stands for.
    bool IsKindOf(TClassId id) const override;
    // This animation's own classes only.
    bool IsA(TClassId id) const override;

    // The animation this one stands for; empty here.
    virtual std::shared_ptr<TAnimation> GetTarget() const { return {}; }
    // One pass, in seconds.
    virtual float GetDuration() const = 0;
    // The model file's message; nothing here.
    virtual void WriteMessage(void* message) const { (void)message; }

    std::shared_ptr<TAnimation> ResolveTarget() const { return GetTarget(); }
    const TString& GetName() const { return mName; }

private:
    TString mName;
};

}  // namespace OC50

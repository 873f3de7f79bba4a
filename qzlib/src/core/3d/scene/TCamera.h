#pragma once
// A named asset holding one 4x4 matrix. The engine gives the matrix no meaning of its own; whoever
// takes a camera from its container decides how to use it (as a view transform, for example).
#include "core/foundation/TAsset.h"
#include "core/foundation/TMat4.h"
#include "core/foundation/TString.h"

namespace OcProtoBuf {
class Camera;
}

namespace OC50 {

class TCamera : public TAsset {
public:
    // Complete when made: loaded.
    explicit TCamera(const TString& name);
    ~TCamera() override;

    static TClassId ClassId();
    const char* GetClassName() const override;
    bool IsKindOf(TClassId id) const override;
    bool IsA(TClassId id) const override { return IsKindOf(id); }
    bool DoLoad() override = 0;

    virtual const TMat4& GetMatrix() const = 0;
    virtual void SetMatrix(const TMat4& matrix) = 0;
    virtual void WriteMessage(OcProtoBuf::Camera& message) const = 0;

    const TString& GetName() const { return mName; }

private:
    TString mName;
};

}  // namespace OC50

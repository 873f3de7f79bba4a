#pragma once
// The camera of the model files: its matrix is the identity until set.
#include "core/3d/scene/TCamera.h"

#include <memory>

namespace OC50 {

class TCameraImpl : public TCamera {
public:
    explicit TCameraImpl(const TString& name) : TCamera(name) {}

    static std::shared_ptr<TCameraImpl> Create(const TString& name);
    // The container name is not used, and the camera is not registered: it is reached through
    // its container only. An absent matrix gives sixteen zeros.
    static std::shared_ptr<TCamera> CreateFromMessage(const TString& containerName, const OcProtoBuf::Camera& message);

    static TClassId ClassId();
    const char* GetClassName() const override;
    bool IsKindOf(TClassId id) const override;
    bool IsA(TClassId id) const override { return IsKindOf(id); }
    bool DoLoad() override { return GetLoadState() == kLoaded; }

    const TMat4& GetMatrix() const override { return mMatrix; }
    void SetMatrix(const TMat4& matrix) override { mMatrix = matrix; }
    void WriteMessage(OcProtoBuf::Camera& message) const override;

private:
    TMat4 mMatrix;
};

}  // namespace OC50

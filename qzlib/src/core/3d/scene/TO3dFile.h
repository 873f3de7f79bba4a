#pragma once
// A scene container read from the engine's own model file (one O3dFile message).
#include "core/3d/scene/TContainerFileImpl.h"

namespace OC50 {

class TO3dFile : public TContainerFileImpl {
public:
    explicit TO3dFile(const TString& fileName) : TContainerFileImpl(fileName) {}

    static TClassId ClassId();
    const char* GetClassName() const override;
    bool IsKindOf(TClassId id) const override;

protected:
    bool LoadContents() override;
};

}  // namespace OC50

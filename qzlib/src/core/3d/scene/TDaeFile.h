#pragma once
// A scene container read from a Collada document.
#include "core/3d/scene/TContainerFileImpl.h"

namespace OC50 {

class TDaeFile : public TContainerFileImpl {
public:
    explicit TDaeFile(const TString& fileName) : TContainerFileImpl(fileName) {}

    static TClassId ClassId();
    const char* GetClassName() const override;
    bool IsKindOf(TClassId id) const override;

protected:
    bool LoadContents() override;
};

}  // namespace OC50

#pragma once
// A scene container read from a Collada document.
#include "core/3d/scene/TContainerFileImpl.h"

namespace OC50 {

class TDaeFile : public TContainerFileImpl {
public:
    explicit TDaeFile(const TString& fileName) : mFileName(fileName) {}
    ~TDaeFile() override;

    static TClassId ClassId();
    const char* GetClassName() const override;
    bool IsKindOf(TClassId id) const override;

    const TString& GetFileName() const override { return mFileName; }

protected:
    bool LoadContents() override;

private:
    TString mFileName;
};

}  // namespace OC50

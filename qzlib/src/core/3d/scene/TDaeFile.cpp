#include "core/3d/scene/TDaeFile.h"

namespace OC50 {

TClassId TDaeFile::ClassId() {
    return reinterpret_cast<TClassId>(&TDaeFile::ClassId);
}

const char* TDaeFile::GetClassName() const {
    return "TDaeFile";
}

bool TDaeFile::IsKindOf(TClassId id) const {
    return id == ClassId() || TContainerFileImpl::IsKindOf(id);
}

bool TDaeFile::LoadContents() {
    // No Collada reader on this platform yet: the container fails and stays empty.
    SetLoadState(kFailed);
    return false;
}

}  // namespace OC50

#include "core/3d/scene/TDaeFile.h"

#include "core/3d/scene/TDaeReader.h"
#include "core/foundation/TFile.h"
#include "core/foundation/TXmlDocument.h"
#include "core/foundation/log.h"

#include <cstddef>
#include <cstring>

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
    TFile file;
    if (!file.Open(GetFileName(), 0)) return false;
    const long size = file.GetSize();

    // Plain text only: the compressed form of the engine's other documents has no root here,
    // and neither has a text that does not parse.
    TXmlDocument document;
    document.SetValue(GetFileName().CStr());
    const TiXmlElement* root = nullptr;
    char magic[4] = {};
    if (file.Read(magic, 4) != 4 || std::memcmp(magic, "ZXML", 4) != 0) {
        file.Seek(0, FileSeekStart);
        if (document.LoadFile(&file, TIXML_ENCODING_UTF8)) root = document.RootElement();
    }
    file.Close();
    if (root == nullptr) {
        WriteLog(TString::FormatPrintf("ERROR: Collada File %s has no root element.", GetFileName().CStr()));
        return false;
    }
    if (std::strcmp(root->Value(), "COLLADA") != 0) {
        WriteLog(TString::FormatPrintf("ERROR: Collada File %s missing 'COLLADA' element.", GetFileName().CStr()));
        return false;
    }

    TDaeReader reader(GetBaseName(), *root, TString(), size > 0 ? static_cast<std::size_t>(size) : 0);
    mCameras.AppendList(reader.GetCameras());
    mModels.AppendList(reader.GetModels());
    mMeshes.AppendList(reader.GetMeshes());
    mAnimations.AppendList(reader.GetAnimations());
    RegisterContents();
    // What was made stays listed and registered whatever the answer.
    const bool success = reader.IsSuccess();
    SetLoadState(success ? kLoaded : kFailed);
    return success;
}

}  // namespace OC50

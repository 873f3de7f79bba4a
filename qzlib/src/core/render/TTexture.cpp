#include "core/render/TTexture.h"

namespace OC50 {

TClassId TTexture::ClassId() { return reinterpret_cast<TClassId>(&TTexture::ClassId); }

const char* TTexture::GetClassName() const { return "TTexture"; }

bool TTexture::IsKindOf(TClassId id) const { return id == ClassId() || TAsset::IsKindOf(id); }

bool TTexture::IsA(TClassId id) const { return IsKindOf(id); }

}  // namespace OC50

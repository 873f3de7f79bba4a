/*
 * Gives the empty texture its class identity and its single shared instance.
 */
#include "core/render/TNullTexture.h"

namespace OC50 {

TClassId TNullTexture::ClassId() { return reinterpret_cast<TClassId>(&TNullTexture::ClassId); }
const char* TNullTexture::GetClassName() const { return "TNullTexture"; }
bool TNullTexture::IsKindOf(TClassId id) const { return id == ClassId() || TTexture::IsKindOf(id); }
bool TNullTexture::IsA(TClassId id) const { return IsKindOf(id); }

TTexturePtr TNullTexture::Get() {
    // Initialized once, even when several threads make the first call together.
    static const TTexturePtr instance = std::make_shared<TNullTexture>();
    return instance;
}

}  // namespace OC50

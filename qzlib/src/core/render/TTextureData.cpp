#include "core/render/TTextureData.h"

#include "core/foundation/log.h"

namespace OC50 {

bool TTextureData::LoadPvr(const TString& color, const TString& alpha) {
    WriteLog(TString::Format(
        TString("PVR textures can not be loaded on devices other than iPhone. Color = %s\tAlpha = %s"), color, alpha));
    return false;
}

bool TTextureData::LoadImage(const TString& imageName, const TString& imageMask) {
    (void)imageName;
    (void)imageMask;
    return false;
}

}  // namespace OC50

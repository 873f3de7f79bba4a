/*
 * Hands out animated textures through a getter installed at run time, and recognises them among
 * other textures by class identifier.
 */
#include "core/render/TAnimatedTextureBase.h"

#include <mutex>
#include <utility>

namespace OC50 {

namespace {

std::mutex gGetterLock;

TAnimatedTextureBase::Getter& GetterSlot() {
    // Built on first use, so a getter can be installed even while other files' globals are still
    // being initialised.
    static TAnimatedTextureBase::Getter getter;
    return getter;
}

}  // namespace

TClassId TAnimatedTextureBase::ClassId() { return reinterpret_cast<TClassId>(&TAnimatedTextureBase::ClassId); }
const char* TAnimatedTextureBase::GetClassName() const { return "TAnimatedTexture"; }
bool TAnimatedTextureBase::IsKindOf(TClassId id) const { return id == ClassId() || TTexture::IsKindOf(id); }
bool TAnimatedTextureBase::IsA(TClassId id) const { return IsKindOf(id); }

std::shared_ptr<TAnimatedTextureBase> TAnimatedTextureBase::Get(const TString& name, int flags) {
    Getter getter;
    {
        // Held just for the copy: the getter runs unlocked, so it may call Get or SetGetter itself
        // without deadlocking on this non-recursive mutex.
        std::lock_guard<std::mutex> lock(gGetterLock);
        getter = GetterSlot();
    }
    return getter ? getter(name, flags) : nullptr;
}

void TAnimatedTextureBase::SetGetter(Getter getter) {
    std::lock_guard<std::mutex> lock(gGetterLock);
    GetterSlot() = std::move(getter);
}

std::shared_ptr<TAnimatedTextureBase> TAnimatedTextureBase::Cast(TTexture* texture) {
    if (texture == nullptr || !texture->IsKindOf(ClassId())) return {};
    return std::static_pointer_cast<TAnimatedTextureBase>(texture->shared_from_this());
}

}  // namespace OC50

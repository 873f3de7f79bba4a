#include "core/engine/TDeviceCallbacks.h"

#include "core/foundation/TAssetManager.h"
#include "core/foundation/TLoader.h"
#include "core/foundation/TMutex.h"
#include "core/foundation/log.h"
#include "core/render/TRenderer.h"
#include "core/render/TDxTextureData.h"
#include "core/render/TRendererImpl.h"
#include "core/shell/TPlatformData.h"
#include "core/shell/TPlatformServices.h"
#include "core/engine/TEventQueue.h"

namespace OC50 {

namespace {

bool gDialogBoxMode = false;

void SetRendererState(int state) {
    if (TRendererImpl* impl = TRendererImpl::GetInstance())
        impl->SetDeviceState(state);
}

} // namespace

bool TDeviceCallbacks::IsDeviceAcceptable(const qzgpu::Device& device) {
    using namespace qzgpu;
    if (Failed(device.CheckTextureFormat(Format::A8R8G8B8, kUsageAutoMipmap))) {
        WriteLog(TString("Device failed: No support for texture wrapping and mipmapping."));
        return false;
    }
    if (Failed(device.CheckTextureFormat(Format::A8R8G8B8, kUsageRenderTarget))) {
        WriteLog(TString("Device failed: No support for render target textures."));
        return false;
    }
    if (Failed(device.CheckTextureFormat(Format::A8R8G8B8, kUsageDynamic))) {
        WriteLog(TString("Device failed: No support for dynamic textures."));
        return false;
    }
    return TDxTextureData::ChooseFormats(device);
}

void TDeviceCallbacks::OnDeviceCreated(qzgpu::Device*, TPlatformData*) { SetRendererState(TRendererImpl::kStateCreated); }

void TDeviceCallbacks::OnDeviceReset(qzgpu::Device*, TPlatformData* data) {
    // A load caught by the reset is repeated once the loader runs again.
    if (TLoader* loader = TLoader::GetInstance())
        loader->Suspend();
    SetRendererState(TRendererImpl::kStateReset);
    // No other thread may touch device resources while they are restored.
    TMutex* lock = TRenderer::GetRendererLock();
    const bool locked = lock && lock->Lock();

    if (data) {
        TEventQueue::SetActive(data, true);
        if (TAssetManager* assets = data->GetAssetManager())
            assets->RestoreAll();
    }
    SetRendererState(TRendererImpl::kStateRestored);
    if (TRendererImpl* impl = TRendererImpl::GetInstance())
        impl->SetOption(TString("initcache"), TString("1"));
    // A reset loses the device cursor.
    if (data && PlatformServices().setDeviceCursor)
        data->SetCursor(data->GetCursorImage(), data->GetCursorHotSpot().x, data->GetCursorHotSpot().y);

    if (locked)
        lock->Unlock();
}

void TDeviceCallbacks::OnDeviceLost(TPlatformData* data) {
    // Called as the restore begins, so sounds may play again.
    if (data)
        TEventQueue::SetDeviceLost(data, false);
    SetRendererState(TRendererImpl::kStateLost);
    if (data && data->GetAssetManager())
        data->GetAssetManager()->ReleaseAll();
}

void TDeviceCallbacks::OnDeviceDestroyed(TPlatformData* data) {
    SetRendererState(TRendererImpl::kStateDestroyed);
    if (data && data->GetAssetManager())
        data->GetAssetManager()->ReleaseAll();
}

void TDeviceCallbacks::SetDialogBoxMode(bool enable) { gDialogBoxMode = enable; }

bool TDeviceCallbacks::IsDialogBoxMode() { return gDialogBoxMode; }

} // namespace OC50

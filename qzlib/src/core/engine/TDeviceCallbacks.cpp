#include "core/engine/TDeviceCallbacks.h"

#include "core/foundation/TAssetManager.h"
#include "core/foundation/TLoader.h"
#include "core/foundation/TMutex.h"
#include "core/foundation/log.h"
#include "core/render/TRenderer.h"
#include "core/render/TDxTextureData.h"
#include "core/render/TQzMiniVecDraw.h"
#include "core/render/TRendererImpl.h"
#include "core/shell/TPlatformData.h"
#include "core/shell/TPlatformServices.h"
#include "core/shell/TSettings.h"
#include "core/engine/TEventQueue.h"

namespace OC50 {

namespace {

bool gDialogBoxMode = false;
// The pixel shader version last written to the log (none: 0).
uint32_t gLoggedPixelShaderVersion = 0;

void SetRendererState(int state) {
    if (TRendererImpl* impl = TRendererImpl::GetInstance())
        impl->SetDeviceState(state);
}

} // namespace

bool TDeviceCallbacks::IsDeviceAcceptable(const qzgpu::Device& device) {
    using namespace qzgpu;
    const Caps& caps = device.GetCaps();
    if (!GetSettingBool(TString("disablealphatest")) && !caps.alphaTestGreaterEqual) {
        WriteLog(TString("Device failed: No support for alpha test D3DCMP_GREATEREQUAL"));
        return false;
    }
    // Usable texture and render-target formats must exist (no message of its own).
    if (!TDxTextureData::ChooseFormats(device))
        return false;
    if (!caps.postShaderBlending) {
        WriteLog(TString("Device failed: No support for alpha blending."));
        return false;
    }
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
    if (caps.pixelShaderVersion != gLoggedPixelShaderVersion) {
        WriteLog(TString::FormatPrintf("Pixel Shader Version: %x", caps.pixelShaderVersion));
        gLoggedPixelShaderVersion = caps.pixelShaderVersion;
    }
    if (GetSettingBool(TString("needshaders"))) {
        if (caps.pixelShaderVersion < 0xFFFF0104u) {
            WriteLog(TString("Device failed: No support for pixel shader 1.4."));
            return false;
        }
        if (caps.vertexShaderVersion < 0xFFFE0101u) {
            WriteLog(TString("Device failed: No support for vertex shader 1.1."));
            return false;
        }
    }
    // 32-bit colour without alpha only; anything else is refused without a word.
    return caps.backBufferFormat == Format::X8R8G8B8;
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
    if (TRenderer* renderer = TRenderer::PeekInstance())
        renderer->SetOption(TString("initcache"), TString("1"));
    // Each device places line segments its own way: the glyph drawer measures it anew. The
    // first display set-up makes the drawer, which calibrates as it is made.
    if (TQzMiniVecDraw* drawer = TQzMiniVecDraw::PeekInstance())
        drawer->CalibrateText();
    else if (TRenderer::PeekInstance())
        TQzMiniVecDraw::GetInstance();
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

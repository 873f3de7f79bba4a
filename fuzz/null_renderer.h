#pragma once
// A renderer over the null device for the harnesses that draw, made once, as the platform makes
// it: a 256 by 256 game area.
#include "core/render/TRenderer.h"
#include "platform/gpu/gpu_device.h"

#include <memory>

inline OC50::TRenderer* NullRenderer() {
    static std::unique_ptr<qzgpu::Device> device;
    static OC50::TRenderer* renderer = [] {
        if (qzgpu::CreateDevice("null", nullptr, qzgpu::PresentParams{256, 256, false, 0}, device) != qzgpu::kOk)
            return static_cast<OC50::TRenderer*>(nullptr);
        OC50::TRenderer* made = OC50::TRenderer::GetInstance();
        OC50::TRendererImpl* impl = made->GetImpl();
        impl->SetDevice(device.get());
        impl->SetDeviceState(OC50::TRendererImpl::kStateCreated);
        impl->SetScreenSize(256, 256);
        impl->SetDeviceState(OC50::TRendererImpl::kStateReset);
        impl->SetDeviceState(OC50::TRendererImpl::kStateRestored);
        made->SetOption("initcache", "1");
        made->SetOption("width", "256");
        made->SetOption("height", "256");
        return made;
    }();
    return renderer;
}

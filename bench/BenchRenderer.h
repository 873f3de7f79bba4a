#pragma once
// Shared by the drawing benchmarks: a renderer on a device the benchmark owns (the platform's
// role), and CPU times of the calling thread and of the whole process (the GL driver rasterises on
// threads of its own, so the main thread's time is only a part of a frame's cost).
#include "core/render/TDrawCache.h"
#include "core/render/TRenderer.h"
#include "platform/gpu/gpu_device.h"

#include <functional>
#include <memory>
#include <time.h>

namespace qzbench {

inline double ThreadCpuSeconds() {
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
}

inline double ProcessCpuSeconds() {
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
}

// Makes the device and hands it to the renderer through the device callbacks, with a game area of
// the device's size; prepare (may be empty) sees the device first. False when the back end cannot
// run here.
inline bool StartRenderer(const char* backend, uint32_t width, uint32_t height, std::unique_ptr<qzgpu::Device>& device,
                          OC50::TRenderer*& renderer, const std::function<void(qzgpu::Device&)>& prepare = {}) {
    using OC50::TRendererImpl;
    if (qzgpu::Failed(qzgpu::CreateDevice(backend, nullptr, qzgpu::PresentParams{width, height, false, 0}, device)))
        return false;
    if (prepare) prepare(*device);
    renderer = OC50::TRenderer::GetInstance();
    TRendererImpl* impl = renderer->GetImpl();
    impl->SetDevice(device.get());
    impl->SetDeviceState(TRendererImpl::kStateCreated);
    impl->SetScreenSize(static_cast<int>(width), static_cast<int>(height));
    impl->SetDeviceState(TRendererImpl::kStateReset);
    impl->SetDeviceState(TRendererImpl::kStateRestored);
    renderer->GetData()->width = static_cast<int>(width);
    renderer->GetData()->height = static_cast<int>(height);
    renderer->GetData()->drawCache->InitBuffers();
    return true;
}

inline void StopRenderer(OC50::TRenderer*& renderer) {
    if (renderer == nullptr) return;
    renderer->GetImpl()->SetDevice(nullptr);
    OC50::TRenderer::Destroy();
    renderer = nullptr;
}

}  // namespace qzbench

// The window tree's share of a frame: drawing a dialog of about 200 windows, each a quad handed
// to the renderer, and routing input events through it. The null device records the calls and
// keeps the GPU out of the measurement.
#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

#include "core/render/TRenderer.h"
#include "core/render/TVertexSet.h"
#include "core/shell/TWindowEvent.h"
#include "core/windows/TModalWindow.h"
#include "core/windows/TScreen.h"
#include "core/windows/TWindowManager.h"
#include "platform/gpu/gpu_device.h"

namespace {

using namespace OC50;

// A window that fills its rectangle with one colour and takes the mouse.
class QuadWindow : public TWindow {
public:
    void Draw() override {
        const TRect r = GetGlobalRect();
        const float left = static_cast<float>(r.left), top = static_cast<float>(r.top);
        const float right = static_cast<float>(r.right), bottom = static_cast<float>(r.bottom);
        const TVec2 corners[4] = {TVec2(left, top), TVec2(right, top), TVec2(right, bottom), TVec2(left, bottom)};
        const TVec2 tex[2] = {TVec2(0, 0), TVec2(1, 1)};
        TColorVertex quad[4];
        BuildQuad(quad, corners, tex, 1.0f, TColor(0.5f, 0.5f, 0.5f, 1.0f));
        DrawVertices(*TRenderer::GetInstance(), kTriangleFan, TVertexSet(quad, 4));
    }
    bool OnMouseDown(const TPoint&) override { return true; }
    bool OnMouseUp(const TPoint&) override { return true; }
    bool OnMouseMove(const TPoint&) override { return ++moves > 0; }
    bool OnKeyDown(int8_t, int) override { return true; }

    long long moves = 0;
};

// A 1024 x 768 screen with a dialog of 20 panels of 9 controls each (200 windows), four of them
// tracking the mouse, and the renderer on the null device.
struct Scene {
    static constexpr int kPanels = 20;
    static constexpr int kControls = 9;

    Scene() {
        qzgpu::CreateDevice("null", nullptr, qzgpu::PresentParams{1024, 768, false, 0}, device);
        renderer = TRenderer::GetInstance();
        TRendererImpl* impl = renderer->GetImpl();
        impl->SetDevice(device.get());
        impl->SetDeviceState(TRendererImpl::kStateCreated);
        impl->SetScreenSize(1024, 768);
        impl->SetDeviceState(TRendererImpl::kStateReset);
        impl->SetDeviceState(TRendererImpl::kStateRestored);

        screen = new TScreen();
        manager.SetRootWindow(screen);
        dialog = new TModalWindow();
        manager.PushModal(dialog);
        for (int p = 0; p < kPanels; ++p) {
            auto* panel = new QuadWindow();
            dialog->AddChild(panel, false);
            panel->SetPosition((p % 5) * 200, (p / 5) * 190);
            panel->SetSize(190, 180);
            for (int c = 0; c < kControls; ++c) {
                auto* control = new QuadWindow();
                panel->AddChild(control, false);
                control->SetPosition((c % 3) * 60 + 5, (c / 3) * 58 + 5);
                control->SetSize(55, 50);
                controls.push_back(control);
            }
        }
        for (int i = 0; i < 4; ++i) controls[static_cast<size_t>(i) * 40]->TrackMouse(true);
        manager.SetFocus(controls.back());
    }

    ~Scene() {
        manager.Shutdown();
        renderer->GetImpl()->SetDevice(nullptr);
        TRenderer::Destroy();
    }

    std::unique_ptr<qzgpu::Device> device;
    TRenderer* renderer = nullptr;
    TWindowManager manager;
    TScreen* screen = nullptr;
    TModalWindow* dialog = nullptr;
    std::vector<QuadWindow*> controls;
};

void BM_DrawTree(benchmark::State& state) {
    Scene scene;
    for (auto _ : state) {
        scene.renderer->BeginDraw();
        scene.renderer->Begin2d();
        scene.screen->DrawTree(0);
        scene.dialog->DrawTree(0);
        scene.renderer->End2d();
        scene.renderer->EndDraw(1);
    }
    state.SetItemsProcessed(state.iterations() * (1 + Scene::kPanels * (1 + Scene::kControls)));
}
BENCHMARK(BM_DrawTree);

// Pointer moves over the grid, clicks and key presses, as the platform hands them over.
void BM_HandleEvent(benchmark::State& state) {
    Scene scene;
    std::vector<TWindowEvent> events;
    for (int y = 0; y < 768; y += 37) {
        for (int x = 0; x < 1024; x += 41) {
            TWindowEvent event;
            event.kind = (x / 41) % 8 == 0 ? TWindowEvent::LeftDown : (x / 41) % 8 == 1 ? TWindowEvent::LeftUp
                                                                                        : TWindowEvent::Move;
            event.point = TPoint(x, y);
            events.push_back(event);
        }
    }
    TWindowEvent key;
    key.kind = TWindowEvent::KeyDown;
    key.code = 'a';
    events.push_back(key);
    for (auto _ : state)
        for (const TWindowEvent& event : events) scene.manager.HandleEvent(event);
    state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(events.size()));
}
BENCHMARK(BM_HandleEvent);

} // namespace

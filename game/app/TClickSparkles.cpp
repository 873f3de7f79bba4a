#include "game/app/TClickSparkles.h"

#include "core/foundation/TVec3.h"
#include "core/particles/TLuaParticleSystem.h"
#include "core/particles/TParticleCollection.h"
#include "core/render/TRenderer.h"
#include "core/windows/TWindowManager.h"

namespace {

TClickSparkles* gLayer = nullptr;

}  // namespace

TClickSparkles::TClickSparkles() {
    // Drawn, never a target of input.
    ClearFlags(kEnabled);
    SetSize(1 << 14, 1 << 14);
}

TClickSparkles::~TClickSparkles() {
    if (gLayer == this) gLayer = nullptr;
}

void TClickSparkles::Install(OC50::TWindowManager& manager) {
    auto* layer = new TClickSparkles();
    if (!manager.AddTopWindow(layer)) return;
    gLayer = layer;
}

TClickSparkles* TClickSparkles::Get() {
    return gLayer;
}

void TClickSparkles::Spawn(const OC50::TPoint& point) {
    if (mEffects.size() >= kMaxEffects) return;
    Effect effect{std::make_unique<OC50::TLuaParticleSystem>(nullptr), point};
    if (!effect.system->LoadScript(kEffect)) return;
    mEffects.push_back(std::move(effect));
}

void TClickSparkles::Update(int milliseconds) {
    for (Effect& effect : mEffects) effect.system->Update(milliseconds);
    std::erase_if(mEffects, [](const Effect& effect) { return effect.system->IsDone(); });
}

int TClickSparkles::GetParticleCount() const {
    int count = 0;
    for (const Effect& effect : mEffects) count += effect.system->GetCollection()->GetCount();
    return count;
}

void TClickSparkles::Draw() {
    TWindow::Draw();
    OC50::TRenderer* renderer = OC50::TRenderer::PeekInstance();
    if (!renderer || mEffects.empty()) return;
    const bool entered = !renderer->IsIn2d() && renderer->Begin2d();
    for (const Effect& effect : mEffects)
        effect.system->Draw(OC50::TVec3(static_cast<float>(effect.point.x), static_cast<float>(effect.point.y), 0.0f));
    if (entered) renderer->End2d();
}

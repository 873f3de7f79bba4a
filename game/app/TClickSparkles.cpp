/*
 * Hangs one effect per click below a root sprite that this window draws. The tree holds the
 * effects and m_effects keeps only weak references, so an effect taken out of the tree and held
 * nowhere else expires by itself. Counting goes by the references, drawing by the tree.
 */
#include "game/app/TClickSparkles.h"

#include "core/render/TRenderer.h"
#include "core/windows/TWindowManager.h"
#include "game/effects/sprites/TFxSprite.h"

#include <algorithm>

namespace {

TClickSparkles* gLayer = nullptr;

}  // namespace

TClickSparkles::TClickSparkles() : m_root(OC50::TSprite::Create(0)) {
    // Drawn, never a target of input.
    ClearFlags(kEnabled);
    SetSize(1 << 14, 1 << 14);
}

TClickSparkles::~TClickSparkles() {
    // A layer that Install could not add, or one replaced since, must not clear the pointer to the
    // current layer.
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

void TClickSparkles::Prune() {
    std::erase_if(m_effects, [](const std::weak_ptr<TFxSprite>& effect) { return effect.expired(); });
}

void TClickSparkles::Spawn(const OC50::TPoint& point) {
    Prune();
    // Expired entries are gone by now, so finished effects do not count: with 16 alive the next
    // click adds nothing.
    if (m_effects.size() >= kMaxEffects) return;
    const std::shared_ptr<TFxSprite> effect = TFxSprite::Create(0, kEffect);
    // Without its script it would show nothing and never end.
    if (effect->GetLoadedEffect().IsEmpty()) return;
    effect->GetDrawSpec().matrix[2].x = static_cast<float>(point.x);
    effect->GetDrawSpec().matrix[2].y = static_cast<float>(point.y);
    m_root->AddChild(effect);
    m_effects.push_back(effect);
}

size_t TClickSparkles::GetEffectCount() {
    Prune();
    return m_effects.size();
}

int TClickSparkles::GetParticleCount() {
    int count = 0;
    for (const std::weak_ptr<TFxSprite>& entry : m_effects)
        if (const std::shared_ptr<TFxSprite> effect = entry.lock()) count += effect->CountParticles();
    return count;
}

void TClickSparkles::Draw() {
    TWindow::Draw();
    OC50::TRenderer* renderer = OC50::TRenderer::PeekInstance();
    if (!renderer) return;
    // 2D mode is ended below only if it was begun here, so a caller's own 2D pass stays open.
    const bool entered = !renderer->IsIn2d() && renderer->Begin2d();
    if (renderer->IsIn2d()) m_root->Draw(OC50::TDrawSpec(), -1);
    if (entered) renderer->End2d();
}

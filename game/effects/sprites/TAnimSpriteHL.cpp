/*
 * Keeps an animated sprite and its highlight overlay in step: a texture or frame set on the sprite
 * is passed on to the overlay when there is one. Alpha and highlight calls go to the overlay
 * alone.
 */
#include "game/effects/sprites/TAnimSpriteHL.h"

#include "core/render/TTexture.h"

std::shared_ptr<TAnimSpriteHL> TAnimSpriteHL::Create(int32_t layer) { return std::make_shared<TAnimSpriteHL>(layer); }

// The function's own address serves as the id, which sets the class apart without a table of ids.
OC50::TClassId TAnimSpriteHL::ClassId() { return reinterpret_cast<OC50::TClassId>(&TAnimSpriteHL::ClassId); }

TAnimSpriteHL::TAnimSpriteHL(int32_t layer) : TAnimatedSprite(layer) {}

// Release is given the sprite, so it runs in the destructor body, before the members and the base
// are destroyed.
TAnimSpriteHL::~TAnimSpriteHL() { m_overlay.Release(*this); }

const char* TAnimSpriteHL::GetClassName() const { return "TAnimSpriteHL"; }

bool TAnimSpriteHL::IsKindOf(OC50::TClassId id) const { return id == ClassId() || TAnimatedSprite::IsKindOf(id); }

void TAnimSpriteHL::SetTexture(std::shared_ptr<OC50::TTexture> texture) {
    // Copied here, because the overlay below takes the pointer by move.
    TAnimatedSprite::SetTexture(texture);
    if (const std::shared_ptr<OC50::TAnimatedSprite>& overlay = m_overlay.GetSprite())
        overlay->SetTexture(std::move(texture));
}

void TAnimSpriteHL::SetFrame(int32_t frame) {
    TAnimatedSprite::SetFrame(frame);
    if (const std::shared_ptr<OC50::TAnimatedSprite>& overlay = m_overlay.GetSprite())
        overlay->SetFrame(GetFrame());
}

void TAnimSpriteHL::SetAlpha(float alpha) { m_overlay.SetAlpha(alpha); }

void TAnimSpriteHL::SetHighlight(bool on, float factor, const OC50::TColor& color) {
    m_overlay.SetHighlight(on, factor, color);
}

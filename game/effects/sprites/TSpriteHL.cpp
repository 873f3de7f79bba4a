/*
 * Keeps a sprite and its highlight overlay in step: the texture goes to both, while the highlight
 * and its alpha go to the overlay alone.
 */
#include "game/effects/sprites/TSpriteHL.h"

#include "core/render/TTexture.h"

std::shared_ptr<TSpriteHL> TSpriteHL::Create(int32_t layer, std::shared_ptr<OC50::TTexture> texture) {
    auto sprite = std::make_shared<TSpriteHL>(layer);
    if (texture)
        sprite->SetTexture(std::move(texture));
    return sprite;
}

// The function's own address serves as the id, so it is unique to the class without a registry.
OC50::TClassId TSpriteHL::ClassId() { return reinterpret_cast<OC50::TClassId>(&TSpriteHL::ClassId); }

TSpriteHL::TSpriteHL(int32_t layer) : TSprite(layer) {}

TSpriteHL::~TSpriteHL() { m_overlay.Release(*this); }

const char* TSpriteHL::GetClassName() const { return "TSpriteHL"; }

bool TSpriteHL::IsKindOf(OC50::TClassId id) const { return id == ClassId() || TSprite::IsKindOf(id); }

void TSpriteHL::SetTexture(std::shared_ptr<OC50::TTexture> texture) {
    // The base gets a copy of the pointer first, since the overlay's call moves it away.
    TSprite::SetTexture(texture);
    if (const OC50::TSpritePtr& overlay = m_overlay.GetSprite())
        overlay->SetTexture(std::move(texture));
}

void TSpriteHL::SetAlpha(float alpha) { m_overlay.SetAlpha(alpha); }

void TSpriteHL::SetHighlight(bool on, float factor, const OC50::TColor& color) {
    m_overlay.SetHighlight(on, factor, color);
}

void TSpriteHL::SetScale(const OC50::TVec2& scale) {
    OC50::TMat3& matrix = GetDrawSpec().matrix;
    // Only the diagonal is written; the matrix's other entries stay as they were.
    matrix[0].x = scale.x;
    matrix[1].y = scale.y;
}

#pragma once
// The part both highlight sprites share: a second sprite of the owner's kind and texture, a child
// of the owner drawn after its image and added to it in the highlight colour, hidden until the
// owner switches it on. Its alpha is always the highlight alpha times the highlight factor.

#include "core/foundation/TColor.h"
#include "core/sprites/TSprite.h"

#include <cstdint>
#include <memory>

template <class TOverlaySprite>
class THighlightOverlay {
public:
    // Layer 1 among the owner's children: after the owner's own image.
    static constexpr int32_t kOverlayLayer = 1;
    static constexpr int kAdditiveBlend = 2;

    // Made inside the owner's constructor.
    explicit THighlightOverlay(OC50::TSprite& owner) : m_sprite(TOverlaySprite::Create(kOverlayLayer)) {
        m_sprite->GetDrawSpec().blendMode = kAdditiveBlend;
        m_sprite->SetVisible(false);
        owner.AddChild(m_sprite);
    }
    THighlightOverlay(const THighlightOverlay&) = delete;
    THighlightOverlay& operator=(const THighlightOverlay&) = delete;

    // Taken off the owner before the owner's base class goes.
    void Release(OC50::TSprite& owner) {
        if (m_sprite)
            owner.RemoveChild(m_sprite);
        m_sprite.reset();
    }

    void SetAlpha(float alpha) {
        m_alpha = alpha;
        ApplyAlpha();
    }

    void SetHighlight(bool on, float factor, const OC50::TColor& color) {
        m_factor = factor;
        ApplyAlpha();
        if (!m_sprite)
            return;
        m_sprite->GetDrawSpec().color = color;
        m_sprite->SetVisible(on);
    }

    // Null once released.
    const std::shared_ptr<TOverlaySprite>& GetSprite() const { return m_sprite; }
    float GetAlpha() const { return m_alpha; }

private:
    void ApplyAlpha() {
        if (m_sprite)
            m_sprite->GetDrawSpec().alpha = m_alpha * m_factor;
    }

    std::shared_ptr<TOverlaySprite> m_sprite;
    float m_alpha = 1.0f;
    float m_factor = 1.0f;
};

/*
 * Draws a window onto a repeating texture and moves the texture beneath it at a speed in pixels
 * per second. Draw first has AdvanceScroll turn the clock's milliseconds into an offset, measured
 * in fractions of the texture, and then hands over to the base class. DrawSelf makes one quad from
 * that offset and the source rectangle. The offset changes only in a draw, so the scroll needs no
 * update call of its own.
 */
#include "game/effects/sprites/TCustomSprite.h"

#include "core/foundation/TClock.h"
#include "core/render/TBasicEffect.h"
#include "core/render/TRenderer.h"
#include "core/render/TTexture.h"
#include "core/render/TVertexSet.h"

#include <cmath>
#include <utility>

namespace {

constexpr int32_t kWrapAddress = 1;

float FiniteOrZero(float value) { return std::isfinite(value) ? value : 0.0f; }

// Into -1..1 as repeated steps of one would bring it (a whole number past 1 stays 1), by
// remainder, so no offset is too large to wrap.
float WrapOffset(double value) {
    if (!std::isfinite(value))
        return 0.0f;
    if (value >= -1.0 && value <= 1.0)
        return static_cast<float>(value);
    // The remainder keeps the value's sign: 2.25 becomes 0.25 and -1.5 becomes -0.5.
    double rest = std::fmod(value, 1.0);
    // A whole number leaves no rest, so 3.0 becomes 1 and -2.0 becomes -1; on a wrapping texture a
    // shift by whole textures shows the same picture.
    if (rest == 0.0)
        rest = value > 0 ? 1.0 : -1.0;
    return static_cast<float>(rest);
}

} // namespace

TCustomSpritePtr TCustomSprite::Create(int32_t layer, std::shared_ptr<OC50::TTexture> texture) {
    TCustomSpritePtr sprite = std::make_shared<TCustomSprite>(layer);
    if (texture)
        sprite->SetTexture(std::move(texture));
    return sprite;
}

OC50::TClassId TCustomSprite::ClassId() { return reinterpret_cast<OC50::TClassId>(&TCustomSprite::ClassId); }

TCustomSprite::TCustomSprite(int32_t layer) : TSprite(layer) {}

TCustomSprite::~TCustomSprite() { m_clock.reset(); }

const char* TCustomSprite::GetClassName() const { return "TCustomSprite"; }

bool TCustomSprite::IsKindOf(OC50::TClassId id) const { return id == ClassId() || TSprite::IsKindOf(id); }

bool TCustomSprite::IsA(OC50::TClassId id) const { return IsKindOf(id); }

void TCustomSprite::SetClock(std::shared_ptr<OC50::TClock> clock) { m_clock = std::move(clock); }

void TCustomSprite::SetCustomVector(const OC50::TVec2& speed) {
    // WrapOffset turns an offset that is not finite into 0, so a NaN speed let through here would
    // throw the scroll back to 0 at every draw.
    m_speed = OC50::TVec2(FiniteOrZero(speed.x), FiniteOrZero(speed.y));
}

void TCustomSprite::AdvanceScroll() {
    const uint32_t now = m_clock ? m_clock->GetTime() : OC50::TClock::PlatformNow();
    // Unsigned subtraction stays right when the millisecond count wraps round: from 4294967290 to
    // 10 is 16 ms. As m_lastTime starts at 0, the first draw takes the clock's whole reading as
    // elapsed, which only sets where the scroll begins.
    const int32_t elapsed = static_cast<int32_t>(now - static_cast<uint32_t>(m_lastTime));
    // Stored before the texture is checked, so time spent without a texture is dropped and not
    // made up in one jump later.
    m_lastTime = static_cast<int32_t>(now);
    const std::shared_ptr<OC50::TTexture> texture = GetTexture();
    const uint32_t width = texture ? texture->GetWidth() : 0;
    const uint32_t height = texture ? texture->GetHeight() : 0;
    // Nothing to scroll over: no step, and no division by 0.
    if (width == 0 || height == 0)
        return;
    // Milliseconds times pixels per second over 1000 gives pixels, and over the width a fraction
    // of the texture: 500 ms at 64 px/s on a width of 256 adds 0.125.
    m_offset.x = WrapOffset(m_offset.x + double(elapsed) * m_speed.x / (double(width) * 1000.0));
    m_offset.y = WrapOffset(m_offset.y + double(elapsed) * m_speed.y / (double(height) * 1000.0));
}

void TCustomSprite::Draw(const OC50::TDrawSpec& parent, int32_t depth) {
    // A hidden sprite does not touch m_lastTime, so its first visible draw scrolls over all the
    // hidden time at once, as if it had never been hidden.
    if (!IsVisible())
        return;
    AdvanceScroll();
    TSprite::Draw(parent, depth);
}

void TCustomSprite::DrawSelf(const OC50::TDrawSpec& drawState) {
    const std::shared_ptr<OC50::TTexture> texture = GetTexture();
    OC50::TRenderer* renderer = OC50::TRenderer::PeekInstance();
    if (!texture || !renderer || !renderer->IsIn2d())
        return;
    const uint32_t width = texture->GetWidth();
    const uint32_t height = texture->GetHeight();
    const OC50::TRect& window = drawState.sourceRect;
    // Widened to 64 bits before subtracting, so edges far apart cannot overflow; the height is
    // taken the same way.
    const float w = static_cast<float>(int64_t{window.right} - window.left);
    const float h = static_cast<float>(int64_t{window.bottom} - window.top);
    if (width == 0 || height == 0 || w == 0.0f || h == 0.0f)
        return;
    // The texture and addressing are set through TBasicEffect, so under any other 2D effect
    // nothing is drawn.
    const auto effect = std::dynamic_pointer_cast<OC50::TBasicEffect>(renderer->Get2dEffect());
    if (!effect)
        return;
    const float left = static_cast<float>(window.left);
    const float top = static_cast<float>(window.top);
    OC50::TVec2 corners[4] = {OC50::TVec2(left, top), OC50::TVec2(left + w, top), OC50::TVec2(left + w, top + h),
                              OC50::TVec2(left, top + h)};
    // The window's size over the texture's gives the span: 128 px on a width of 256 at offset 0.75
    // runs from 0.75 to 1.25, and the part past 1 needs wrap addressing.
    const OC50::TVec2 texRect[2] = {m_offset, OC50::TVec2(m_offset.x + w / static_cast<float>(width),
                                                          m_offset.y + h / static_cast<float>(height))};
    OC50::TColorVertex quad[4];
    OC50::BuildQuad(OC50::TVec2(-w / 2, -h / 2), quad, corners, texRect, drawState.matrix, drawState.alpha,
                    drawState.color);
    // Begin2d sets the addressing once per block; the other drawers of the block keep theirs.
    const int32_t addressU = effect->GetAddressU();
    const int32_t addressV = effect->GetAddressV();
    effect->SetTexture(texture);
    effect->SetAddressU(kWrapAddress);
    effect->SetAddressV(kWrapAddress);
    renderer->DrawVertices(OC50::kTriangleFan, OC50::TVertexSet(quad, 4));
    effect->SetAddressU(addressU);
    effect->SetAddressV(addressV);
}

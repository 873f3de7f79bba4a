/*
 * Draws a glass of juice as a stack of sprites under one root: back, juice, juice surface, front,
 * fruit icon and a sparkle effect. The constructor builds the stack, places it from the glass
 * document and starts it empty. After that the owner moves, layers or hides the whole glass
 * through the root, while SetProgress alone changes the juice. The root is registered with the
 * shared sprite holder, so it has to be taken out again when the glass is destroyed.
 */
#include "game/minigame/TMiniGameGlass.h"

#include "core/render/TTexture.h"
#include "game/core/data/TResourceManager.h"
#include "game/core/data/data_ranges.h"
#include "game/core/data/game_utils.h"
#include "game/effects/sprites/TSpriteHolder.h"
#include "game/effects/fx/fx_utils.h"

#include "game/core/data/data_element.h"

#include <algorithm>
#include <cmath>

using OC50::TString;

namespace {

constexpr const char* kMgGlassPath = "config/minigame/glass.xml";

// Without a resource manager the part is still made, only with no texture, so the other methods
// can use each part without a null test.
OC50::TSpritePtr MakeGlassPart(const OC50::TSpritePtr& root, int32_t layer, const TString& image) {
    TResourceManager* resources = TResourceManager::GetInstance();
    OC50::TSpritePtr part = OC50::TSprite::Create(layer, resources ? resources->GetTexture(image) : nullptr);
    root->AddChild(part);
    return part;
}

OC50::TVec2 GlassPoint(TDataElement element, const char* name) {
    return RangedPlace(element, name);
}

} // namespace

TMiniGameGlass::TMiniGameGlass(int32_t kind) : m_type(kind) {
    m_root = OC50::TSprite::Create(0, nullptr);
    TSpriteHolder::Instance()->AddSprite(m_root, 0);
    // Kinds count from 0 and image names from 1: kind 0 uses "juice_progress01" and "fruit01".
    const int number = kind + 1;
    m_rear = MakeGlassPart(m_root, 0, "minigame/objects/glass_back");
    m_progress = MakeGlassPart(m_root, 1, TString::Format("minigame/objects/juice_progress%02d", number));
    // The juice is drawn from a part of its image, so its draw spec must honour the source
    // rectangle that SetProgress sets.
    m_progress->GetDrawSpec().flags |= OC50::TDrawSpec::kDrawSourceRect | OC50::TDrawSpec::kDrawPivotOffset;
    if (const auto texture = m_progress->GetTexture()) {
        m_progressWidth = texture->GetWidth();
        m_progressHeight = texture->GetHeight();
    }
    m_surface = MakeGlassPart(m_root, 2, TString::Format("minigame/objects/juice_surface%02d", number));
    m_front = MakeGlassPart(m_root, 3, "minigame/objects/glass_front");
    m_icon = MakeGlassPart(m_root, 4, TString::Format("minigame/objects/fruit%02d", number));
    m_sparkle = TFxSprite::Create(5, "fx/star_glass.lua");
    m_root->AddChild(m_sparkle);
    // The offsets and the minimum height must be loaded before the first SetProgress, which works
    // from them.
    LoadFromXml(TResourceManager::FindConfigRoot(kMgGlassPath));
    SetProgress(0.0f);
}

TMiniGameGlass::~TMiniGameGlass() {
    // The holder is only peeked at, so a glass that outlives it does not bring it back into being.
    if (TSpriteHolder* holder = TSpriteHolder::PeekInstance())
        holder->RemoveSprite(m_root, 0);
    m_sparkle.reset();
    m_icon.reset();
    m_surface.reset();
    m_progress.reset();
    m_front.reset();
    m_rear.reset();
    m_root.reset();
}

void TMiniGameGlass::LoadFromXml(TDataElement element) {
    SetSpritePosition(m_rear, GlassPoint(element, "sprite_back_offset"));
    SetSpritePosition(m_front, GlassPoint(element, "sprite_front_offset"));
    m_progressOffset = GlassPoint(element, "sprite_progress_offset");
    SetSpritePosition(m_progress, m_progressOffset);
    // A negative height becomes 0 before the cast; -1 would otherwise turn into 4294967295.
    m_progressMinHeight = uint32_t(std::max(0, AttributeInt(element, "sprite_progress_min_height")));
    m_surfaceBase = GlassPoint(element, "sprite_surface_offset");
    SetSpritePosition(m_surface, m_surfaceBase);
    SetSpritePosition(m_icon, GlassPoint(element, "sprite_icon_offset"));
    SetSpriteScale(m_icon, RangedFloat(element, "sprite_icon_scale", kShownScale, 1.0f));
}

void TMiniGameGlass::SetLayer(int32_t layer) {
    TObject::SetLayer(layer);
    TSpriteHolder* holder = TSpriteHolder::Instance();
    // The root leaves the holder before its layer changes and is added again afterwards, so the
    // holder takes it in under the new layer.
    holder->RemoveSprite(m_root, 0);
    m_root->SetLayer(layer);
    holder->AddSprite(m_root, 0);
}

void TMiniGameGlass::SetPosition(OC50::TVec2 position) {
    TObject::SetPosition(position);
    // The parts are children of the root, so their offsets stay relative and the glass moves as
    // one.
    SetSpritePosition(m_root, position);
}

void TMiniGameGlass::SetProgress(float fill) {
    // Not a number counts as empty.
    if (!(fill > 0.0f)) {
        // An empty glass hides the juice altogether, since the minimum height would otherwise
        // still show some.
        m_progress->SetVisible(false);
        m_surface->SetVisible(false);
        return;
    }
    fill = std::min(fill, 1.0f);
    // A minimum taller than the image is cut to the image's height, which also keeps the unsigned
    // subtraction below from wrapping.
    const uint32_t minHeight = std::min(m_progressMinHeight, m_progressHeight);
    // The fill covers the range between the minimum and the full height. With an image 100 high, a
    // minimum of 20 and a fill of 0.5, h is 20 + 40 = 60; the smallest fill gives 20 and a fill of
    // 1 gives 100.
    const uint32_t h = std::min(
        m_progressHeight, minHeight + uint32_t(std::trunc(float(m_progressHeight - minHeight) * fill)));
    // The image's bottom h rows, drawn from h above the foot down to it.
    m_progress->GetDrawSpec().sourceRect =
        OC50::TRect(0, int32_t(m_progressHeight - h), int32_t(m_progressWidth), int32_t(m_progressHeight));
    SetSpritePosition(m_progress, m_progressOffset - OC50::TVec2(0.0f, float(h)));
    // The surface rises by the same h as the juice, so it stays on top of it at any fill.
    SetSpritePosition(m_surface, m_surfaceBase - OC50::TVec2(0.0f, float(h)));
    m_progress->SetVisible(true);
    m_surface->SetVisible(true);
}

// Acts on the root only, so the juice and its surface keep the visibility SetProgress gave them.
void TMiniGameGlass::SetVisible(bool visible) { m_root->SetVisible(visible); }

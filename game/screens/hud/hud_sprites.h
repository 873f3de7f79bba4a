#pragma once
// Set-up shared by the panels made of sprites (the level HUD's, the store's buy panel): their
// configuration element, and image and text sprites made from its keys and registered with the
// sprite holder's first set.

#include "core/foundation/TString.h"
#include "core/sprites/TSprite.h"
#include "core/sprites/TTextSprite.h"

#include <cstdint>
#include <initializer_list>

#include "game/core/data/data_element.h"

// The sprite-holder set the HUD's panels draw in.
constexpr int32_t kHudSpriteSet = 0;
// Both alignment flags CreateTextSprite is given for a centred text.
constexpr uint32_t kHudCentreH = OC50::TTextSprite::kAlignCenter;
constexpr uint32_t kHudCentreV = OC50::TTextSprite::kAlignVCenter;

// The element reached through the nested element names in the cached document; null after the
// config look-up's warning, under the owner's name, that the panel shows nothing.
TDataElement FindPanelElement(const char* owner, const char* path, std::initializer_list<const char*> elements);
// The panel's element of the cached document; null after one warning naming what is missing.
TDataElement FindHudPanelElement(const char* path, const char* element);
// A sprite at the layer showing the image the attribute names, at the position the other names.
OC50::TSpritePtr MakeHudImage(TDataElement panel, const char* imageKey, const char* posKey, int32_t layer);
// A text sprite from the named text-style child, moved to the layer; null without that child.
OC50::TTextSpritePtr MakeHudText(TDataElement panel, const char* styleName, int32_t layer, uint32_t alignment);
// The texture the attribute names; null for a missing name or image.
std::shared_ptr<OC50::TTexture> HudTexture(TDataElement panel, const char* imageKey);
// Registers, or removes, a sprite in the HUD's set (or another); a null sprite is skipped.
void RegisterHudSprite(const OC50::TSpritePtr& sprite, int32_t set = kHudSpriteSet);
void UnregisterHudSprite(const OC50::TSpritePtr& sprite, int32_t set = kHudSpriteSet);
// The string-table text with a number as its only value.
OC50::TString HudNumberString(const char* label, int32_t value);

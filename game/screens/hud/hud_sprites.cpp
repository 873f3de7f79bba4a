/*
 * Turns the keys of a panel's configuration element into sprites. The element is looked up first,
 * its attributes then give the texture, the place or the text style, and the finished sprite goes
 * to the sprite holder in a separate call. Nothing is kept here between calls, so a sprite has to
 * be removed from the same set it was registered in.
 */
#include "game/screens/hud/hud_sprites.h"

#include "game/core/data/TGameStrings.h"
#include "game/core/data/TResourceManager.h"
#include "game/core/data/data_ranges.h"
#include "game/core/data/game_utils.h"
#include "game/effects/sprites/TSpriteHolder.h"

#include "game/core/data/data_element.h"

using OC50::TString;

TDataElement FindPanelElement(const char* owner, const char* path, std::initializer_list<const char*> elements) {
    return TResourceManager::FindConfigElement(path, elements, owner, "its panel shows nothing");
}

TDataElement FindHudPanelElement(const char* path, const char* element) {
    return FindPanelElement("HUD", path, {element});
}

std::shared_ptr<OC50::TTexture> HudTexture(TDataElement panel, const char* imageKey) {
    const TString name = panel.FileText(imageKey);
    TResourceManager* resources = TResourceManager::GetInstance();
    // An empty name ends here, so the resource manager is not asked for a texture without a name.
    if (name.IsEmpty() || !resources)
        return nullptr;
    return resources->GetTexture(name);
}

OC50::TSpritePtr MakeHudImage(TDataElement panel, const char* imageKey, const char* posKey, int32_t layer) {
    // A null texture is passed on rather than ending the call, so the place is read and set either
    // way.
    OC50::TSpritePtr sprite = OC50::TSprite::Create(layer, HudTexture(panel, imageKey));
    SetSpritePosition(sprite, RangedPlace(panel, posKey));
    return sprite;
}

OC50::TTextSpritePtr MakeHudText(TDataElement panel, const char* styleName, int32_t layer,
                                 uint32_t alignment) {
    OC50::TTextSpritePtr text = CreateTextSprite(panel->FirstChildElement(styleName), alignment, 0);
    if (text)
        text->SetLayer(layer);
    return text;
}

void RegisterHudSprite(const OC50::TSpritePtr& sprite, int32_t set) {
    if (sprite)
        TSpriteHolder::Instance()->AddSprite(sprite, set);
}

void UnregisterHudSprite(const OC50::TSpritePtr& sprite, int32_t set) {
    // The registry may have gone first at shutdown.
    if (TSpriteHolder* holder = TSpriteHolder::PeekInstance(); holder && sprite)
        holder->RemoveSprite(sprite, set);
}

TString HudNumberString(const char* label, int32_t value) {
    TGameStrings* strings = TGameStrings::GetInstance();
    // The number goes in as decimal text in the first of five value slots; without a string table
    // the result is an empty string.
    return strings ? strings->GetStringXML(label, TString::Format("%d", value), "", "", "", "") : TString();
}

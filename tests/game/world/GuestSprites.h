#pragma once
// What a guest draws under its body, read from the sprite tree: the mood picture hangs under the
// body, the salute spray under the mood picture. Main thread only.
#include "core/sprites/TAnimatedSprite.h"
#include "game/DrawnSprites.h"
#include "game/effects/sprites/TFxSprite.h"
#include "game/world/characters/TCustomer.h"

#include <memory>

namespace qzgametest {

inline OC50::TAnimatedSpritePtr DrawnMood(const TCustomer& guest) {
    return DrawnChildOf<OC50::TAnimatedSprite>(guest.GetBody());
}

// Null until the guest's effects are built.
inline std::shared_ptr<TFxSprite> DrawnSpray(const TCustomer& guest) { return DrawnChildOf<TFxSprite>(DrawnMood(guest)); }

}  // namespace qzgametest

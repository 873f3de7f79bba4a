#include "game/effects/sprites/TSpriteSystem.h"

#include "core/foundation/log.h"
#include "game/core/data/data_ranges.h"
#include "game/core/data/game_utils.h"
#include "game/effects/sprites/TSpriteHolder.h"

using OC50::TString;

TSpriteSystem::TSpriteSystem(TDataElement element, int32_t holderLayer)
    : TSpriteSystemElement(element), m_holderLayer(holderLayer) {
    m_baseLayer = RangedLayer(element, "layer");
    m_basePosition = RangedPlace(element, "position");
    m_visibleWish = AttributeInt(element, "visible", 1) != 0;
    if (holderLayer < 0 || holderLayer >= TSpriteHolder::kLayerCount) {
        // Once here, not at every move and layer change of the group.
        OC50::WriteLog(TString::Format("ERROR: TSpriteSystem \"%s\": holder layer %d is not 0, 1 or 2; not drawn",
                                       GetName(), holderLayer));
        return;
    }
    TSpriteHolder::Instance()->AddSprite(GetSprite(), holderLayer);
    m_registered = true;
}

TSpriteSystem::~TSpriteSystem() {
    // The registry may already be gone at shutdown.
    if (TSpriteHolder* holder = m_registered ? TSpriteHolder::PeekInstance() : nullptr)
        holder->RemoveSprite(GetSprite(), m_holderLayer);
}

void TSpriteSystem::SetVisible(bool on, bool remember) {
    if (remember)
        m_visibleWish = on;
    GetSprite()->SetVisible(m_visibleWish && on);
}

void TSpriteSystem::SetPosition(const OC50::TVec2& p) { SetSpritePosition(GetSprite(), p + m_basePosition); }

void TSpriteSystem::SetLayer(int32_t n) {
    TSpriteHolder* holder = m_registered ? TSpriteHolder::PeekInstance() : nullptr;
    // A registered sprite keeps the layer it was added with: out, changed, in again.
    if (holder)
        holder->RemoveSprite(GetSprite(), m_holderLayer);
    GetSprite()->SetLayer(SaturateToInt32(int64_t{n} + m_baseLayer));
    if (holder)
        holder->AddSprite(GetSprite(), m_holderLayer);
}

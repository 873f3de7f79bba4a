/*
 * Gives the level dialogs their shared helpers and draws their sprites by hand over the child
 * windows. The constructor creates the sprites, a derived panel fills texts and places sprites
 * through the protected helpers, and PostDraw then paints whatever has been made visible. Sprite
 * positions are kept in screen coordinates from placing to drawing, and only PostDraw converts
 * them to the window's own.
 */
#include "game/screens/panels/TLevelPanel.h"

#include "core/render/TDrawSpec.h"
#include "core/render/TRenderer.h"
#include "core/windows/TText.h"
#include "core/windows/TWindowManager.h"
#include "core/windows/TWindowStyle.h"
#include "game/core/runtime/TGlobals.h"
#include "game/core/data/TResourceManager.h"
#include "game/core/level/TTaskHolder.h"
#include "game/core/data/game_tables.h"
#include "game/core/data/game_utils.h"

using OC50::TString;

namespace {

constexpr int32_t kPanelSpriteLayer = 1;

// The texture may be null: task sprites start without one and get it once the task's state is
// known.
OC50::TSpritePtr MakePanelSprite(std::shared_ptr<OC50::TTexture> texture) {
    OC50::TSpritePtr sprite = OC50::TSprite::Create(kPanelSpriteLayer, std::move(texture));
    sprite->GetDrawSpec().blendMode = 0;
    return sprite;
}

} // namespace

TString PanelMoneyText(int32_t value) { return TString::Format("%d $", value); }

TLevelPanel::TLevelPanel(bool withPiaster) {
    // The task sprites exist from the start but stay hidden until PlaceSprite shows them, so a
    // level with one task leaves the second slot blank.
    for (OC50::TSpritePtr& sprite : m_taskSprites) {
        sprite = MakePanelSprite(nullptr);
        sprite->SetVisible(false);
    }
    if (withPiaster) {
        TResourceManager* resources = TResourceManager::GetInstance();
        m_piasterSprite = MakePanelSprite(resources ? resources->GetTexture("game/game_ui/piasters") : nullptr);
    }
}

TLevelPanel::~TLevelPanel() = default;

void TLevelPanel::Draw() {}

void TLevelPanel::PostDraw() {
    OC50::TRenderer* renderer = OC50::TRenderer::GetInstance();
    // End2d is reached only after a successful Begin2d, so the two stay paired.
    if (!renderer || !renderer->Begin2d())
        return;
    // The sprites stand at screen positions; the window draws in its own viewport.
    OC50::TPoint origin(0, 0);
    ClientToScreen(origin);
    // Subtracting the window's origin cancels the viewport's offset: with the window at (100, 50),
    // a sprite at screen position (130, 70) is drawn at (30, 20) inside it.
    const OC50::TVec2 screen(-float(origin.x), -float(origin.y));
    for (const OC50::TSpritePtr& sprite : {m_taskSprites[0], m_taskSprites[1], m_piasterSprite})
        if (sprite)
            sprite->Draw(OC50::TDrawSpec(screen, 1.0f, 1.0f, 0), -1);
    renderer->End2d();
}

bool TLevelPanel::OnTimer() {
    TGlobals::GetInstance()->UpdateTimers();
    OC50::TWindowManager::InvalidateInstance();
    return true;
}

// The kind test guards the cast, and a dialog may leave out any of these texts without harm.
void TLevelPanel::SetChildText(const char* name, const TString& text) const {
    OC50::TWindow* child = FindChild(name, -1);
    if (child && child->IsKindOf(OC50::TText::ClassId()))
        static_cast<OC50::TText*>(child)->SetText(text);
}

void TLevelPanel::SetChildColor(const char* name, const OC50::TColor& color) const {
    OC50::TWindow* child = FindChild(name, -1);
    if (child && child->IsKindOf(OC50::TText::ClassId()))
        static_cast<OC50::TText*>(child)->SetColor(color);
}

void TLevelPanel::PlaceSprite(const OC50::TSpritePtr& sprite, OC50::TWindowStyle& style, const TString& key) const {
    // Not a data file: the engine's scripts set window styles.
    OC50::TPoint position = ParseIntPoint(style.GetString(key, ""), OC50::TPoint(0, 0));
    OC50::TPoint origin(0, 0);
    const OC50::TWindow* background = FindChild("background", -1);
    (background ? background : this)->ClientToScreen(origin);
    // The sum is made in 64 bits and then limited, so a huge style value cannot overflow. A
    // position of (40, 30) with the background at (200, 100) gives (240, 130).
    position.x = SaturateToInt32(int64_t(position.x) + origin.x);
    position.y = SaturateToInt32(int64_t(position.y) + origin.y);
    SetSpritePosition(sprite, position);
    sprite->SetVisible(true);
}

void TLevelPanel::FillTaskSlots(const TTaskHolder& holder, const TSlotFiller& each) const {
    // Slots count from 1 to match the child names, while the sprite array counts from 0. The loop
    // stops at the slot limit, so a third task is ignored and the array is not overrun.
    int32_t slot = 1;
    for (auto it = holder.GetTasks().begin(); it != holder.GetTasks().end() && slot <= kTaskSlots; ++it, ++slot) {
        const TString textName = TString::Format("task0%d", slot);
        // The text is written before the callback runs, so the callback can recolour or replace
        // it.
        SetChildText(textName.CStr(), GetTaskCompletedText(it->second));
        each(it->second, slot, textName, m_taskSprites[slot - 1]);
    }
}

#pragma once
// What the level's start and result panels share: the windows that fill those dialogs in with
// the level's figures and draw, over the dialog's children, one sprite per task (and on the
// result panels a piaster). Their timer keeps the game's timers going while the dialog is up,
// since only the top modal's timers run. Main thread only.

#include "core/foundation/TPoint.h"
#include "core/foundation/TString.h"
#include "core/sprites/TSprite.h"
#include "game/core/screens/TScreenWindow.h"

#include <cstdint>
#include <functional>

class TTaskHolder;
struct TLevelTask;

class TLevelPanel : public TScreenWindow {
public:
    static constexpr int32_t kTaskSlots = 2;

    ~TLevelPanel() override;

    // The children draw; the panel itself draws nothing.
    void Draw() override;
    // The task sprites in slot order, then the piaster sprite.
    void PostDraw() override;
    bool OnTimer() override;

    const OC50::TSpritePtr& GetTaskSprite(int32_t slot) const { return m_taskSprites[slot]; }
    // Null on the start panel.
    const OC50::TSpritePtr& GetPiasterSprite() const { return m_piasterSprite; }

protected:
    // The result panels show a piaster sprite too.
    explicit TLevelPanel(bool withPiaster);

    // Writes the text into the named text child of the subtree; anything else is skipped.
    void SetChildText(const char* name, const OC50::TString& text) const;
    void SetChildColor(const char* name, const OC50::TColor& color) const;
    // The style's position key placed on the screen from the origin of the child "background"
    // (of the panel itself without one), with the sprite shown there.
    void PlaceSprite(const OC50::TSpritePtr& sprite, OC50::TWindowStyle& style, const OC50::TString& key) const;
    // The first tasks by kind, one a slot: each slot's text child "task0%d" gets the task's
    // completed text, then the slot (from 1) and its sprite go to `each`.
    using TSlotFiller = std::function<void(const TLevelTask& task, int32_t slot, const OC50::TString& textName,
                                           const OC50::TSpritePtr& sprite)>;
    void FillTaskSlots(const TTaskHolder& holder, const TSlotFiller& each) const;

    OC50::TSpritePtr m_taskSprites[kTaskSlots];
    OC50::TSpritePtr m_piasterSprite;
};

// "%d $" of a money value.
OC50::TString PanelMoneyText(int32_t value);

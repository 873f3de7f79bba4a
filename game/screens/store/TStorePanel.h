#pragma once
// The store's money panel: its two images, the money as "storescore" and the bare piasters, all
// sprites of the sprite holder's set 0. Built from "panel_store" of
// "config/game_ui/panel_store.xml"; without it, or a text style, those sprites are missing and the
// setters skip them. Main thread only.

#include "core/sprites/TSprite.h"
#include "core/sprites/TTextSprite.h"

#include <cstdint>

class TStorePanel {
public:
    TStorePanel();
    // Out of the sprite holder while it lives.
    virtual ~TStorePanel();
    TStorePanel(const TStorePanel&) = delete;
    TStorePanel& operator=(const TStorePanel&) = delete;

    void SetScore(int32_t money);
    void SetPiasters(int32_t piasters);

    const OC50::TSpritePtr& GetStatusImage() const { return m_statusImage; }
    const OC50::TSpritePtr& GetScoreImage() const { return m_scoreImage; }
    const OC50::TTextSpritePtr& GetScoreText() const { return m_scoreText; }
    const OC50::TTextSpritePtr& GetPiastersText() const { return m_piastersText; }

private:
    OC50::TSpritePtr m_statusImage;
    OC50::TSpritePtr m_scoreImage;
    OC50::TTextSpritePtr m_scoreText;
    OC50::TTextSpritePtr m_piastersText;
};

// Owns the money panel and shows the store object holder's money and piasters on it.
class TStorePanelHolder {
public:
    TStorePanelHolder();
    ~TStorePanelHolder();
    TStorePanelHolder(const TStorePanelHolder&) = delete;
    TStorePanelHolder& operator=(const TStorePanelHolder&) = delete;

    // Nothing while there is no store object holder.
    void Update();
    TStorePanel* GetPanel() const { return m_panel; }

private:
    TStorePanel* m_panel;
};

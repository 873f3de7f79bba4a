#pragma once
// The collections' buy panel: the store's buy panel with the fixed collection title and
// description, the price of the item's next grade, its sprites in the sprite holder's set 1 (the
// set the collections screen draws) and its buy and cancel buttons made as soon as the fade-in
// ends. The buttons call "ButtonBuyCollectionClick" and "ButtonCancelCollectionClick", which
// the collections screen binds. Main thread only.

#include "game/screens/store/TPanelBuy.h"

class TCollectionItem;

class TPanelBuyCollection : public TPanelBuy {
public:
    // The item is not owned and must outlive the panel.
    explicit TPanelBuyCollection(TCollectionItem* item);

    TCollectionItem* GetItem() const { return m_item; }

private:
    static TTexts CollectionTexts(const TCollectionItem* item);

    TCollectionItem* m_item;
};

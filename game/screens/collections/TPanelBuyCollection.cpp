/*
 * Fits the store's buy panel to a collection item by filling in the texts and options its base
 * constructor takes. CollectionTexts is evaluated before the base and m_item exist, so it is
 * static and works from its argument alone.
 */
#include "game/screens/collections/TPanelBuyCollection.h"

#include "game/core/data/TGameStrings.h"
#include "game/core/data/data_ranges.h"
#include "game/screens/collections/TCollectionItem.h"

using OC50::TString;

namespace {

// The sprite-holder set the collections screen draws.
constexpr int32_t kCollectionPanelSet = 1;

TString CollectionPanelString(const char* label, const TString& value) {
    TGameStrings* strings = TGameStrings::GetInstance();
    return strings ? strings->GetStringXML(label, value, "", "", "", "") : TString();
}

} // namespace

TPanelBuy::TTexts TPanelBuyCollection::CollectionTexts(const TCollectionItem* item) {
    TTexts texts;
    texts.label = CollectionPanelString("lbl_buy_collection_title", "");
    texts.description = CollectionPanelString("lbl_buy_collection_text", "");
    // Read once as the panel is built, for the grade that is next at that moment. A null item
    // gives the text for 0 and is not dereferenced.
    texts.price = CollectionPanelString("lbl_collection_price", PriceText(item ? item->GetPrice() : 0));
    texts.buyFunction = "ButtonBuyCollectionClick";
    texts.cancelFunction = "ButtonCancelCollectionClick";
    texts.spriteSet = kCollectionPanelSet;
    texts.labelShadow = false;
    texts.buttonsAfterFadeIn = true;
    return texts;
}

TPanelBuyCollection::TPanelBuyCollection(TCollectionItem* item) : TPanelBuy(item, CollectionTexts(item)), m_item(item) {}

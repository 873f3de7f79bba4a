#pragma once
// The item of one of the five collections on the collections screen: four grade pictures (none,
// bronze, silver, gold) of which one shows, the price tag of the next grade over its cost panel,
// a preview of the next grade while the pointer is over it, and the purchase. The grade is the
// player's progress ("collection_item%d"), the look "config/collections/collection%02d.xml", the
// prices "config/collections_costs.xml". It is what the collections' buy panel offers. Main
// thread only.

#include "core/foundation/TColor.h"
#include "core/foundation/TString.h"
#include "game/core/level/TObject.h"
#include "game/core/player/player_progress.h"
#include "game/screens/store/TBuyOffer.h"

#include <cstdint>
#include <memory>

class TGraphics;

class TCollectionItem : public TObject, public TBuyOffer {
public:
    static constexpr int32_t kCollectionCount = ::kCollectionCount;
    static constexpr int32_t kGold = kCollectionGold;

    // The collection 0 to 4. Without its file or its "graphics" the item shows nothing and is
    // never hit (one warning).
    explicit TCollectionItem(int32_t collection);
    ~TCollectionItem() override;

    // The collection index.
    int32_t GetType() override;
    void Update(float seconds) override;
    void LoadFromXml(TDataElement element) override;
    // Not locked, not yet gold, inside the hit area; previews the next grade while hit.
    bool HitTest(OC50::TVec2 point) override;
    void SetLayer(int32_t layer) override;
    void SetPosition(OC50::TVec2 position) override;
    virtual void CreateGraphics(TDataElement element);

    // The next grade's price; absent or below 0 reads 0 (a purchase never adds piasters).
    int32_t GetPrice() const override;
    bool CanBuy() const override;
    // The next grade stored and its price paid.
    void Buy();
    // The grade from the player's progress, the price text and the grade shown.
    void Refresh();
    // The next grade's text from the string table.
    OC50::TString GetText() const;
    // The grade's picture; the price tag and cost panel unless gold, coloured by CanBuy.
    void ShowGrade(int32_t grade);

    OC50::TVec2 GetOfferPosition() const override { return GetPosition(); }
    OC50::TString GetLabel() const override { return GetText(); }
    OC50::TString GetDescription() const override { return OC50::TString(); }

    int32_t GetCollection() const { return m_collection; }
    int32_t GetGrade() const { return m_grade; }
    TGraphics* GetGraphics() const { return m_graphics.get(); }

private:
    std::unique_ptr<TGraphics> m_graphics;
    int32_t m_collection;
    int32_t m_grade = 0;
    int32_t m_nextGrade = 1;
    OC50::TColor m_availableColor{1.0f, 1.0f, 1.0f, 1.0f};
    OC50::TColor m_unavailableColor{1.0f, 1.0f, 1.0f, 1.0f};
};

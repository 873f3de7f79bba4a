#pragma once
// One upgrade on offer in the store: a tag with its price at the upgrade's spot, and two views of
// the bar, as it is and as the upgrade would make it. Hovering the tag shows the upgrade; buying
// it raises the holder's owned state and keeps the upgrade shown. The views' objects belong to
// the store object holder, which must exist while a tag does. Main thread only.

#include "core/foundation/TString.h"
#include "game/core/level/TObject.h"
#include "game/screens/store/TBuyOffer.h"

#include <cstdint>
#include <memory>
#include <vector>

class TGraphics;
class TStoreObject;

class TPriceTag : public TObject, public TBuyOffer {
public:
    // The tag's element of "store_tags.xml", then both views from the holder's states, the
    // current one shown. Without an element one "Warning: " line: no graphics, never hit.
    TPriceTag(int32_t kind, int32_t from, int32_t to, int32_t index);
    ~TPriceTag() override;

    int32_t GetType() override { return m_kind; }
    void Update(float) override {}
    void OnClick() override {}
    void LoadFromXml(TDataElement element) override;
    // Not locked and inside the tag; lights the tag and shows the matching view.
    bool HitTest(OC50::TVec2 point) override;
    void SetLayer(int32_t layer) override;
    void SetPosition(OC50::TVec2 position) override;
    int32_t GetIndex() override { return m_index; }
    virtual void CreateGraphics(TDataElement element);
    virtual void CreateObjects();

    void ShowCurrent();
    void ShowUpgrade(bool highlight);
    // "sprite_tag" when it can be bought, else "sprite_tag_dis".
    void RefreshLook();
    // Raises the holder's owned state, keeps the upgrade shown and ends every tag of its kind.
    void Buy();

    OC50::TVec2 GetOfferPosition() const override;
    OC50::TString GetLabel() const override { return m_label; }
    OC50::TString GetDescription() const override { return m_description; }
    int32_t GetPrice() const override;
    bool CanBuy() const override;

    int32_t GetFrom() const { return m_from; }
    int32_t GetTo() const { return m_to; }
    TGraphics* GetGraphics() const { return m_graphics.get(); }
    const std::vector<TStoreObject*>& GetCurrentObjects() const { return m_current; }
    const std::vector<TStoreObject*>& GetUpgradeObjects() const { return m_upgrade; }

private:
    // Made, handed to the holder and listed in the view.
    void AddView(std::vector<TStoreObject*>& view, int32_t kind, int32_t level, int32_t index, int32_t extra,
                 bool faded = false);

    std::vector<TStoreObject*> m_current;
    std::vector<TStoreObject*> m_upgrade;
    std::unique_ptr<TGraphics> m_graphics;
    OC50::TString m_label;
    OC50::TString m_description;
    int32_t m_kind;
    int32_t m_index;
    int32_t m_from;
    int32_t m_to;
    bool m_loaded = false;
};

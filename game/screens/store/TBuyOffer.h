#pragma once
// What a buy panel offers: something the store sells, placed on the screen, with its name,
// description and price, and whether the player may buy it now. The store's upgrades and the
// collections' items implement it; the panel only reads it. Main thread only.

#include "core/foundation/TString.h"
#include "core/foundation/TVec2.h"

#include <cstdint>

class TBuyOffer {
public:
    virtual ~TBuyOffer() = default;

    // Where the offered thing stands on the screen; the panel opens beside it. Not named
    // GetPosition: the store's objects have that from their object base already.
    virtual OC50::TVec2 GetOfferPosition() const = 0;
    // String-table texts.
    virtual OC50::TString GetLabel() const = 0;
    virtual OC50::TString GetDescription() const = 0;
    virtual int32_t GetPrice() const = 0;
    // The money covers the price and nothing else forbids it.
    virtual bool CanBuy() const = 0;
};

#pragma once
// The six play counters behind the trophies, as the objects and effects of a level bump them:
// the face of the trophy holder that the game's lower layers see (the trophy holder of the
// screens implements it and awards the trophies). Main thread only.

#include <cstdint>

class TTrophyCounters {
public:
    virtual ~TTrophyCounters() = default;

    // Each adds 1 to its counter.
    virtual void AddDrink() = 0;
    virtual void AddJuice() = 0;
    virtual void AddCustomer() = 0;
    virtual void AddMonkey() = 0;
    virtual void AddSalute() = 0;
    // Adds a collected coin's value.
    virtual void AddTips(int32_t amount) = 0;
};

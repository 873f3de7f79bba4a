#pragma once
// "Trophies": the trophy room. Main thread only.

#include "game/core/TGameWindowType.h"

class TTrophies : public TGameWindowType<TTrophies> {
public:
    TTrophies();
    ~TTrophies() override;

    const char* GetClassName() const override;
};

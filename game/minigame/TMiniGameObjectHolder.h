#pragma once
// The fruits of one mini-game level and the emitters that throw them. Until fruits are thrown
// no fruit flies: the holder is always empty and a click or the pointer meets nothing. Main
// thread only.

#include "core/foundation/TPoint.h"

class TMiniGameObject;

class TMiniGameObjectHolder {
public:
    TMiniGameObjectHolder();
    ~TMiniGameObjectHolder();
    TMiniGameObjectHolder(const TMiniGameObjectHolder&) = delete;
    TMiniGameObjectHolder& operator=(const TMiniGameObjectHolder&) = delete;

    // The fruits fly; new waves come.
    void Update();
    void UpdateHover(const OC50::TPoint& point);
    void OnClick(const OC50::TPoint& point);
    // A collected fruit reached the glass.
    void OnObjectCollected();
    // No fruit in flight.
    bool IsEmpty() const;
    // The fruit under the pointer, or null.
    TMiniGameObject* GetHoveredObject() const;
};

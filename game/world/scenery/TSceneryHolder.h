#pragma once
// A list of passing scenery objects in document order, stepped by the game timer.

#include "core/foundation/TVec2.h"
#include "game/world/scenery/TSceneryPass.h"

#include "game/core/data/data_element.h"

#include <memory>
#include <vector>

class TSceneryHolder {
public:
    virtual ~TSceneryHolder();
    TSceneryHolder(const TSceneryHolder&) = delete;
    TSceneryHolder& operator=(const TSceneryHolder&) = delete;

    // Each object's step by the game timer's frame time; a done one is deleted.
    void Update();
    // Every picture moves to its object's position plus the offset.
    void SetOffset(OC50::TVec2 offset);
    const std::vector<std::unique_ptr<TSceneryPass>>& GetObjects() const { return m_objects; }

protected:
    TSceneryHolder() = default;
    // One object per child element, in document order; none for a null element.
    template <class TPass>
    void BuildEach(TDataElement element) {
        if (element)
            for (TDataElement child = element->FirstChildElement(); child; child = child->NextSiblingElement())
                m_objects.push_back(std::make_unique<TPass>(child));
    }

    std::vector<std::unique_ptr<TSceneryPass>> m_objects;
};

/*
 * Steps the passing objects that a derived holder has built, drops those that are done and hands a
 * shared offset to the rest.
 */
#include "game/world/scenery/TSceneryHolder.h"

#include "game/core/runtime/TGlobals.h"
#include "game/world/scenery/TSceneryPass.h"

#include <algorithm>

TSceneryHolder::~TSceneryHolder() = default;

void TSceneryHolder::Update() {
    const float seconds = TGlobals::GetInstance()->GetGameTimer().GetDelta();
    for (const auto& object : m_objects)
        object->Update(seconds);
    // Removal waits until every object has been stepped, since erasing inside the loop above would
    // invalidate its iterators.
    m_objects.erase(std::remove_if(m_objects.begin(), m_objects.end(), [](const auto& object) { return object->IsDone(); }),
                    m_objects.end());
}

void TSceneryHolder::SetOffset(OC50::TVec2 offset) {
    for (const auto& object : m_objects) {
        object->SetOffset(offset);
        // A waiting object's picture follows too.
        object->SetPosition(object->GetPosition());
    }
}

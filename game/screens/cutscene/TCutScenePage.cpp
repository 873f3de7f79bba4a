/*
 * Builds a page's pictures from its child elements, whatever their names, then steps them and the
 * remaining time together.
 */
#include "game/screens/cutscene/TCutScenePage.h"

#include "game/core/data/game_utils.h"

#include "game/core/data/data_element.h"

TCutScenePage::TCutScenePage(TDataElement element) : m_timeLeft(AttributeSeconds(element, "duration")) {
    if (!element)
        return;
    for (TDataElement picture = element->FirstChildElement(); picture; picture = picture->NextSiblingElement())
        m_objects.push_back(std::make_unique<TCutSceneObject>(picture));
}

TCutScenePage::~TCutScenePage() = default;

void TCutScenePage::Update(float seconds) {
    for (const auto& object : m_objects)
        object->Update(seconds);
    m_timeLeft -= seconds;
    // Exactly 0 left keeps the page for another step.
    if (m_timeLeft < 0.0f)
        m_done = true;
}

#include "game/LevelLayout.h"

#include "core/render/TTexture.h"
#include "core/sprites/TSprite.h"
#include "game/core/TBoundingBox.h"
#include "game/core/TLevelSession.h"
#include "game/core/TObject.h"
#include "game/screens/TLevelHud.h"
#include "game/screens/TStatusPanel.h"
#include "game/screens/TTimerPanel.h"
#include "game/world/TBartender.h"
#include "game/world/TBarCounter.h"
#include "game/world/TBlenderEngine.h"
#include "game/world/TCharacterHolder.h"
#include "game/world/TCustomer.h"
#include "game/world/TDog.h"
#include "game/world/TPathGraph.h"
#include "game/world/TStationHolder.h"
#include "game/world/TWaiter.h"

#include <cstdio>

namespace qzgametest {

namespace {

constexpr float kScreenWidth = 1024;
constexpr float kScreenHeight = 768;

void AddSprite(std::vector<ScreenBox>& boxes, const char* name, const OC50::TSpritePtr& sprite) {
    const std::shared_ptr<OC50::TTexture> texture = sprite ? sprite->GetTexture() : nullptr;
    if (!texture)
        return;
    const OC50::TVec2 at(sprite->GetDrawSpec().matrix[2].x, sprite->GetDrawSpec().matrix[2].y);
    const float halfWidth = float(texture->GetWidth()) / 2;
    const float halfHeight = float(texture->GetHeight()) / 2;
    boxes.push_back({name, at.x - halfWidth, at.y - halfHeight, at.x + halfWidth, at.y + halfHeight});
}

void AddHitArea(std::vector<ScreenBox>& boxes, const std::string& name, TObject* object) {
    if (!object)
        return;
    const TBoundingBox& box = object->GetBoundingBox();
    if (box.GetPoints().size() < 3)
        return;
    const OC50::TVec2& at = object->GetPosition();
    boxes.push_back({name, at.x + box.left, at.y + box.top, at.x + box.right, at.y + box.bottom});
}

void AddPoint(std::vector<ScreenBox>& boxes, const std::string& name, OC50::TVec2 at) {
    boxes.push_back({name, at.x, at.y, at.x, at.y});
}

std::string BoxText(const ScreenBox& box) {
    char text[96];
    std::snprintf(text, sizeof text, "[%g,%g %g,%g]", double(box.left), double(box.top), double(box.right),
                  double(box.bottom));
    return text;
}

} // namespace

std::vector<ScreenBox> HudBoxes(const TLevelHud& hud) {
    std::vector<ScreenBox> boxes;
    if (const TTimerPanel* timer = hud.GetTimerPanel())
        AddSprite(boxes, "the timer panel", timer->GetPanel());
    if (const TStatusPanel* status = hud.GetStatusPanel()) {
        AddSprite(boxes, "the status panel", status->GetStatusImage());
        AddSprite(boxes, "the goal panel", status->GetGoalImage());
        AddSprite(boxes, "the score panel", status->GetScoreImage());
        AddSprite(boxes, "the tasks panel", status->GetTasksImage());
    }
    return boxes;
}

std::vector<ScreenBox> LevelBoxes(TLevelSession& session) {
    std::vector<ScreenBox> boxes;
    if (TStationHolder* stations = session.GetStationHolder()) {
        for (const auto& object : stations->GetObjects())
            AddHitArea(boxes, "object of kind " + std::to_string(object->GetType()) + " index " +
                                  std::to_string(object->GetIndex()),
                       object.get());
        AddHitArea(boxes, "the bar counter", stations->GetBarCounter());
        AddHitArea(boxes, "the blender engine", stations->GetBlenderEngine());
    }
    if (const TPathGraph* path = session.GetPathGraph())
        for (size_t i = 0; i < path->GetPoints().size(); ++i)
            AddPoint(boxes, "walk point " + std::to_string(i), path->GetPoints()[i]);
    if (const TCharacterHolder* characters = session.GetCharacterHolder()) {
        if (characters->GetWaiter())
            AddPoint(boxes, "the waiter", characters->GetWaiter()->GetPosition());
        if (characters->GetBartender())
            AddPoint(boxes, "the bartender", characters->GetBartender()->GetPosition());
        if (characters->GetDog())
            AddPoint(boxes, "the dog", characters->GetDog()->GetPosition());
        for (int32_t table = 0; table < TCharacterHolder::kTableCount; ++table)
            for (const auto& [arrival, customer] : characters->GetLine(table))
                AddPoint(boxes, "a customer of line " + std::to_string(table + 1), customer->GetPosition());
    }
    return boxes;
}

std::vector<std::string> LayoutProblems(const std::vector<ScreenBox>& boxes, const std::vector<ScreenBox>& hud) {
    std::vector<std::string> problems;
    for (const ScreenBox& box : boxes) {
        if (box.left < 0 || box.top < 0 || box.right > kScreenWidth || box.bottom > kScreenHeight) {
            problems.push_back(box.name + " " + BoxText(box) + " is off the screen");
            continue;
        }
        // Strictly inside on both axes: a point on a panel's edge, or a box touching one, is clear.
        for (const ScreenBox& panel : hud)
            if (box.left < panel.right && panel.left < box.right && box.top < panel.bottom && panel.top < box.bottom) {
                problems.push_back(box.name + " " + BoxText(box) + " is under " + panel.name);
                break;
            }
    }
    return problems;
}

} // namespace qzgametest

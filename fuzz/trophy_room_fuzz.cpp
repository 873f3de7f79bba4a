// The trophy room's pictures from an arbitrary "config/trophies/trophies.xml": the room builds
// its items from the document (no player: every picture reads its "_dis" element), and one item
// is built from each of the root's first elements besides; all are hovered at points on, around
// and far beyond their areas and stepped for 100 frames of the room's timer on the null device,
// with odd frame times in between and the room's items rebuilt on the way. No panel's opacity
// may leave 0..1, and nothing may crash, hang or outlive the room.
#include "null_renderer.h"

#include "core/foundation/TPoint.h"
#include "core/foundation/TVec2.h"
#include "core/foundation/TXmlDocument.h"
#include "core/foundation/file_map.h"
#include "core/render/TRenderer.h"
#include "core/sprites/TSprite.h"
#include "game/core/data/TResourceManager.h"
#include "game/effects/sprites/TSpriteHolder.h"
#include "game/screens/trophies/TTrophies.h"
#include "game/screens/trophies/TTrophyRoomItem.h"
#include "platform/os/os_clock.h"

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

namespace {

constexpr int kFrames = 100;
constexpr int kMaxOwnItems = 32;

uint64_t gNow = 1000;
// The memory file's bytes outlive its registration.
std::string gRoomText;

void RegisterRoomDocument(const std::string& text) {
    gRoomText = text;
    OC50::RegisterMemoryFile(TTrophyRoomItem::GetDocumentPath(), gRoomText.data(),
                             static_cast<unsigned>(gRoomText.size()));
}

void CheckItem(const TTrophyRoomItem& item) {
    const float alpha = item.GetAlpha();
    if (!(alpha >= 0.0f && alpha <= 1.0f) || item.GetPanel()->GetDrawSpec().alpha != alpha)
        std::abort();
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    NullRenderer();
    qzos::SetMonotonicSource([] { return gNow; });
    TSpriteHolder::Create();
    RegisterRoomDocument("<root/>");
    // Over the file map, with the room's document in its configuration cache.
    TResourceManager::Create();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size > (1u << 16))
        return 0;
    const std::string text(reinterpret_cast<const char*>(data), size);
    RegisterRoomDocument(text);
    TResourceManager::GetInstance()->ReloadConfig();
    OC50::TXmlDocument doc;
    doc.Parse(text.c_str());
    {
        auto room = std::make_unique<TTrophies>();
        room->CreateItems();
        std::vector<std::unique_ptr<TTrophyRoomItem>> own;
        if (const TiXmlElement* root = doc.RootElement())
            for (const TiXmlElement* child = root->FirstChildElement();
                 child && static_cast<int>(own.size()) < kMaxOwnItems; child = child->NextSiblingElement())
                own.push_back(std::make_unique<TTrophyRoomItem>(child));

        const uint64_t steps[] = {16, 0, 1000, 16, 5, 16, 100000};
        const float odd[] = {NAN, 1e30f, -1.0f, 0.0f, INFINITY, -INFINITY, 1e-30f};
        for (int frame = 0; frame < kFrames; ++frame) {
            // On an item's own point, next to it, at the screen's corners and far away.
            OC50::TPoint point(frame * 37 % 1100 - 40, frame * 53 % 840 - 40);
            if (!room->GetItems().empty() && frame % 3 == 0) {
                const OC50::TVec2 at = room->GetItems()[size_t(frame) % room->GetItems().size()]->GetPosition();
                if (std::isfinite(at.x) && std::isfinite(at.y) && std::fabs(at.x) < 1e6f && std::fabs(at.y) < 1e6f)
                    point = OC50::TPoint(int(at.x) + frame % 5 - 2, int(at.y));
            } else if (frame % 11 == 5) {
                point = OC50::TPoint(frame % 2 ? INT32_MAX : INT32_MIN, -frame);
            }
            room->OnMouseMove(point);
            const OC50::TVec2 at(float(point.x), float(point.y));
            for (size_t i = 0; i < own.size(); ++i)
                own[i]->SetHover(at, (frame + int(i)) % 7 == 0, frame % 2 == 0);
            gNow += steps[frame % 7];
            room->OnTimer();
            for (const auto& item : own) {
                item->Update(frame % 5 == 4 ? odd[frame % 7] : 0.016f);
                CheckItem(*item);
            }
            for (const auto& item : room->GetItems())
                CheckItem(*item);
            if (frame % 25 == 24) {
                room->ClearItems();
                room->CreateItems();
            }
            if (frame % 10 == 0) {
                OC50::TRenderer* renderer = NullRenderer();
                if (renderer && renderer->BeginDraw()) {
                    room->Draw();
                    renderer->EndDraw(0);
                }
            }
        }
        own.clear();
        room.reset();
    }
    if (OC50::TSprite::GetLiveCount() != 0)
        std::abort();
    return 0;
}

#include "game/world/GuestSprites.h"
#include "game/DrawnSprites.h"
#include "game/LevelLayout.h"

#include "core/render/TDrawSpec.h"
#include "core/sprites/TAnimatedTexture.h"
#include "core/sprites/TAnimatedTextureData.h"
#include "core/sprites/TSprite.h"
#include "core/windows/TWindow.h"
#include "game/GameRun.h"
#include "game/app/TAppLevelSession.h"
#include "game/app/TGame.h"
#include "game/core/level/TObject.h"
#include "game/core/data/game_tables.h"
#include "game/core/data/data_ranges.h"
#include "game/core/data/game_utils.h"
#include "game/effects/sprites/TAnimSpriteHL.h"
#include "game/effects/banners/TFXTimedStretchingSprite.h"
#include "game/effects/sprites/TGraphics.h"
#include "game/effects/sprites/TSpriteSystem.h"
#include "game/effects/sprites/TSpriteHL.h"
#include "game/effects/sprites/TSpriteSystemElement.h"
#include "game/core/data/TResourceManager.h"
#include "game/core/player/player_progress.h"
#include "game/screens/hud/TLevelHud.h"
#include "game/screens/hints/TPanelHint.h"
#include "game/screens/hud/TStatusPanel.h"
#include "game/screens/hud/TTimerPanel.h"
#include "game/world/stations/TBarBlender.h"
#include "game/world/stations/TBarCounter.h"
#include "game/world/characters/TBartender.h"
#include "game/world/stations/TBlender.h"
#include "game/world/stations/TBlenderEngine.h"
#include "game/world/stations/TCooler.h"
#include "game/world/characters/TCharacterHolder.h"
#include "game/world/characters/TCustomer.h"
#include "game/world/characters/TDog.h"
#include "game/world/stations/TDrinkPlate.h"
#include "game/world/stations/TFruit.h"
#include "game/world/stations/TIceSt.h"
#include "game/world/stations/TInteriorObject.h"
#include "game/world/items/TItem.h"
#include "game/world/stations/TItemTray.h"
#include "game/world/characters/TMonkey.h"
#include "game/world/path/TPathGraph.h"
#include "game/world/stations/TStandStation.h"
#include "game/world/stations/TStation.h"
#include "game/world/stations/TStationHolder.h"
#include "game/world/stations/TTree.h"
#include "game/world/characters/TWaiter.h"
#include "platform/gpu/golden_image.h"

#include <tinyxml.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <set>
#include <memory>

namespace qzgametest {

namespace {

using OC50::TDrawSpec;
using OC50::TRect;
using OC50::TString;
using OC50::TVec2;
using qztest::LayoutBox;

// Smaller targets are hard to hit with a mouse.
constexpr int kLeastTarget = 32;
// Play-area sprites stay below the effects' band (the layer table in the design notes).
constexpr int kEffectsBand = 4000;
// The part of a figure a picture drawn over it may cover (the pictures' corners and the figures'
// edges are see-through).
constexpr double kFigureCoverable = 0.05;
// The part of a station she works the waiter may cover, or it of her.
constexpr double kWorkCoverable = 0.5;
// The part of an item's place she may cover as she fetches it: the item appears in sight.
constexpr double kItemPlaceCoverable = 0.05;
// Her head: the top part of her figure as its pixels show it.
constexpr int kHeadPart = 4;
// How far from her head the tail of her tray cloud may end: it points at her, not past her.
constexpr int kTailReach = 12;
// The level's banners that show while it runs.
const char* const kRunningBanners[] = {"fx_task_completed", "fx_goal_completed", "fx_expert_completed"};

const char* const kKindNames[] = {
    "trash_bin",     "item_tray",     "ice_cream_box", "soda_box",      "cooler",         "tree01",
    "tree02",        "fruit01",       "fruit02",       "coconut_box",   "blender_engine", "blender",
    "juice_place",   "bar_counter",   "bar_blender",   "drink_place",   "drink_plate01",  "drink_plate02",
    "drink_plate03", "drink_plate04", "pipe_tray01",   "pipe_tray02",   "pipe_tray03",    "ice_box",
    "table",         "monkey_table",  "cooler_table",  "blenders_table", "ice_boxes_table", "wall",
    "cutomers_floor", "waiter_floor", "salute",
};

std::string KindName(TObject& object) {
    const int32_t kind = object.GetType();
    std::string name = kind >= 0 && kind < int32_t(std::size(kKindNames)) ? kKindNames[kind] : "kind " + std::to_string(kind);
    if (object.GetIndex() >= 0 && (kind == kTable || kind == kMonkeyTable || kind == kIceBox || kind == kJuicePlace ||
                                   kind == kDrinkPlace))
        name += " " + std::to_string(object.GetIndex() + 1);
    return name;
}

LayoutBox FromRect(const std::string& name, const std::string& owner, const TRect& r, int layer) {
    LayoutBox box;
    box.name = name;
    box.owner = owner;
    box.layer = layer;
    if (r.right <= r.left || r.bottom <= r.top)
        return box;
    box.left = r.left;
    box.top = r.top;
    box.right = r.right;
    box.bottom = r.bottom;
    return box;
}

void AddRect(TRect& into, bool& any, const TRect& r) {
    if (r.right <= r.left || r.bottom <= r.top)
        return;
    if (any)
        into.Union(r);
    else
        into = r;
    any = true;
}

// The draw state a sprite's parent hands it, its ancestors' states combined from the root.
TDrawSpec ParentSpec(const OC50::TSprite& sprite) {
    std::vector<const OC50::TSprite*> chain;
    for (const OC50::TSprite* up = sprite.GetParent(); up; up = up->GetParent())
        chain.push_back(up);
    TDrawSpec spec;
    for (auto it = chain.rbegin(); it != chain.rend(); ++it)
        spec = (*it)->GetDrawSpec().Combine(spec);
    return spec;
}

// The sprite's own picture on the screen, wherever it hangs.
TRect PictureOf(const OC50::TSpritePtr& sprite) {
    return sprite ? sprite->GetBounds(ParentSpec(*sprite), 0) : TRect(0, 0, 0, 0);
}

// The pictures of an element tree that show: a hidden sprite hides what hangs below it.
void AddShown(const TSpriteSystemElement& element, const TDrawSpec& parent, TRect& into, bool& any) {
    TDrawSpec spec = parent;
    if (const OC50::TSpritePtr& sprite = element.GetSprite()) {
        if (!sprite->IsVisible())
            return;
        AddRect(into, any, sprite->GetBounds(parent, 0));
        spec = sprite->GetDrawSpec().Combine(parent);
    }
    for (const auto& child : element.GetChildren())
        AddShown(*child, spec, into, any);
}

void AddGraphics(const TGraphics* graphics, TRect& into, bool& any) {
    if (!graphics)
        return;
    for (const auto& system : graphics->GetSpriteSystems())
        AddShown(*system, ParentSpec(*system->GetSprite()), into, any);
}

// A station's pictures and its progress bar while shown.
void AddStation(TStation& station, TRect& into, bool& any) {
    AddGraphics(station.GetGraphics(), into, any);
    const OC50::TSpritePtr& bar = station.GetProgressBack();
    if (bar && bar->IsVisible())
        AddRect(into, any, bar->GetBounds(TDrawSpec(), -1));
}

TRect Polygon(const TObject& object) {
    const TBoundingBox& box = object.GetBoundingBox();
    if (box.GetPoints().size() < 3)
        return TRect(0, 0, 0, 0);
    const TVec2& at = object.GetPosition();
    return TRect(int(std::floor(at.x + box.left)), int(std::floor(at.y + box.top)), int(std::ceil(at.x + box.right)),
                 int(std::ceil(at.y + box.bottom)));
}

// Where the place puts an item: an empty place is given one for the reading and emptied again.
OC50::TVec2 ItemSpot(TItemTray& place) {
    if (const TItem* held = place.GetItem())
        return held->GetPosition();
    place.SetItem(0x200);
    const OC50::TVec2 at = place.GetItem()->GetPosition();
    place.SetItem(0);
    return at;
}

// A place's target: its polygon with the polygon an item on it has.
LayoutBox PlaceTarget(TItemTray& place, const std::string& owner) {
    TRect r = Polygon(place);
    bool any = r.right > r.left;
    const TItem item(ItemSpot(place), 0x200);
    AddRect(r, any, Polygon(item));
    return FromRect(KindName(place), owner, r, place.GetLayer());
}

// Where an item shows on a place: the place's picture with an item's polygon on it.
LayoutBox PlaceWithItem(TItemTray& place) {
    TRect r(0, 0, 0, 0);
    bool any = false;
    AddGraphics(place.GetGraphics(), r, any);
    const TItem item(ItemSpot(place), 0x200);
    AddRect(r, any, Polygon(item));
    return FromRect("the item on " + KindName(place), KindName(place), r, place.GetLayer());
}

// Where an ice box shows the drink it has iced: the largest picture of an iced drink, with or
// without a pipe, at the box's item place and scale.
LayoutBox IcedDrinkPlace(TIceSt& box, const std::string& name) {
    TRect r(0, 0, 0, 0);
    bool any = false;
    for (const int32_t drink : {0x200, 0x400, 0x800})
        for (const int32_t pipe : {0, int(TItem::kPipe1), int(TItem::kPipe2), int(TItem::kPipe3)}) {
            TItem item(box.GetPosition() + box.GetItemOffset(), drink | pipe | TItem::kIce);
            item.SetScale(box.GetItemScale());
            AddRect(r, any, PictureOf(item.GetSprite()));
        }
    return FromRect("the iced drink of " + name, name, r, box.GetLayer());
}

// The sheet an animated texture cuts its frames from, as the staged art holds it.
bool ReadSheet(const OC50::TAnimatedTexture& texture, qztest::Image& sheet) {
    const OC50::TAnimatedTextureData& data = texture.GetData();
    const std::string file = std::string(data.folder.CStr()) + data.imageName.CStr();
    return qztest::ReadPng("assets/" + file, sheet) || qztest::ReadPng(file, sheet);
}

// A box of a frame's pixels stretched over the picture the frame shows in.
TRect FrameBoxOnScreen(const TRect& picture, int width, int height, int left, int top, int right, int bottom) {
    const auto across = [&](int x) { return picture.left + x * (picture.right - picture.left) / width; };
    const auto down = [&](int y) { return picture.top + y * (picture.bottom - picture.top) / height; };
    return TRect(across(left), down(top), across(right), down(bottom));
}

// The part of an animated sprite's picture that shows something in any frame of its sheet, on
// the screen: a figure's frames have see-through margins round it. Its columns count either way
// round, as a walk to the left draws the frames mirrored. Of a `part` above 1, the top 1/part of
// that (a figure's head), as wide as its own rows show. The whole picture when the sheet cannot
// be read.
TRect ShownPartOf(const OC50::TSpritePtr& sprite, int part = 1) {
    const TRect picture = PictureOf(sprite);
    const auto texture = sprite ? std::dynamic_pointer_cast<OC50::TAnimatedTexture>(sprite->GetTexture()) : nullptr;
    if (!texture || texture->GetFrameCount() <= 0 || picture.right <= picture.left || picture.bottom <= picture.top)
        return picture;
    qztest::Image sheet;
    if (!ReadSheet(*texture, sheet))
        return picture;
    const TRect first = texture->GetFrameRect(0);
    const int width = first.right - first.left;
    const int height = first.bottom - first.top;
    if (width <= 0 || height <= 0)
        return picture;
    // Each row's leftmost and rightmost shown column over every frame.
    std::vector<int> rowLeft(size_t(height), width), rowRight(size_t(height), 0);
    for (int frame = 0; frame < texture->GetFrameCount(); ++frame) {
        const TRect r = texture->GetFrameRect(frame);
        for (int y = std::max(r.top, 0); y < std::min({r.bottom, r.top + height, int(sheet.height)}); ++y)
            for (int x = std::max(r.left, 0); x < std::min({r.right, r.left + width, int(sheet.width)}); ++x)
                if (sheet.At(uint32_t(x), uint32_t(y)) >> 24) {
                    const size_t row = size_t(y - r.top);
                    rowLeft[row] = std::min({rowLeft[row], x - r.left, r.right - 1 - x});
                    rowRight[row] = std::max({rowRight[row], x - r.left + 1, r.right - x});
                }
    }
    int top = height, bottom = 0;
    for (int y = 0; y < height; ++y)
        if (rowRight[size_t(y)] > rowLeft[size_t(y)]) {
            top = std::min(top, y);
            bottom = y + 1;
        }
    if (bottom <= top)
        return picture;
    if (part > 1)
        bottom = top + (bottom - top) / part;
    int left = width, right = 0;
    for (int y = top; y < bottom; ++y) {
        left = std::min(left, rowLeft[size_t(y)]);
        right = std::max(right, rowRight[size_t(y)]);
    }
    if (right <= left)
        return picture;
    return FrameBoxOnScreen(picture, width, height, left, top, right, bottom);
}

// The part of an animated sprite's picture that changes from its first frame in any other, on the
// screen: where a stand opens on the item it hands out. Empty when nothing changes or the sheet
// cannot be read.
TRect ChangingPartOf(const OC50::TSpritePtr& sprite) {
    const TRect picture = PictureOf(sprite);
    const auto texture = sprite ? std::dynamic_pointer_cast<OC50::TAnimatedTexture>(sprite->GetTexture()) : nullptr;
    if (!texture || texture->GetFrameCount() < 2 || picture.right <= picture.left || picture.bottom <= picture.top)
        return TRect(0, 0, 0, 0);
    qztest::Image sheet;
    if (!ReadSheet(*texture, sheet))
        return TRect(0, 0, 0, 0);
    const TRect first = texture->GetFrameRect(0);
    const int width = first.right - first.left;
    const int height = first.bottom - first.top;
    const auto inSheet = [&](int x, int y) { return x >= 0 && y >= 0 && x < int(sheet.width) && y < int(sheet.height); };
    int left = width, top = height, right = 0, bottom = 0;
    for (int frame = 1; frame < texture->GetFrameCount(); ++frame) {
        const TRect r = texture->GetFrameRect(frame);
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x) {
                if (!inSheet(first.left + x, first.top + y) || !inSheet(r.left + x, r.top + y))
                    continue;
                if (sheet.At(uint32_t(first.left + x), uint32_t(first.top + y)) !=
                    sheet.At(uint32_t(r.left + x), uint32_t(r.top + y))) {
                    left = std::min(left, x);
                    right = std::max(right, x + 1);
                    top = std::min(top, y);
                    bottom = std::max(bottom, y + 1);
                }
            }
    }
    if (right <= left || bottom <= top || width <= 0 || height <= 0)
        return TRect(0, 0, 0, 0);
    return FrameBoxOnScreen(picture, width, height, left, top, right, bottom);
}

// The parts of a station's pictures that show its work (a blender's jug, the cooler's bottle, an
// ice box's door, a stand's opening): of every animated picture, shown now or not, what changes
// from its first frame in any other.
void AddWorkingParts(const TSpriteSystemElement& element, const std::string& station, int layer,
                     std::vector<LayoutBox>& into) {
    const TRect part = ChangingPartOf(element.GetSprite());
    if (part.right > part.left && part.bottom > part.top)
        into.push_back(FromRect("the working part " + Str(element.GetName()) + " of " + station, station, part, layer));
    for (const auto& child : element.GetChildren())
        AddWorkingParts(*child, station, layer, into);
}

void AddWorkingParts(const TGraphics* graphics, const std::string& station, int layer, std::vector<LayoutBox>& into) {
    if (graphics)
        for (const auto& system : graphics->GetSpriteSystems())
            AddWorkingParts(*system, station, layer, into);
}

LayoutBox Moved(LayoutBox box, TVec2 from, TVec2 to) {
    const int dx = int(std::lround(to.x - from.x));
    const int dy = int(std::lround(to.y - from.y));
    box.left += dx;
    box.right += dx;
    box.top += dy;
    box.bottom += dy;
    return box;
}

LayoutBox FigureAt(const std::string& name, const std::string& owner, const OC50::TSpritePtr& body, TVec2 from,
                   TVec2 to, int layer) {
    return Moved(FromRect(name, owner, PictureOf(body), layer), from, to);
}

// The box mirrored about the upright line at x.
LayoutBox MirroredAbout(LayoutBox box, float x) {
    const int across = int(std::lround(2 * x));
    const int left = box.left;
    box.left = across - box.right;
    box.right = across - left;
    return box;
}

// Kinds she carries, one of each look: the tray's items take the picture of the kind they hold.
constexpr int32_t kCarriedKinds[] = {0x4, 0x5, TItem::kFruit1, TItem::kCoconut, TItem::kJuice1, 0xE0800};

// Her tray with every slot full where she stands now, on the side she holds it now: the cloud
// of a full tray and the items in it, each item as large as the largest carried picture.
std::vector<LayoutBox> FullTray(const TWaiter& waiter) {
    std::vector<LayoutBox> tray;
    const int32_t count = waiter.GetCapacity();
    const OC50::TSpritePtr cloud = waiter.GetCloud(count - 1);
    if (!cloud)
        return tray;
    const int layer = OC50::SaturateToInt32(waiter.GetPosition().y) + 1;
    tray.push_back(FromRect("the tray cloud", "waiter", PictureOf(cloud), layer));
    for (int32_t slot = 0; slot < count; ++slot) {
        TRect drawn(0, 0, 0, 0);
        bool any = false;
        for (const int32_t kind : kCarriedKinds) {
            TItem item(waiter.GetPosition() + waiter.ItemOffset(count, slot), kind);
            item.SetScale(waiter.GetItemScale());
            AddRect(drawn, any, PictureOf(item.GetSprite()));
        }
        tray.push_back(FromRect("the tray item " + std::to_string(slot + 1), "waiter", drawn, layer));
    }
    return tray;
}

// The box as if it drew over the other, whatever their layers: what the two share hides one of them.
LayoutBox DrawnOver(LayoutBox box, const LayoutBox& other) {
    box.layer = std::max(box.layer, other.layer + 1);
    return box;
}

std::string PointText(TVec2 p) {
    return "(" + std::to_string(int(std::lround(p.x))) + "," + std::to_string(int(std::lround(p.y))) + ")";
}

void Append(std::vector<std::string>& to, const std::string& rule, const std::vector<std::string>& problems) {
    for (const std::string& problem : problems)
        to.push_back(rule + ": " + problem);
}

std::vector<LayoutBox> Joined(std::initializer_list<const std::vector<LayoutBox>*> lists) {
    std::vector<LayoutBox> all;
    for (const auto* list : lists)
        all.insert(all.end(), list->begin(), list->end());
    return all;
}

} // namespace

bool CloudDrawnLeft(const TWaiter& waiter) {
    const OC50::TSpritePtr cloud = waiter.GetCloud(0);
    return cloud && (cloud->GetDrawSpec().flags & OC50::TDrawSpec::kDrawFlipHorizontal) != 0;
}

LevelLayout MeasureLevel() {
    LevelLayout layout;
    TAppLevelSession* session = TAppLevelSession::Get();
    TStationHolder* stations = session ? session->GetStationHolder() : nullptr;
    TCharacterHolder* characters = session ? session->GetCharacterHolder() : nullptr;
    TPathGraph* graph = session ? session->GetPathGraph() : nullptr;
    if (!stations || !characters || !graph)
        return layout;

    std::map<std::string, TVec2> workPoints;
    // The sides she holds her tray cloud on at each point, one for each station she works there.
    std::map<std::string, std::set<bool>> cloudSidesAt;
    TWaiter* waiter = characters->GetWaiter();
    const auto workPoint = [&](TStation& station) {
        const TString& point = station.GetControlPoint();
        if (point.IsEmpty())
            return;
        const TVec2 at = graph->GetPointByName(point);
        workPoints[Str(point)] = at;
        if (waiter)
            cloudSidesAt[Str(point)].insert(waiter->HoldsCloudLeft(station, at));
    };
    // The pictures of the stations worked from each point.
    std::map<std::string, std::vector<LayoutBox>> worked;
    // Where the items fetched at each point show up.
    std::map<std::string, std::vector<LayoutBox>> itemPlacesAt;
    const auto itemPlace = [&](TStation& station, const LayoutBox& place) {
        if (place.IsEmpty())
            return;
        layout.keptClear.push_back(place);
        if (!station.GetControlPoint().IsEmpty())
            itemPlacesAt[Str(station.GetControlPoint())].push_back(place);
    };
    const auto workedFrom = [&](TStation& station, const LayoutBox& look) {
        const std::string point = Str(station.GetControlPoint());
        std::vector<LayoutBox>& looks = worked[point];
        if (!point.empty() &&
            std::none_of(looks.begin(), looks.end(), [&](const LayoutBox& b) { return b.name == look.name; }))
            looks.push_back(look);
    };

    // The bar: the counter, its blender and places show as one; each place is a target.
    TBarCounter* counter = stations->GetBarCounter();
    TRect bar(0, 0, 0, 0);
    bool barShown = false;
    std::vector<TStation*> barParts;
    if (counter) {
        AddGraphics(counter->GetGraphics(), bar, barShown);
        AddWorkingParts(counter->GetGraphics(), "bar_counter", counter->GetLayer(), layout.keptClear);
        for (int32_t i = 0; i < counter->GetPlaceCount(); ++i) {
            TItemTray* place = counter->GetPlace(i);
            layout.targets.push_back(PlaceTarget(*place, KindName(*place)));
            AddGraphics(place->GetGraphics(), bar, barShown);
            AddWorkingParts(place->GetGraphics(), KindName(*place), place->GetLayer(), layout.keptClear);
            workPoint(*place);
            itemPlace(*place, PlaceWithItem(*place));
            barParts.push_back(place);
        }
    }

    for (const auto& owned : stations->GetObjects()) {
        TObject& object = *owned;
        if (dynamic_cast<TInteriorObject*>(&object))
            continue;
        auto* station = dynamic_cast<TStation*>(&object);
        if (!station)
            continue;
        const std::string name = KindName(object);
        AddWorkingParts(station->GetGraphics(), name, object.GetLayer(), layout.keptClear);
        // The bar blender and the drink plates stand on the counter: they show as the bar.
        if (dynamic_cast<TBarBlender*>(station) || dynamic_cast<TDrinkPlate*>(station)) {
            AddStation(*station, bar, barShown);
            workPoint(*station);
            if (dynamic_cast<TDrinkPlate*>(station)) {
                layout.targets.push_back(FromRect(name, name, Polygon(object), object.GetLayer()));
                layout.keptClear.push_back(layout.targets.back());
                barParts.push_back(station);
            }
            continue;
        }
        TRect look(0, 0, 0, 0);
        bool shown = false;
        AddStation(*station, look, shown);
        if (auto* tree = dynamic_cast<TTree*>(station))
            for (int32_t slot = 0; slot < tree->GetSlotCount(); ++slot)
                if (TFruit* fruit = tree->GetFruit(slot))
                    AddGraphics(fruit->GetGraphics(), look, shown);
        layout.looks.push_back(FromRect(name, name, look, object.GetLayer()));
        workedFrom(*station, layout.looks.back());
        if (dynamic_cast<TStandStation*>(station) && station->GetGraphics())
            if (TSpriteSystemElement* opens = station->GetGraphics()->FindElement(TString("station")))
                itemPlace(*station, FromRect("the item in " + name, name, ChangingPartOf(opens->GetSprite()),
                                             object.GetLayer()));
        // The ice box's finished iced drink and the cooler's ready glass.
        if (auto* ice = dynamic_cast<TIceSt*>(station))
            itemPlace(*station, IcedDrinkPlace(*ice, name));
        // The glass stands on the cooler's own picture, which she may cover in part while she works
        // it (as any station she works); only her tray must leave it in sight.
        if (dynamic_cast<TCooler*>(station) && station->GetGraphics())
            if (TSpriteSystemElement* glass = station->GetGraphics()->FindElement(TString("glass_water")))
                layout.keptClear.push_back(FromRect("the glass of " + name, name, PictureOf(glass->GetSprite()),
                                                    object.GetLayer()));
        // A monkey table takes no click itself: its monkey does (added where it waits).
        if (object.GetType() != kMonkeyTable)
            layout.targets.push_back(FromRect(name, name, Polygon(object), object.GetLayer()));
        workPoint(*station);
    }
    if (counter) {
        layout.looks.push_back(FromRect("the bar", "bar", bar, counter->GetLayer()));
        for (TStation* part : barParts)
            workedFrom(*part, layout.looks.back());
    }

    // The juice bar: the engine with its blenders, icons and places shows as one; the engine
    // and each place are targets.
    if (TBlenderEngine* engine = stations->GetBlenderEngine()) {
        TRect look(0, 0, 0, 0);
        bool shown = false;
        AddStation(*engine, look, shown);
        AddGraphics(engine->GetIcons(), look, shown);
        AddWorkingParts(engine->GetGraphics(), "blender_engine", engine->GetLayer(), layout.keptClear);
        for (int32_t i = 0; i < engine->GetBlenderCount(); ++i) {
            TBlender& blender = *engine->GetBlender(i);
            AddStation(blender, look, shown);
            AddWorkingParts(blender.GetGraphics(), KindName(blender) + " " + std::to_string(i + 1), blender.GetLayer(),
                            layout.keptClear);
        }
        layout.targets.push_back(FromRect("blender_engine", "blender_engine", Polygon(*engine), engine->GetLayer()));
        workPoint(*engine);
        for (int32_t i = 0; i < engine->GetPlaceCount(); ++i) {
            TItemTray* place = engine->GetPlace(i);
            layout.targets.push_back(PlaceTarget(*place, KindName(*place)));
            AddGraphics(place->GetGraphics(), look, shown);
            AddWorkingParts(place->GetGraphics(), KindName(*place), place->GetLayer(), layout.keptClear);
            workPoint(*place);
            itemPlace(*place, PlaceWithItem(*place));
        }
        layout.looks.push_back(FromRect("the juice bar", "blender_engine", look, engine->GetLayer()));
        workedFrom(*engine, layout.looks.back());
    }

    // The waiter where she starts and at every point she works a station from.
    if (waiter) {
        workPoints["character_start"] = graph->GetPointByName(TString("character_start"));
        layout.walker = Moved(FromRect("the waiter walking", "waiter", ShownPartOf(waiter->GetBody()), 0),
                              waiter->GetPosition(), TVec2(0.0f, 0.0f));
        // Her routes between those points, link by link.
        const std::vector<TVec2>& points = graph->GetPoints();
        const auto indexOf = [&points](TVec2 at) {
            for (size_t i = 0; i < points.size(); ++i)
                if (points[i].x == at.x && points[i].y == at.y)
                    return int32_t(i);
            return int32_t(-1);
        };
        std::set<std::pair<int32_t, int32_t>> links;
        for (const auto& [fromName, from] : workPoints)
            for (const auto& [toName, to] : workPoints) {
                int32_t at = indexOf(from);
                const int32_t end = indexOf(to);
                for (size_t hops = 0; at >= 0 && end >= 0 && at != end && hops < points.size(); ++hops) {
                    const int32_t next = graph->GetNextHop(at, end);
                    if (next < 0 || next >= int32_t(points.size()))
                        break;
                    links.insert({std::min(at, next), std::max(at, next)});
                    at = next;
                }
            }
        for (const auto& [a, b] : links)
            layout.walks.push_back({"her walk from " + PointText(points[size_t(a)]) + " to " + PointText(points[size_t(b)]),
                                    points[size_t(a)].x, points[size_t(a)].y, points[size_t(b)].x, points[size_t(b)].y});
        // Laid at each point to be measured, her cloud is held as before afterwards.
        const bool heldLeft = CloudDrawnLeft(*waiter);
        const TVec2 heldShift = waiter->GetCloudShift();
        for (const auto& [point, at] : workPoints) {
            layout.waiter.push_back(FigureAt("the waiter at " + point + " " + PointText(at), "waiter",
                                             waiter->GetBody(), waiter->GetPosition(), at,
                                             OC50::SaturateToInt32(at.y)));
            const LayoutBox& shown = layout.waiter.back();
            const LayoutBox figure =
                Moved(FromRect(shown.name, shown.owner, ShownPartOf(waiter->GetBody()), shown.layer),
                      waiter->GetPosition(), at);
            for (const LayoutBox& look : worked[point])
                layout.atWork.push_back({look, figure});
            for (const LayoutBox& place : itemPlacesAt[point])
                layout.itemPlaces.push_back({place, figure});
            // Her full tray, as she draws it, on each side she holds it there.
            // Taken as drawn now, on her right and moved as the point moves it.
            const float x = waiter->GetPosition().x;
            for (LayoutBox tray : FullTray(*waiter)) {
                tray.name += " of " + shown.name;
                const LayoutBox right =
                    Moved(CloudDrawnLeft(*waiter) ? MirroredAbout(tray, x) : tray, waiter->GetCloudShift(),
                          waiter->CloudShiftAt(TString(point.c_str())));
                for (const bool left : cloudSidesAt[point])
                    layout.trays.push_back(Moved(left ? MirroredAbout(right, x) : right, waiter->GetPosition(), at));
            }
            // The cloud's tail as she lays it there, on each side, and her head, where it ends.
            const LayoutBox head = Moved(FromRect("the head of " + shown.name, "waiter",
                                                  ShownPartOf(waiter->GetBody(), kHeadPart), shown.layer),
                                         waiter->GetPosition(), at);
            for (const bool left : cloudSidesAt[point]) {
                waiter->SetCloudPlace(left, waiter->CloudShiftAt(TString(point.c_str())));
                LayoutBox last;
                for (int32_t puff = 0; puff < TWaiter::kTailPuffs; ++puff)
                    if (const OC50::TSpritePtr sprite = waiter->GetTailPuff(puff)) {
                        last = Moved(FromRect("the tail puff " + std::to_string(puff + 1) + " of " + shown.name +
                                                  (left ? " (cloud on her left)" : ""),
                                              "waiter", PictureOf(sprite),
                                              OC50::SaturateToInt32(waiter->GetPosition().y) + 1),
                                     waiter->GetPosition(), at);
                        layout.trays.push_back(last);
                    }
                // A cloud without a tail ends nowhere: the check names it.
                if (waiter->GetCloud(waiter->GetCapacity() - 1))
                    layout.tails.push_back(
                        {last.IsEmpty() ? LayoutBox{"no tail of the tray cloud of " + shown.name, "waiter"}
                                        : qztest::BoxAround("the end of " + last.name, "waiter",
                                                            0.5f * float(last.left + last.right),
                                                            0.5f * float(last.top + last.bottom), 1, 1),
                         head});
            }
            waiter->SetCloudPlace(heldLeft, heldShift);
        }
    }
    if (TBartender* bartender = characters->GetBartender())
        layout.staying.push_back(FromRect("the bartender", "bar", PictureOf(bartender->GetBody()),
                                          bartender->GetLayer()));
    if (TDog* dog = characters->GetDog()) {
        const TVec2 sits = graph->GetPointByName(TString("dog_start"));
        layout.staying.push_back(FigureAt("the dog at dog_start " + PointText(sits), "dog", dog->GetBody(),
                                          dog->GetPosition(), sits, OC50::SaturateToInt32(sits.y)));
    }

    if (TGame* game = LevelWindow()) {
        if (TLevelHud* hud = game->GetHud()) {
            if (TTimerPanel* timer = hud->GetTimerPanel())
                layout.hud.push_back(FromRect("the HUD's timer panel", "hud", PictureOf(timer->GetPanel()), 5000));
            if (TStatusPanel* status = hud->GetStatusPanel()) {
                layout.hud.push_back(
                    FromRect("the HUD's status panel", "hud", PictureOf(status->GetStatusImage()), 5000));
                layout.hud.push_back(FromRect("the HUD's goal panel", "hud", PictureOf(status->GetGoalImage()), 5000));
                layout.hud.push_back(
                    FromRect("the HUD's score panel", "hud", PictureOf(status->GetScoreImage()), 5000));
                layout.hud.push_back(
                    FromRect("the HUD's tasks panel", "hud", PictureOf(status->GetTasksImage()), 5000));
            }
        }
        // Shown while hints wait; any level may have them.
        if (OC50::TWindow* button = game->FindChild(TString("tutorials_off"), -1))
            layout.hud.push_back(FromRect("the hints-off button", "hud", button->GetGlobalRect(), 5000));
    }

    if (TResourceManager* resources = TResourceManager::GetInstance())
        if (TiXmlDocument* effects = resources->GetXmlDocument(TString("config/fx_params.xml")))
            if (const TiXmlElement* root = effects->FirstChildElement("effects"))
                for (const char* banner : kRunningBanners) {
                    const TiXmlElement* element = root->FirstChildElement(banner);
                    const TiXmlElement* ribbon = element ? element->FirstChildElement("stretching_sprite") : nullptr;
                    if (!ribbon)
                        continue;
                    // Full grown, its anchor on its place.
                    const TFXTimedStretchingSprite grown(ribbon);
                    const TVec2 at = RangedPlace(ribbon, "position");
                    const TVec2 anchor = RangedPlace(ribbon, "anchor");
                    const float left = at.x - anchor.x;
                    const float top = at.y - anchor.y;
                    layout.banners.push_back(FromRect(std::string("the ribbon of ") + banner, banner,
                                                      TRect(int(std::floor(left)), int(std::floor(top)),
                                                            int(std::ceil(left + grown.GetWidth())),
                                                            int(std::ceil(top + grown.GetHeight()))),
                                                      AttributeInt(ribbon, "layer")));
                }

    const std::vector<TVec2>& points = graph->GetPoints();
    for (size_t i = 0; i < points.size(); ++i)
        layout.walkPoints.push_back(qztest::BoxAround("walk point " + std::to_string(i) + " " + PointText(points[i]),
                                                      "", points[i].x, points[i].y, 2, 2));
    for (int32_t table = 0; table < TCharacterHolder::kTableCount; ++table)
        for (const auto& [arrival, guest] : characters->GetLine(table))
            layout.lineGuests.push_back(qztest::BoxAround("a guest of line " + std::to_string(table + 1) + " at " +
                                                              PointText(guest->GetPosition()),
                                                          "", guest->GetPosition().x, guest->GetPosition().y, 2, 2));
    for (const auto& object : stations->GetObjects())
        if (object->GetType() == kTable)
            layout.tablesExpected.push_back(object->GetIndex());
    for (int32_t slot = 0; slot < TCharacterHolder::kMonkeySlotCount; ++slot)
        if (!characters->GetMonkeyLine(slot).empty() || characters->GetMonkey(slot))
            layout.monkeysExpected.push_back(slot);
    AddGuestsAndMonkeys(layout);
    return layout;
}

void AddGuestsAndMonkeys(LevelLayout& layout) {
    TAppLevelSession* session = TAppLevelSession::Get();
    TCharacterHolder* characters = session ? session->GetCharacterHolder() : nullptr;
    TPathGraph* graph = session ? session->GetPathGraph() : nullptr;
    if (!characters || !graph)
        return;
    const auto seen = [](const std::vector<int>& list, int n) {
        return std::find(list.begin(), list.end(), n) != list.end();
    };
    for (int32_t table = 0; table < TCharacterHolder::kTableCount; ++table) {
        TCustomer* guest = characters->GetTableCustomer(table);
        if (!guest || seen(layout.tablesSeen, table) || guest->GetState() < TCustomer::kMenuWait ||
            guest->GetState() > TCustomer::kPayWait)
            continue;
        layout.tablesSeen.push_back(table);
        const std::string owner = "table " + std::to_string(table + 1);
        layout.served.push_back(FromRect("the guest at " + owner, owner, PictureOf(guest->GetBody()),
                                         guest->GetBody()->GetLayer()));
        layout.staying.push_back(layout.served.back());
        TRect cloud(0, 0, 0, 0);
        bool shown = false;
        AddGraphics(guest->GetCloud(), cloud, shown);
        layout.clouds.push_back(FromRect("the cloud of " + owner, owner, cloud, guest->GetCloud()->GetLayer()));
        if (const OC50::TAnimatedSpritePtr mood = DrawnMood(*guest))
            layout.moods.push_back(FromRect("the mood of " + owner, owner, PictureOf(mood), mood->GetLayer()));
        for (const char* badge : {"cloud_number01", "cloud_number02"})
            if (TSpriteSystemElement* element = guest->GetCloud()->FindElement(TString(badge)))
                if (const OC50::TSpritePtr& sprite = element->GetSprite())
                    layout.badges.push_back(FromRect(std::string(badge) + " of the cloud of " + owner, owner,
                                                     PictureOf(sprite), sprite->GetLayer()));
    }
    for (int32_t slot = 0; slot < TCharacterHolder::kMonkeySlotCount; ++slot) {
        TMonkey* monkey = characters->GetMonkey(slot);
        if (!monkey || seen(layout.monkeysSeen, slot) || monkey->GetState() != TMonkey::kOrderWait)
            continue;
        const TVec2 place = graph->GetPointByName(TString::Format("monkey_place%02d", int(slot + 1)));
        if (monkey->GetPosition().x != place.x || monkey->GetPosition().y != place.y)
            continue;
        layout.monkeysSeen.push_back(slot);
        const std::string owner = "monkey_table " + std::to_string(slot + 1);
        layout.served.push_back(FromRect("the monkey at its place " + PointText(place), owner,
                                         PictureOf(monkey->GetBody()), monkey->GetLayer()));
        layout.staying.push_back(layout.served.back());
        layout.targets.push_back(FromRect(owner + "'s monkey", owner, Polygon(*monkey), monkey->GetLayer()));
        layout.monkeys.push_back(FromRect("the monkey of " + owner + " as it shows", owner,
                                          ShownPartOf(monkey->GetBody()), monkey->GetLayer()));
        TRect cloud(0, 0, 0, 0);
        bool shown = false;
        AddGraphics(monkey->GetCloud(), cloud, shown);
        layout.clouds.push_back(FromRect("the cloud of " + owner, owner, cloud, monkey->GetCloud()->GetLayer()));
    }
}

bool SeenEveryGuestAndMonkey(const LevelLayout& layout) {
    return layout.tablesSeen.size() >= layout.tablesExpected.size() &&
           layout.monkeysSeen.size() >= layout.monkeysExpected.size();
}

std::vector<std::string> CheckOnScreenAndClearOfHud(const LevelLayout& layout) {
    std::vector<std::string> problems;
    const LayoutBox screen{"the screen", "", 0, 0, 1024, 768, 0};
    const std::vector<LayoutBox> needed = Joined(
        {&layout.targets, &layout.clouds, &layout.staying, &layout.waiter, &layout.walkPoints, &layout.lineGuests});
    Append(problems, "off the screen", qztest::Outside(needed, screen));
    // Nothing the player needs lies under the HUD.
    Append(problems, "under the HUD", qztest::Overlaps(needed, layout.hud));
    return problems;
}

std::vector<std::string> CheckLevelLayout(const LevelLayout& layout) {
    std::vector<std::string> problems = CheckOnScreenAndClearOfHud(layout);
    Append(problems, "target", qztest::TooSmall(layout.targets, kLeastTarget, kLeastTarget));
    Append(problems, "targets", qztest::Overlaps(layout.targets));
    // A click on a guest or a waiting monkey serves it.
    Append(problems, "served", qztest::Unpointable(layout.served, layout.targets));
    // Clouds cover nothing but their own guest or monkey and table.
    Append(problems, "clouds", qztest::Overlaps(layout.clouds));
    Append(problems, "cloud",
           qztest::Overlaps(layout.clouds, Joined({&layout.targets, &layout.looks, &layout.staying, &layout.waiter})));
    // The ones who stand somewhere stand apart, and the waiter stands apart from them wherever
    // she works; nobody stands behind a station's picture but the waiter behind the one she
    // works, and those who stay cover none.
    Append(problems, "figures", qztest::Overlaps(layout.staying));
    Append(problems, "figures", qztest::Overlaps(layout.waiter, layout.staying));
    Append(problems, "hidden", qztest::Hidden(layout.staying, layout.looks, kFigureCoverable));
    for (const LayoutBox& waiter : layout.waiter) {
        std::vector<LayoutBox> others;
        for (const LayoutBox& look : layout.looks)
            if (std::none_of(layout.atWork.begin(), layout.atWork.end(), [&](const LevelLayout::AtWork& work) {
                    return work.figure.name == waiter.name && work.station.name == look.name;
                }))
                others.push_back(look);
        Append(problems, "hidden", qztest::Hidden({waiter}, others, kFigureCoverable));
    }
    Append(problems, "figure over a station", qztest::Overlaps(layout.staying, layout.looks));
    // Both stay in sight while she works a station: she before it, or it before her, covers no
    // more than half of the other (her figure as its pixels show it).
    for (const LevelLayout::AtWork& work : layout.atWork) {
        Append(problems, "waiter over her station",
               qztest::Hidden({work.station}, {work.figure}, kWorkCoverable));
        Append(problems, "station over its waiter",
               qztest::Hidden({work.figure}, {work.station}, kWorkCoverable));
    }
    // She stands clear of where the item she fetches appears: it draws over her no higher than
    // her waist (a box she works from behind), never over her face and chest.
    for (const LevelLayout::ItemPlace& fetch : layout.itemPlaces) {
        Append(problems, "waiter over an item's place",
               qztest::Hidden({fetch.place}, {fetch.figure}, kItemPlaceCoverable));
        LayoutBox upper = fetch.figure;
        upper.name = "the face and chest of " + fetch.figure.name;
        upper.bottom = upper.top + upper.Height() / 2;
        Append(problems, "item's place over the waiter",
               qztest::Hidden({fetch.place}, {DrawnOver(upper, fetch.place)}, kItemPlaceCoverable));
    }
    // Wherever she works, her full tray meets no item's place nor drink plate of any station,
    // and no part of the HUD.
    for (const LayoutBox& tray : layout.trays)
        for (const LayoutBox& place : layout.keptClear)
            Append(problems, "tray over an item's place",
                   qztest::Hidden({place}, {DrawnOver(tray, place)}, kItemPlaceCoverable));
    Append(problems, "tray under the HUD", qztest::Overlaps(layout.trays, layout.hud));
    // The cloud's tail ends by her head, wherever she holds it.
    for (const LevelLayout::CloudTail& tail : layout.tails) {
        if (tail.tip.IsEmpty()) {
            problems.push_back("tail: " + tail.tip.name);
            continue;
        }
        const int dx = std::max({tail.head.left - tail.tip.right, tail.tip.left - tail.head.right, 0});
        const int dy = std::max({tail.head.top - tail.tip.bottom, tail.tip.top - tail.head.bottom, 0});
        if (dx > kTailReach || dy > kTailReach)
            problems.push_back("tail: " + tail.tip.Describe() + " lies " + std::to_string(dx) + "," +
                               std::to_string(dy) + " px off " + tail.head.Describe());
    }
    // Nor a monkey waiting at its place.
    Append(problems, "tray over a monkey", qztest::Overlaps(layout.trays, layout.monkeys));
    // A cloud shows one count of its orders: the badges shown together lie one over the other.
    std::map<std::string, std::vector<std::string>> inSight;
    for (const LayoutBox& badge : layout.badges)
        if (std::none_of(layout.badges.begin(), layout.badges.end(), [&](const LayoutBox& over) {
                return over.owner == badge.owner && over.layer > badge.layer && over.left <= badge.left &&
                       over.top <= badge.top && over.right >= badge.right && over.bottom >= badge.bottom;
            }))
            inSight[badge.owner].push_back(badge.Describe());
    for (const auto& [cloud, shown] : inSight)
        if (shown.size() > 1) {
            std::string line = "badges: the cloud of " + cloud + " shows " + std::to_string(shown.size()) + " at once:";
            for (const std::string& badge : shown)
                line += " " + badge;
            problems.push_back(line);
        }
    // The banners of a running level hide no order, bill or mood.
    Append(problems, "banner", qztest::Overlaps(layout.banners, Joined({&layout.clouds, &layout.moods})));
    // Stations do not cover each other.
    Append(problems, "stations", qztest::Overlaps(layout.looks));
    for (const LayoutBox& box : Joined({&layout.targets, &layout.looks, &layout.waiter, &layout.staying, &layout.clouds}))
        if (box.layer >= kEffectsBand)
            problems.push_back("layer: " + box.Describe() + " draws at " + std::to_string(box.layer) +
                               ", in the effects' band");
    return problems;
}

std::vector<LayoutBox> MeasureHintBubbles() {
    std::vector<LayoutBox> boxes;
    TResourceManager* resources = TResourceManager::GetInstance();
    const TString path = TString::Format("config/hints/level%02d.xml", GetLevelNumber());
    TiXmlDocument* document = resources ? resources->GetXmlDocument(path) : nullptr;
    const TiXmlElement* root = document ? document->FirstChildElement("root") : nullptr;
    for (const TiXmlElement* script = root ? root->FirstChildElement() : nullptr; script;
         script = script->NextSiblingElement()) {
        const TiXmlElement* element = script->FirstChildElement("panel");
        if (!element)
            continue;
        const std::string owner = std::string(path.CStr()) + " " + script->Value();
        const TPanelHint panel(element);
        boxes.push_back(FromRect("the bubble of " + owner, owner, PictureOf(panel.GetPanelSprite()), 5000));
        const OC50::TAnimatedSpritePtr arrow = DrawnChildOf<OC50::TAnimatedSprite>(panel.GetPanelSprite());
        if (arrow && arrow->IsVisible())
            boxes.push_back(FromRect("the arrow of " + owner, owner, PictureOf(arrow), 5000));
    }
    return boxes;
}

std::vector<std::string> CheckHintBubbles(const LevelLayout& layout, const std::vector<LayoutBox>& hints) {
    std::vector<LayoutBox> bubbles, arrows;
    for (const LayoutBox& box : hints)
        (box.name.rfind("the arrow", 0) == 0 ? arrows : bubbles).push_back(box);
    std::vector<std::string> problems;
    // Nothing the player watches while a bubble is up lies under it: the guests, their clouds and
    // moods, the stations, the HUD, and the waiter where she works and on her way there.
    Append(problems, "hint bubble",
           qztest::Overlaps(bubbles, Joined({&layout.served, &layout.clouds, &layout.moods, &layout.looks,
                                             &layout.hud, &layout.walkPoints})));
    for (const LayoutBox& bubble : bubbles)
        for (const LevelLayout::Walk& walk : layout.walks) {
            const float dx = walk.toX - walk.fromX, dy = walk.toY - walk.fromY;
            const int steps = std::max(1, int(std::ceil(std::max(std::fabs(dx), std::fabs(dy)) / 4.0f)));
            for (int step = 0; step <= steps; ++step) {
                const float t = float(step) / float(steps);
                const LayoutBox her =
                    Moved(layout.walker, TVec2(0.0f, 0.0f), TVec2(walk.fromX + dx * t, walk.fromY + dy * t));
                if (qztest::SharedArea(bubble, her) > 0) {
                    problems.push_back("hint bubble: " + bubble.Describe() + " hides the waiter on " + walk.name);
                    break;
                }
            }
        }
    Append(problems, "hint arrow", qztest::Overlaps(arrows, Joined({&layout.served, &layout.clouds, &layout.moods})));
    return problems;
}

} // namespace qzgametest

// The game's attribute readers on arbitrary text: numbers, points, rectangles, colours, splits,
// paths and hit polygons; then the text as an XML document whose elements load as store states
// and game objects, and the first line as every store attribute of one element.
#include "core/foundation/TXmlDocument.h"
#include "game/core/level/TBoundingBox.h"
#include "game/core/level/TObject.h"
#include "game/core/player/TStoreState.h"
#include "game/core/data/game_utils.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

using OC50::TString;
using OC50::TVec2;

namespace {

// Stubs for the type and the update let the base class's loading and hit test run without any real
// game object.
class FuzzObject : public TObject {
public:
    int32_t GetType() override { return 0; }
    void Update(float) override {}
};

// The last part of the harness gives all of these names the same text. A store attribute missing
// here is reached only when an input spells its name itself.
const char* const kStoreAttributes[] = {
    "waiter_tray_capacity", "drink_places_amount", "drinks_amount", "bar_blender", "fruits_amount01",
    "fruits_amount02", "coconuts_amount", "blenders_amount", "blender", "juice_places_amount",
    "ice_boxes_amount", "ice_box", "water_st", "ice_cream_st", "soda_st", "pipes_amount", "furniture",
    "tables", "wall", "floor_customers", "floor_waiter", "salute"};

// Whatever was loaded must survive the stored form: the bytes have to be accepted again and give
// an equal state, or the run aborts. Past that check back equals s, so Max and StepUp work on two
// equal states. The element may be null, as in the harness's last call.
void LoadStoreState(const TiXmlElement* element) {
    TStoreState s;
    s.LoadFromXml(element);
    TStoreState back;
    const TStoreState::TStored bytes = s.ToStored();
    if (!back.FromStored(bytes.data(), bytes.size()) || !(back == s))
        std::abort();
    TStoreState limit = s.Max(back);
    s.StepUp(limit);
}

void ReadText(const TString& text) {
    // These loops end only if each parse moves the cursor on, even over text that is no number; a
    // reader that stays put shows up as a hang.
    TTextCursor floats(text);
    while (!floats.AtEnd())
        ParseFloatToken(floats, 0.0f);
    TTextCursor ints(text);
    while (!ints.AtEnd())
        ParseIntToken(ints, 0);
    ParseVec2(text);
    ParseIntPoint(text, OC50::TPoint(1, 2));
    ParseIntRect(text, OC50::TRect(1, 2, 3, 4));
    ParseColor(text);
    GetExtension(text);
    RemoveExtension(text, TString(".png"));
    // The empty separator matches no character and "::" is longer than one, so both edge cases of
    // the split run beside the ordinary ones.
    for (const char* separator : {";", ",", "", "::"}) {
        std::vector<TString> pieces;
        SplitString(text, TString(separator), pieces, true);
    }
    TBoundingBox box;
    // The outcome of Parse is not checked, so the polygon test also runs on whatever a malformed
    // text leaves in the box.
    box.Parse(text);
    for (const TVec2& p : {TVec2(0, 0), TVec2(5, 5), TVec2(-3, 100)})
        PointInPolygon(p, TVec2(1, 1), box);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size > (1u << 16))
        return 0;
    // The fuzzer's bytes carry no terminating NUL; the copy adds one, which the c_str() calls
    // below rely on.
    const std::string input(reinterpret_cast<const char*>(data), size);
    // TString holds text up to its first NUL, as attribute texts do.
    const TString text(input.c_str());
    ReadText(text);

    OC50::TXmlDocument doc;
    doc.Parse(input.c_str());
    int visited = 0;
    // The increment also runs on continue, so the cap of 1000 counts every node visited, whether
    // the walk went down or sideways.
    for (TiXmlNode* node = doc.FirstChildElement(); node && visited < 1000; ++visited) {
        TiXmlElement* element = node->ToElement();
        if (element) {
            LoadStoreState(element);
            FuzzObject object;
            object.LoadFromXml(element);
            object.HitTest(TVec2(5, 5));
        }
        // Depth first through the elements.
        if (TiXmlNode* child = node->FirstChildElement()) {
            node = child;
            continue;
        }
        // Climbs until a node has a next sibling, and ends the walk below the document itself. In
        // <a><b/><c/></a> the order is a, b, c; from c it climbs to a, whose parent is the
        // document, so node becomes null.
        while (node && !node->NextSiblingElement())
            node = node->Parent() && node->Parent() != &doc ? node->Parent() : nullptr;
        if (node)
            node = node->NextSiblingElement();
    }

    // Without a newline find gives npos, and substr then takes the whole input.
    const std::string firstLine = input.substr(0, input.find('\n'));
    TiXmlElement element("state");
    for (const char* name : kStoreAttributes)
        element.SetAttribute(name, firstLine.c_str());
    element.SetAttribute("bbox", firstLine.c_str());
    element.SetAttribute("position", firstLine.c_str());
    element.SetAttribute("layer", firstLine.c_str());
    LoadStoreState(&element);
    FuzzObject object;
    object.LoadFromXml(&element);
    LoadStoreState(nullptr);
    return 0;
}

/*
 * Turns a parsed Collada document into meshes, skinned models, skeletons, effects and animations,
 * all within the reader's constructor. Geometries come first, then visual scenes, then animations;
 * scenes pull in controllers, images, effects and materials when first needed. Sources become
 * arrays and accessors kept by id, and later steps hold pointers into those tables. Two budgets
 * taken from the text length, one for lists and one for what scenes copy, bound what the numbers
 * in a document can make the reader allocate. A reported failure clears mSuccess, but what was
 * already made stays listed.
 */
#include "core/3d/scene/TDaeReader.h"

#include "core/3d/scene/T3dEffect.h"
#include "core/3d/scene/TBone.h"
#include "core/3d/scene/TMesh.h"
#include "core/3d/scene/TMeshImpl.h"
#include "core/3d/scene/TSkeleton.h"
#include "core/3d/scene/TSkinMesh.h"
#include "core/3d/scene/TSkinnedModel.h"
#include "core/3d/scene/dae_text.h"
#include "core/3d/scene/quaternion.h"
#include "core/foundation/TAssetManager.h"
#include "core/foundation/TColor.h"
#include "core/foundation/TColor32.h"
#include "core/foundation/TXmlDocument.h"
#include "core/foundation/log.h"
#include "core/render/TRenderState.h"
#include "core/render/TSurfaceTexture.h"
#include "core/render/TTexture.h"
#include "core/render/TVertexSet.h"

#include <tinyxml.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <initializer_list>
#include <limits>
#include <string>
#include <unordered_map>
#include <utility>

namespace OC50 {

namespace {

// Indices are 16-bit: a primitive may make this many distinct vertices.
constexpr std::size_t kDaeMaxVertices = 65536;
// A geometry's meshes register as its id followed by "_" while the name is taken; past this
// many the name would only grow with every mesh, so the mesh keeps its composed name only.
constexpr int kDaeMaxNameSuffix = 256;
// Stands for an absent input in a vertex key: no index of a present input mixes with it.
constexpr int32_t kDaeAbsentIndex = std::numeric_limits<int32_t>::min();
// Node walks go no deeper than the XML reader nests elements.
constexpr int kDaeMaxNodeDepth = TXmlDocument::MaxNestingDepth;
// A skinned vertex keeps this many influences.
constexpr std::size_t kDaeMaxInfluences = 4;

// An absent attribute reads as an empty string, so callers can compare it or build a TString from
// it without a null check. Absent and empty attributes cannot be told apart afterwards.
const char* DaeAttribute(const TiXmlElement& element, const char* name) {
    const char* value = element.Attribute(name);
    return value != nullptr ? value : "";
}

TString DaeText(const TiXmlElement& element) { return ElementText(&element); }

// A reference to another element: its first character (the "#") left out.
TString DaeReference(const char* reference) {
    // "#mesh1" gives "mesh1". The test for an empty text keeps reference + 1 from pointing past
    // the terminator.
    return *reference == '\0' ? TString() : TString(reference + 1);
}

// Calls visit with each child element of that name, in document order.
template <class Visit>
void ForEachDaeChild(const TiXmlElement& parent, const char* name, Visit visit) {
    for (const TiXmlElement* child = parent.FirstChildElement(name); child != nullptr;
         child = child->NextSiblingElement(name))
        visit(*child);
}

// Reads each child element of that name with read(child) and answers all the answers ANDed
// (true when there is none); every child is read whatever an earlier one answered.
template <class Read>
bool ReadEachDaeChild(const TiXmlElement& parent, const char* name, Read read) {
    bool result = true;
    ForEachDaeChild(parent, name, [&](const TiXmlElement& child) {
        if (!read(child)) result = false;
    });
    return result;
}

// The input of a tuple of n indices with something to read: else absent.
TDaeInput UsableDaeInput(const TDaeInput& input, int32_t n) {
    // GetArray is null when the accessor's count is 0, so an accessor without elements counts as
    // absent too. An offset outside 0 to n - 1 would make DaeTupleIndex read an index of another
    // tuple or past the end of the list.
    if (input.accessor == nullptr || input.accessor->GetArray() == nullptr || input.offset < 0 || input.offset >= n)
        return TDaeInput();
    return input;
}

// What makes a vertex distinct while a mesh is assembled: the index of its position, of its normal
// or colour, and of its texture coordinate. Tuples that agree in these three share one vertex,
// even if they differ in an input the vertex layout does not use.
struct TDaeVertexKey {
    std::array<int32_t, 3> index;
    bool operator==(const TDaeVertexKey& other) const { return index == other.index; }
};

struct TDaeVertexKeyHash {
    std::size_t operator()(const TDaeVertexKey& key) const {
        uint64_t h = 1469598103934665603ull;
        // Xor followed by a multiplication makes the order of the indices count, so (1, 2, 0) and
        // (2, 1, 0) are mixed differently. The cast to uint32_t keeps a negative index from
        // spreading its sign over the upper half of h.
        for (int32_t i : key.index) h = (h ^ static_cast<uint32_t>(i)) * 1099511628211ull;
        return static_cast<std::size_t>(h);
    }
};

// Component j of the input's element i; 0 for an absent input.
float DaeInputValue(const TDaeInput& input, int32_t i, int32_t j) {
    // Get checks the range itself and gives zero outside it, so an index from the document that is
    // too large or negative reads as 0 here instead of running past the array.
    return input.accessor != nullptr ? input.accessor->Get(i, j) : 0.0f;
}

// Tuple t starts at t * n in the flat list: with n = 3 and an input at offset 1, tuple 2 reads
// indices[7]. The caller keeps tuple below indices.size() / n, and the input must have passed
// UsableDaeInput so that its offset is below n.
int32_t DaeTupleIndex(const std::vector<int32_t>& indices, std::size_t tuple, int32_t n, const TDaeInput& input) {
    if (input.accessor == nullptr) return kDaeAbsentIndex;
    return indices[tuple * static_cast<std::size_t>(n) + static_cast<std::size_t>(input.offset)];
}

// The vertices of the index tuples, one per distinct (position, second input, texture
// coordinate) triple; fill(vertex, second input's index) sets what the layout adds. False past
// the vertices 16-bit indices can reach.
template <class Vertex, class Fill>
bool AssembleDaeVertices(const std::vector<int32_t>& indices, int32_t n, float unit, const TDaeInput& position,
                         const TDaeReader::TTexCoordInputs& texCoords, const TDaeInput& second, Fill fill,
                         std::vector<Vertex>& vertices, std::vector<uint16_t>& meshIndices,
                         TDaeReader::TVertexOrigins& origins) {
    // A vertex has room for one texture coordinate, so the first set in the container's order that
    // has a usable accessor is taken and the others are ignored.
    TDaeInput texCoord;
    for (const auto& entry : texCoords) {
        if (entry.second.accessor != nullptr) {
            texCoord = entry.second;
            break;
        }
    }
    const int32_t texComponents = texCoord.accessor != nullptr ? texCoord.accessor->GetComponentCount() : 0;

    std::unordered_map<TDaeVertexKey, uint16_t, TDaeVertexKeyHash> made;
    // Indices left over after the last whole tuple are dropped by the division: 10 indices with n
    // = 3 make 3 tuples. The test on n avoids a division by zero.
    const std::size_t tuples = n > 0 ? indices.size() / static_cast<std::size_t>(n) : 0;
    meshIndices.reserve(tuples);
    for (std::size_t t = 0; t < tuples; ++t) {
        const int32_t p = DaeTupleIndex(indices, t, n, position);
        const int32_t s = DaeTupleIndex(indices, t, n, second);
        const int32_t c = DaeTupleIndex(indices, t, n, texCoord);
        const TDaeVertexKey key{{p, s, c}};
        const auto found = made.find(key);
        // A known key only adds an index. Two triangles sharing an edge have 6 tuples but, when
        // the shared corners agree in all three indices, 4 distinct keys: that gives 4 vertices
        // and 6 mesh indices.
        if (found != made.end()) {
            meshIndices.push_back(found->second);
            continue;
        }
        // Tested before the vertex is added: 65536 vertices use the indices 0 to 65535, the whole
        // range of uint16_t, and one more would wrap round to 0 in the cast below.
        if (vertices.size() >= kDaeMaxVertices) return false;
        Vertex vertex;
        vertex.x = unit * DaeInputValue(position, p, 0);
        vertex.y = unit * DaeInputValue(position, p, 1);
        vertex.z = unit * DaeInputValue(position, p, 2);
        fill(vertex, s);
        vertex.u = texComponents >= 1 ? DaeInputValue(texCoord, c, 0) : 0.0f;
        // The vertical coordinate is turned over, so 0.25 becomes 0.75. A set with fewer than two
        // components gives 0 rather than the 1 that turning over a missing value would produce.
        vertex.v = texComponents >= 2 ? 1.0f - DaeInputValue(texCoord, c, 1) : 0.0f;
        const auto index = static_cast<uint16_t>(vertices.size());
        vertices.push_back(vertex);
        made.emplace(key, index);
        // Remembers which vertices were split off from each position index. Skin weights are given
        // per position, and BuildSkinMesh uses this list to hand them to every vertex made from
        // it.
        origins[p].push_back(index);
        meshIndices.push_back(index);
    }
    return true;
}

template <class Map>
const typename Map::mapped_type* FindDaeEntry(const Map& map, const TString& key) {
    // The answer points into the map itself, so it holds only as long as that entry does.
    const auto found = map.find(key);
    return found == map.end() ? nullptr : &found->second;
}

// An array of one kind, by the element's id: read once (parse(count, array) fills it), then
// found again. Either way it becomes the array read last.
template <class T, class Parse>
bool ReadDaeArray(const TiXmlElement& element, TDaeSourceTable& sources, std::map<TString, std::vector<T>>& arrays,
                  std::vector<T>*& last, Parse parse) {
    const TString id(DaeAttribute(element, "id"));
    sources.lastArrayId = id;
    // All three are cleared before one is set, so at most one of them is non-null at any time.
    // ReadAccessor counts on this when an accessor names its own source and the kind of the array
    // has to be found out.
    sources.lastIntArray = nullptr;
    sources.lastFloatArray = nullptr;
    sources.lastNameArray = nullptr;
    // A repeated id is answered with the first array, without parsing the element again and
    // without taking more list room.
    const auto found = arrays.find(id);
    if (found != arrays.end()) {
        last = &found->second;
        return true;
    }
    // The entry exists before it is parsed, so a failed parse still leaves an array under this id
    // and last points at it. Accessors keep pointers to these arrays; a std::map does not move its
    // entries when other ids are added, which keeps those pointers good.
    std::vector<T>& array = arrays[id];
    last = &array;
    return parse(ReadDaeInt(DaeAttribute(element, "count")), array);
}

template <class Vertex>
std::unique_ptr<Vertex[]> CopyDaeVertices(const std::vector<Vertex>& vertices) {
    // TMeshImpl is handed its vertices as an owned array, so the vector used for assembling is
    // copied into one of exactly its size.
    std::unique_ptr<Vertex[]> copy(new Vertex[vertices.size()]);
    for (std::size_t i = 0; i < vertices.size(); ++i) copy[i] = vertices[i];
    return copy;
}

// A white texture standing for an image that cannot be loaded; white again after a device reset.
class TDaeStandInTexture : public TSurfaceTexture {
public:
    void Restore() override {
        TSurfaceTexture::Restore();
        FillWhite();
    }
    void FillWhite() {
        void* bits = nullptr;
        int pitch = 0;
        // If the surface cannot be locked the pixels are left as they are, and nobody is told.
        if (!Lock(&bits, &pitch, 2)) return;
        auto* row = static_cast<uint32_t*>(bits);
        // Adding pitch to a uint32_t pointer moves by whole pixels, so the loop takes the pitch as
        // counted in pixels. Only width pixels of each row are written; whatever the pitch adds
        // beyond them is left alone.
        for (uint32_t y = 0; y < GetData()->height; ++y, row += pitch) std::fill_n(row, GetData()->width, 0xFFFFFFFFu);
        Unlock();
    }
};

// Registered under the image's name like a loaded texture, unless something that is no texture
// holds the name. Empty when the device cannot make it.
std::shared_ptr<TTexture> MakeWhiteStandIn(const TString& name) {
    auto texture = std::make_shared<TDaeStandInTexture>();
    if (!texture->GetData()->Create(4, 4, false)) return {};
    texture->UpdateSourceRect();
    // No file stands behind this texture, so it is marked as loaded by hand. When it is
    // registered, a later image that names the same file finds it in this state and ReadImage uses
    // it without trying the file again.
    texture->SetLoadState(TAsset::kLoaded);
    texture->SetName(name);
    texture->FillWhite();
    if (TAssetManager* manager = TAssetManager::GetInstance()) {
        if (!manager->FindAsset(name) || TTexture::Find(name)) manager->RegisterAsset(name, texture, false);
    }
    return texture;
}

// Looks at positions in both vertex layouts and at normals in the lit one; texture coordinates are
// not looked at. Values that are finite in the document can still fail here, since they have been
// multiplied by the unit: 1e38 times a unit of 100 is past the float range and becomes infinity.
bool IsFiniteMesh(TMesh& mesh) {
    const uint32_t count = mesh.GetVertexCount();
    auto finite = [](std::initializer_list<float> values) {
        return std::all_of(values.begin(), values.end(), [](float v) { return std::isfinite(v); });
    };
    if (const TLitVertex* lit = mesh.GetLitVertices()) {
        for (uint32_t i = 0; i < count; ++i) {
            const TLitVertex& v = lit[i];
            if (!finite({v.x, v.y, v.z, v.nx, v.ny, v.nz})) return false;
        }
    }
    if (const TColorVertex3d* colour = mesh.GetColorVertices()) {
        for (uint32_t i = 0; i < count; ++i) {
            const TColorVertex3d& v = colour[i];
            if (!finite({v.x, v.y, v.z})) return false;
        }
    }
    return true;
}

// One weighted influence while a vertex's influences are chosen.
struct TDaeInfluence {
    float weight;
    uint16_t bone;
};

// Larger weight first, then larger bone. A weight that is not a number goes after every other,
// so the order stays strict whatever the document holds.
bool DaeInfluenceBefore(const TDaeInfluence& a, const TDaeInfluence& b) {
    const bool aNumber = !std::isnan(a.weight);
    const bool bNumber = !std::isnan(b.weight);
    if (aNumber != bNumber) return aNumber;
    if (aNumber && a.weight != b.weight) return a.weight > b.weight;
    // Equal weights, and two weights that are no numbers, are ordered by bone: 0.5 on bone 7 comes
    // before 0.5 on bone 3. This makes the choice of influences repeatable when more than four
    // compete.
    return a.bone > b.bone;
}

}  // namespace

// The skin of a controller as read from its document, shared by the skinned meshes of all its
// base meshes.
struct TDaeSkin {
    // Keeps its default value when the skin gives no bind_shape_matrix.
    TMat4 bindShape;
    // These three point into the reader's source tables and are null when the input or its source
    // is absent. ReadSkin stops early without inverseBinds or weights, but jointNames may still be
    // null when a mesh is built: that mesh then has no bone names.
    const TDaeAccessor<TString>* jointNames = nullptr;
    const TDaeAccessor<float>* inverseBinds = nullptr;
    const TDaeAccessor<float>* weights = nullptr;
    // Indices of "v", every one; influences per position, one per position of the skin.
    std::vector<int32_t> indices;
    std::vector<int32_t> counts;
    // Indices per influence, and the places of the joint and weight index in one.
    int32_t inputs = 0;
    // A value of -1 means that no such input was seen. ReadSkin tests jointInput itself;
    // weightInput needs no test of its own, because it is set together with weights, so non-null
    // weights imply a valid place.
    int32_t jointInput = -1;
    int32_t weightInput = -1;
};

// The nodes of one visual scene in walk order (each node before its children), so that common
// ancestors are found without walking the tree again for each question.
struct TDaeNodeIndex {
    // In walk order a node's whole tree is one unbroken run of positions, from its own up to but
    // not including end. For A with children B and D, and C below B, the runs are A 0 to 4, B 1 to
    // 3, C 2 to 3 and D 3 to 4. Asking whether a node lies in a tree is then a comparison of
    // numbers.
    struct TNode {
        std::string id;
        // Walk position past the node's last descendant.
        int32_t end = 0;
        // Walk positions of the children, in order.
        std::vector<int32_t> children;
    };
    // Tells which scene the index was built for. TDaeReader::CommonAncestor compares this pointer
    // and builds a new index when asked about another scene.
    const TiXmlElement* scene = nullptr;
    std::vector<TNode> nodes;
    std::vector<int32_t> topLevel;
    // Walk positions of the nodes of each id, ascending.
    std::unordered_map<std::string, std::vector<int32_t>> positions;

    // Adds the node, then its children by recursion, and answers the node's position. end can only
    // be set once the children are in. The node is reached through its index each time, as a
    // reference would be left dangling when the recursion makes the vector grow.
    int32_t Add(const TiXmlElement& node, int depth) {
        const auto at = static_cast<int32_t>(nodes.size());
        nodes.push_back(TNode{DaeAttribute(node, "id"), 0, {}});
        positions[nodes.back().id].push_back(at);
        if (depth < kDaeMaxNodeDepth) {
            ForEachDaeChild(node, "node", [&](const TiXmlElement& child) {
                const int32_t position = Add(child, depth + 1);
                nodes[static_cast<std::size_t>(at)].children.push_back(position);
            });
        }
        nodes[static_cast<std::size_t>(at)].end = static_cast<int32_t>(nodes.size());
        return at;
    }

    explicit TDaeNodeIndex(const TiXmlElement& visualScene) : scene(&visualScene) {
        ForEachDaeChild(visualScene, "node", [&](const TiXmlElement& node) { topLevel.push_back(Add(node, 1)); });
    }

    // The first of the positions at or after from that lies in the tree of node; -1 for none.
    int32_t FirstIn(int32_t node, const std::vector<int32_t>& list, int32_t from) const {
        // The list is ascending, so a binary search finds the first candidate, and comparing it
        // with end tells whether it still lies in the tree. from must not be before node. For a
        // node with the run 2 to 6, the list {1, 5} and from = 2, the answer is 5.
        const auto found = std::lower_bound(list.begin(), list.end(), from);
        return found != list.end() && *found < nodes[static_cast<std::size_t>(node)].end ? *found : -1;
    }
    // Starting the search at the node's own position makes the node count as part of its tree.
    bool Holds(int32_t node, const std::vector<int32_t>& list) const { return FirstIn(node, list, node) >= 0; }
    // The child of node whose tree holds the position (a descendant of node).
    int32_t ChildHolding(int32_t node, int32_t position) const {
        // The children's runs follow each other without gaps, so the holder is the last child that
        // starts at or before the position: with children at 1 and 3, position 2 belongs to the
        // child at 1. The position must be a real descendant; for -1 the step back would leave the
        // list.
        const std::vector<int32_t>& children = nodes[static_cast<std::size_t>(node)].children;
        return *(std::upper_bound(children.begin(), children.end(), position) - 1);
    }

    // What walking the first top-level tree that holds both ids finds: each node's children in
    // order until those walked, with the node itself, hold both; the deepest node that does.
    std::string CommonAncestor(const std::string& first, const std::string& second) const {
        // For hip with children leg and arm, and knee below leg, the ids knee and arm first appear
        // under different children, so the answer is hip. For knee and leg both appear under leg,
        // the walk moves down to it, and there it stops, since leg itself is one of the two ids.
        const auto a = positions.find(first);
        const auto b = positions.find(second);
        if (a == positions.end() || b == positions.end()) return std::string();
        for (int32_t top : topLevel) {
            if (!Holds(top, a->second) || !Holds(top, b->second)) continue;
            int32_t node = top;
            while (true) {
                const std::string& id = nodes[static_cast<std::size_t>(node)].id;
                // The children walked until each id is found; none when the node is it.
                const int32_t childA = id == first ? -1 : ChildHolding(node, FirstIn(node, a->second, node + 1));
                // The current node holds both ids at this point. An id that is not the node's own
                // must therefore lie below it, so FirstIn finds a position and ChildHolding is not
                // given -1.
                const int32_t childB = id == second ? -1 : ChildHolding(node, FirstIn(node, b->second, node + 1));
                // Testing the later of the two children is enough: if the earlier one held both
                // ids, it would be the first holder of each and the two numbers would be equal.
                const int32_t last = std::max(childA, childB);
                if (last < 0 || !Holds(last, a->second) || !Holds(last, b->second)) return id;
                node = last;
            }
        }
        // Either no top-level tree holds both ids, or there are no top-level nodes at all. The
        // empty answer tells FindSkeletonRoot to keep the root it has.
        return std::string();
    }
};

TDaeReader::TDaeReader(const TString& documentPath, const TiXmlElement& root, const TString& textureFolder,
                       std::size_t textLength)
    : mDocumentPath(documentPath), mTextureFolder(textureFolder), mRoot(root) {
    // Lists are sized by int32 counts: more room than that is never taken.
    const std::size_t room = textLength / 2 + textLength % 2;
    // Each value in a list needs at least one character and, except for the last, a separator. A
    // text of 5 characters can hold at most 3 values, and 5 / 2 + 5 % 2 gives 3. Dividing before
    // adding keeps a very large length from overflowing.
    mListRoom = static_cast<int64_t>(std::min<std::size_t>(room, std::numeric_limits<int32_t>::max()));
    // A separate budget of one unit per character pays for instanced parts, model parts, bones and
    // animation keys. Without it a few short instance elements that refer to one large geometry
    // could multiply its parts far beyond the size of the document.
    mSceneRoom = static_cast<int64_t>(std::min<std::size_t>(textLength, std::numeric_limits<int32_t>::max()));

    std::string folder = ToStdString(mTextureFolder);
    // Without a given folder, images are looked for in "textures" beside the document: the path
    // "models/car/body" gives "models/car/textures", and "body" alone gives "textures".
    if (folder.empty()) {
        const std::string path = ToStdString(mDocumentPath);
        const std::size_t slash = path.rfind('/');
        folder = (slash == std::string::npos ? std::string() : path.substr(0, slash + 1)) + "textures";
    }
    // ReadImage puts its own slash between folder and file name, so one at the end is removed.
    if (!folder.empty() && folder.back() == '/') folder.pop_back();
    mTextureFolder = TString(folder.c_str(), static_cast<int>(folder.size()));

    if (const TiXmlElement* asset = mRoot.FirstChildElement("asset")) {
        if (const TiXmlElement* unit = asset->FirstChildElement("unit")) {
            bool found = false;
            const float meter = ReadDaeFloat(DaeAttribute(*unit, "meter"), &found);
            // mUnit keeps its initial value when ReadDaeFloat reports that it found no number. The
            // unit is applied to positions and to matrix translations wherever they are read.
            if (found) mUnit = meter;
        }
    }

    // The order matters: scenes instance geometries and skin them, and both look up meshes that
    // ReadGeometries has stored. A failed step does not stop the ones after it, so a document with
    // one bad part still gives the rest.
    if (!ReadGeometries()) mSuccess = false;
    if (!ReadScenes()) mSuccess = false;
    if (!ReadAnimationLibraries()) mSuccess = false;
}

// Stands in this source file because TDaeNodeIndex is a complete type here, and the smart pointer
// that holds the node index needs the whole type to delete it.
TDaeReader::~TDaeReader() = default;

void TDaeReader::Warn(const std::string& text) const {
    // The file name the container read the document from, else the name it was given.
    const TiXmlDocument* document = mRoot.GetDocument();
    std::string name = document != nullptr ? document->Value() : "";
    if (name.empty()) name = ToStdString(mDocumentPath);
    WriteLog(TString(("Warning: Collada document " + name + ": " + text).c_str()));
}

// Callers ask for room before they parse, so that a count written in the document cannot size a
// list by itself. A refused request takes nothing: with 10 left, 6 is granted and leaves 4, then 5
// is refused and 4 remain. Room is not handed back when parsing fails.
bool TDaeReader::TakeListRoom(int64_t count) {
    if (count < 0 || count > mListRoom) return false;
    mListRoom -= count;
    return true;
}

const std::vector<float>* TDaeReader::FindFloatArray(const TString& id) const {
    return FindDaeEntry(mSources.floatArrays, id);
}

const std::vector<int32_t>* TDaeReader::FindIntArray(const TString& id) const {
    return FindDaeEntry(mSources.intArrays, id);
}

const std::vector<TString>* TDaeReader::FindNameArray(const TString& id) const {
    return FindDaeEntry(mSources.nameArrays, id);
}

const TDaeAccessor<float>* TDaeReader::FindFloatAccessor(const TString& sourceId) const {
    return FindDaeEntry(mSources.floatAccessors, sourceId);
}

const TDaeAccessor<int32_t>* TDaeReader::FindIntAccessor(const TString& sourceId) const {
    return FindDaeEntry(mSources.intAccessors, sourceId);
}

const TDaeAccessor<TString>* TDaeReader::FindNameAccessor(const TString& sourceId) const {
    return FindDaeEntry(mSources.nameAccessors, sourceId);
}

const TDaeAccessor<float>* TDaeReader::FindFloatSource(const TiXmlElement& input) const {
    return FindFloatAccessor(DaeReference(DaeAttribute(input, "source")));
}

const TDaeAccessor<TString>* TDaeReader::FindNameSource(const TiXmlElement& input) const {
    return FindNameAccessor(DaeReference(DaeAttribute(input, "source")));
}

const TDaeReader::TVertexOrigins* TDaeReader::FindVertexOrigins(const std::shared_ptr<TMesh>& mesh) const {
    // BuildMesh makes these entries, keyed by the mesh pointer itself. A skinned mesh has none, so
    // asking for one gives null.
    const auto found = mVertexOrigins.find(mesh);
    return found == mVertexOrigins.end() ? nullptr : &found->second;
}

const std::vector<TDaeMeshEntry>* TDaeReader::FindSceneParts(const TString& visualSceneId) const {
    return FindDaeEntry(mSceneParts, visualSceneId);
}

// The entries are copied while the meshes in them stay shared. Each instance can then get its own
// node name and material without changing what the next instance of the same geometry receives.
// False means that the id is unknown or that none of its primitives gave a mesh.
bool TDaeReader::InstanceGeometry(std::vector<TDaeMeshEntry>& entries, const TString& geometryId) const {
    const auto found = mGeometryMeshes.find(geometryId);
    if (found == mGeometryMeshes.end()) return false;
    entries.insert(entries.end(), found->second.begin(), found->second.end());
    return true;
}

// Arrays are read before the accessor because the accessor looks for its array by id, and may fall
// back on the array read last. Each step runs even if one before it failed. When a source holds
// several kinds of array, the one read last is the one that fallback sees.
bool TDaeReader::ReadSource(const TiXmlElement& source) {
    bool result = true;
    if (const TiXmlElement* array = source.FirstChildElement("float_array")) result = ReadFloatArray(*array);
    if (const TiXmlElement* array = source.FirstChildElement("int_array")) {
        if (!ReadIntArray(*array)) result = false;
    }
    if (const TiXmlElement* array = source.FirstChildElement("Name_array")) {
        if (!ReadNameArray(*array)) result = false;
    }
    if (const TiXmlElement* array = source.FirstChildElement("IDREF_array")) {
        if (!ReadNameArray(*array)) result = false;
    }
    if (!ReadAccessor(source)) result = false;
    return result;
}

bool TDaeReader::ReadFloatArray(const TiXmlElement& element) {
    return ReadDaeArray(element, mSources, mSources.floatArrays, mSources.lastFloatArray,
                        [&](int32_t count, std::vector<float>& array) {
                            // Room is taken first, and a refusal skips the parsing. The array then
                            // stays empty under its id, and an accessor on it has no components
                            // and reads zeros.
                            return TakeListRoom(count) && ParseFloatList(DaeText(element).CStr(), 1.0f, count, array);
                        });
}

bool TDaeReader::ReadIntArray(const TiXmlElement& element) {
    return ReadDaeArray(element, mSources, mSources.intArrays, mSources.lastIntArray,
                        [&](int32_t count, std::vector<int32_t>& array) {
                            return TakeListRoom(count) && ParseIntList(DaeText(element).CStr(), count, array);
                        });
}

bool TDaeReader::ReadNameArray(const TiXmlElement& element) {
    return ReadDaeArray(element, mSources, mSources.nameArrays, mSources.lastNameArray,
                        [&](int32_t count, std::vector<TString>& array) {
                            return TakeListRoom(count) && ParseNameList(DaeText(element).CStr(), count, array);
                        });
}

bool TDaeReader::ReadAccessor(const TiXmlElement& source) {
    const TString id(DaeAttribute(source, "id"));
    // The first accessor for a source id wins, whatever its kind, so an id is found in at most one
    // of the three accessor tables.
    if (FindFloatAccessor(id) != nullptr || FindIntAccessor(id) != nullptr || FindNameAccessor(id) != nullptr)
        return true;
    const TiXmlElement* technique = source.FirstChildElement("technique_common");
    const TiXmlElement* accessor = technique != nullptr ? technique->FirstChildElement("accessor") : nullptr;
    // A source without an accessor is no failure. Its array is kept, but an input that refers to
    // the source will not find it.
    if (accessor == nullptr) return true;

    const TString arrayId = DaeReference(DaeAttribute(*accessor, "source"));
    // Floats are tried first, then integers, then names. An array id used for more than one kind
    // therefore resolves in that order.
    if (const std::vector<float>* array = FindFloatArray(arrayId)) {
        mSources.floatAccessors.emplace(id, TDaeAccessor<float>(*accessor, array));
        return true;
    }
    if (const std::vector<int32_t>* array = FindIntArray(arrayId)) {
        mSources.intAccessors.emplace(id, TDaeAccessor<int32_t>(*accessor, array));
        return true;
    }
    if (const std::vector<TString>* array = FindNameArray(arrayId)) {
        mSources.nameAccessors.emplace(id, TDaeAccessor<TString>(*accessor, array));
        return true;
    }
    if (arrayId != id) return false;
    // An accessor naming its own source reads the array read just before it.
    const int set = (mSources.lastFloatArray != nullptr ? 1 : 0) + (mSources.lastIntArray != nullptr ? 1 : 0) +
                    (mSources.lastNameArray != nullptr ? 1 : 0);
    // ReadDaeArray leaves exactly one pointer set, so the number is 0 only when no array has been
    // read yet.
    if (set != 1) return false;
    if (mSources.lastFloatArray != nullptr)
        mSources.floatAccessors.emplace(id, TDaeAccessor<float>(*accessor, mSources.lastFloatArray));
    else if (mSources.lastIntArray != nullptr)
        mSources.intAccessors.emplace(id, TDaeAccessor<int32_t>(*accessor, mSources.lastIntArray));
    else
        mSources.nameAccessors.emplace(id, TDaeAccessor<TString>(*accessor, mSources.lastNameArray));
    return true;
}

bool TDaeReader::ReadGeometries() {
    // Only the first library_geometries element is read. A document without one has nothing to
    // read here, which is no failure.
    const TiXmlElement* library = mRoot.FirstChildElement("library_geometries");
    if (library == nullptr) return true;
    bool result = true;
    ForEachDaeChild(*library, "geometry", [&](const TiXmlElement& geometry) {
        if (!ReadGeometry(geometry)) result = false;
    });
    return result;
}

bool TDaeReader::ReadGeometry(const TiXmlElement& geometry) {
    const TString id(DaeAttribute(geometry, "id"));
    bool result = true;
    // The meshes of one geometry share its id, so their parts gather in one list in
    // mGeometryMeshes and are instanced together.
    ForEachDaeChild(geometry, "mesh", [&](const TiXmlElement& mesh) {
        if (!ReadMesh(id, mesh)) result = false;
    });
    return result;
}

bool TDaeReader::ReadMesh(const TString& geometryId, const TiXmlElement& mesh) {
    bool result = true;
    // All sources are read before the first primitive, which finds its accessors by source id.
    ForEachDaeChild(mesh, "source", [&](const TiXmlElement& source) {
        if (!ReadSource(source)) result = false;
    });
    const TDaeAccessor<float>* positions = FindPositionSource(mesh);
    static const struct {
        const char* name;
        int32_t type;
    } kinds[] = {
        {"triangles", kTriangleList}, {"trifans", kTriangleFan}, {"tristrips", kTriangleStrip},
        {"lines", kLineList},         {"linestrips", kLineStrip},
    };
    // Primitives are taken kind by kind and not in document order, so a geometry's parts are
    // listed with its triangles first, then fans, strips and lines. Elements of other kinds, such
    // as polylist, are passed over without making a mesh or a failure.
    for (const auto& kind : kinds) {
        ForEachDaeChild(mesh, kind.name, [&](const TiXmlElement& primitive) {
            if (!ReadPrimitive(geometryId, positions, primitive, kind.type)) result = false;
        });
    }
    return result;
}

// The last POSITION input decides, even if its source cannot be found. The answer is then null,
// and ReadPrimitive refuses every primitive of the mesh that depends on it.
const TDaeAccessor<float>* TDaeReader::FindPositionSource(const TiXmlElement& mesh) const {
    const TDaeAccessor<float>* positions = nullptr;
    ForEachDaeChild(mesh, "vertices", [&](const TiXmlElement& vertices) {
        ForEachDaeChild(vertices, "input", [&](const TiXmlElement& input) {
            if (std::string(DaeAttribute(input, "semantic")) == "POSITION") positions = FindFloatSource(input);
        });
    });
    return positions;
}

bool TDaeReader::ReadPrimitive(const TString& geometryId, const TDaeAccessor<float>* positionSource,
                               const TiXmlElement& element, int32_t primitiveType) {
    const TString material(DaeAttribute(element, "material"));
    TDaeInput position, normal, color;
    TTexCoordInputs texCoords;
    int32_t n = 0;
    ForEachDaeChild(element, "input", [&](const TiXmlElement& input) {
        // Each input counts for one index of a tuple: VERTEX, NORMAL and TEXCOORD at offsets 0, 1
        // and 2 give n = 3, so nine indices make one triangle. The test stops the counter before
        // it can overflow.
        if (n < std::numeric_limits<int32_t>::max()) ++n;
        const int32_t offset = ReadDaeInt(DaeAttribute(input, "offset"));
        const std::string semantic = DaeAttribute(input, "semantic");
        const int32_t set = ReadDaeInt(DaeAttribute(input, "set"));
        if (semantic == "VERTEX") {
            // The source that the VERTEX input names is not followed. The positions were already
            // found through the mesh's vertices element and are passed in.
            position = TDaeInput{positionSource, offset};
        } else if (semantic == "TEXCOORD") {
            // A negative set names no entry of the list.
            if (set >= 0) texCoords[set] = TDaeInput{FindFloatSource(input), offset};
        } else if (semantic == "NORMAL") {
            // Only the first set is used for normals, and likewise for colours below; a further
            // set must not replace it, as the vertex has no room for a second one.
            if (set <= 0) normal = TDaeInput{FindFloatSource(input), offset};
        } else if (semantic == "COLOR") {
            if (set <= 0) color = TDaeInput{FindFloatSource(input), offset};
        }
    });

    const int64_t count = ReadDaeInt(DaeAttribute(element, "count"));
    // Past this point n is at least 1, which the divisions by tuple width here and in ReadStrips
    // rely on.
    if (count <= 0 || n <= 0) return false;
    std::vector<int32_t> indices;
    if (primitiveType == kTriangleList || primitiveType == kLineList) {
        // Index tuples of n indices: count triangles or segments from the first "p".
        const int64_t width = static_cast<int64_t>(n) * (primitiveType == kTriangleList ? 3 : 2);
        // Dividing instead of multiplying keeps the test itself from overflowing when both count
        // and n are huge. It also proves that expected fits the list room, which is at most the
        // int32 maximum, so the narrowing cast below loses nothing. For 12 triangles with 3
        // inputs, width is 9 and expected 108.
        if (count > mListRoom / width) return false;
        const int64_t expected = count * width;
        if (!TakeListRoom(expected)) return false;
        const TiXmlElement* p = element.FirstChildElement("p");
        ParseIntList(p != nullptr ? DaeText(*p).CStr() : "", static_cast<int32_t>(expected), indices);
        if (indices.empty()) return false;
    } else {
        if (!ReadStrips(geometryId, element, count, n, primitiveType, indices)) return false;
        // ReadStrips has already unfolded the strips, so from here on the indices are treated like
        // those of a plain list.
        primitiveType = primitiveType == kLineStrip ? kLineList : kTriangleList;
    }

    // A position is the one input a mesh cannot do without. The others are turned into absent
    // inputs when unusable and then read as zeros.
    position = UsableDaeInput(position, n);
    if (position.accessor == nullptr) return false;
    for (auto& entry : texCoords) entry.second = UsableDaeInput(entry.second, n);
    return BuildMesh(geometryId, material, position, texCoords, UsableDaeInput(normal, n), UsableDaeInput(color, n), n,
                     indices, primitiveType);
}

bool TDaeReader::ReadStrips(const TString& geometryId, const TiXmlElement& element, int64_t count, int32_t n,
                            int32_t primitiveType, std::vector<int32_t>& tuples) {
    // Each "p" is one strip, fan or line strip, unfolded into a list so that one mesh holds
    // them all. The lists come from the text itself, three tuples at most per tuple read.
    const bool lines = primitiveType == kLineStrip;
    // The smallest strip that draws anything: 2 vertices make one line segment, 3 make one
    // triangle, and each further vertex adds one more.
    const std::size_t least = lines ? 2 : 3;
    const std::size_t width = static_cast<std::size_t>(n);
    std::vector<int32_t> strip;
    int64_t read = 0;
    auto refuse = [&](const std::string& why) {
        Warn("<" + std::string(element.Value()) + "> of geometry \"" + ToStdString(geometryId) + "\" " + why +
             "; it is not drawn");
        // Strips unfolded before the bad one are thrown away too, so the primitive is drawn whole
        // or not at all.
        tuples.clear();
        return false;
    };
    // Reading stops once count strips are done; further p elements are ignored.
    for (const TiXmlElement* p = element.FirstChildElement("p"); p != nullptr && read < count;
         p = p->NextSiblingElement("p")) {
        ++read;
        ParseIntFields(DaeText(*p).CStr(), strip);
        const std::size_t made = strip.size() / width;
        // With n = 2, a p of 7 indices is refused because its last vertex is incomplete, and one
        // of 4 indices is refused for a triangle strip because it has just 2 vertices.
        if (strip.size() % width != 0 || made < least) {
            return refuse("has a <p> (number " + std::to_string(read) + ") of " + std::to_string(strip.size()) +
                          " indices: not a whole number of at least " + std::to_string(least) + " vertices of " +
                          std::to_string(n) + " indices each");
        }
        auto add = [&](std::size_t tuple) {
            tuples.insert(tuples.end(), strip.begin() + static_cast<std::ptrdiff_t>(tuple * width),
                          strip.begin() + static_cast<std::ptrdiff_t>((tuple + 1) * width));
        };
        // With 5 vertices a fan gives (0, 1, 2), (0, 2, 3), (0, 3, 4), a triangle strip gives (0,
        // 1, 2), (2, 1, 3), (2, 3, 4), and a line strip gives the four segments 0-1, 1-2, 2-3,
        // 3-4. Each p starts again from its own first vertex, so separate strips are not joined.
        for (std::size_t i = 0; i + least <= made; ++i) {
            if (lines) {
                add(i);
                add(i + 1);
            } else if (primitiveType == kTriangleFan) {
                add(0);
                add(i + 1);
                add(i + 2);
            } else {
                // Every other triangle of a strip turns the other way round: keep its winding.
                add(i % 2 == 0 ? i : i + 1);
                add(i % 2 == 0 ? i + 1 : i);
                add(i + 2);
            }
        }
    }
    // Fewer strips than announced means that the element is incomplete, and the triangles already
    // unfolded are dropped with it.
    if (read < count)
        return refuse("has " + std::to_string(read) + " <p> where its count asks for " + std::to_string(count));
    return true;
}

bool TDaeReader::BuildMesh(const TString& geometryId, const TString& material, const TDaeInput& position,
                           const TTexCoordInputs& texCoords, const TDaeInput& normal, TDaeInput color, int32_t n,
                           const std::vector<int32_t>& indices, int32_t primitiveType) {
    // A vertex layout carries either normals or colours, and normals win when both are given. A
    // primitive with neither takes the lit layout, where its normals read as zeros.
    if (normal.accessor != nullptr) color = TDaeInput();
    std::vector<uint16_t> meshIndices;
    TVertexOrigins origins;
    std::shared_ptr<TMesh> mesh;
    if (color.accessor != nullptr) {
        std::vector<TColorVertex3d> vertices;
        // This fails when the tuples need more distinct vertices than 16-bit indices can reach. No
        // mesh is made then, rather than one with part of its triangles.
        if (!AssembleColorVertices(indices, n, position, texCoords, color, vertices, meshIndices, origins)) return false;
        mesh = std::make_shared<TMeshImpl>(geometryId, CopyDaeVertices(vertices), static_cast<uint32_t>(vertices.size()),
                                           meshIndices, primitiveType);
    } else {
        std::vector<TLitVertex> vertices;
        if (!AssembleLitVertices(indices, n, position, texCoords, normal, vertices, meshIndices, origins)) return false;
        mesh = std::make_shared<TMeshImpl>(geometryId, CopyDaeVertices(vertices), static_cast<uint32_t>(vertices.size()),
                                           meshIndices, primitiveType);
    }
    if (!IsFiniteMesh(*mesh)) {
        // A unit or values past the float range: nothing sound could be drawn of it.
        if (!mNonFiniteWarned) {
            // One warning per reader is enough: a bad unit spoils every mesh it touches and would
            // repeat the same message for each.
            mNonFiniteWarned = true;
            char unit[32];
            std::snprintf(unit, sizeof unit, "%g", static_cast<double>(mUnit));
            Warn("geometry \"" + ToStdString(geometryId) +
                 "\" gives positions or normals that are no finite numbers (unit " + unit +
                 "); such meshes are not made");
        }
        return false;
    }
    // Kept by mesh, since ReadSkin needs to know which vertices came from which position long
    // after the tuples are gone. A mesh gets this far only when it passed the checks, so the lists
    // filled below hold finished meshes only.
    mVertexOrigins[mesh] = std::move(origins);
    RegisterMesh(geometryId, mesh);
    // The material is still the symbol written on the primitive, and the root and node name are
    // empty. InstanceController and ReadInstance fill these in on copies of the entry.
    mGeometryMeshes[geometryId].push_back(TDaeMeshEntry{mesh, material, TString(), TString()});
    mMeshes.PushBack(mesh);
    return true;
}

// The first mesh of geometry "box" registers as "box", the next as "box_", then "box__". Without
// an asset manager, or when the names up to the limit are taken, the mesh stays unregistered but
// is still used through the reader's own lists.
void TDaeReader::RegisterMesh(const TString& id, const std::shared_ptr<TMesh>& mesh) {
    TAssetManager* manager = TAssetManager::GetInstance();
    if (manager == nullptr) return;
    TString name = id;
    for (int suffix = 0; manager->FindAsset(name) != nullptr; ++suffix) {
        if (suffix == kDaeMaxNameSuffix) return;
        name += TString("_");
    }
    manager->RegisterAsset(name, mesh, false);
}

bool TDaeReader::AssembleLitVertices(const std::vector<int32_t>& indices, int32_t n, const TDaeInput& position,
                                     const TTexCoordInputs& texCoords, const TDaeInput& normal,
                                     std::vector<TLitVertex>& vertices, std::vector<uint16_t>& meshIndices,
                                     TVertexOrigins& origins) const {
    auto fill = [&normal](TLitVertex& vertex, int32_t i) {
        vertex.nx = DaeInputValue(normal, i, 0);
        vertex.ny = DaeInputValue(normal, i, 1);
        vertex.nz = DaeInputValue(normal, i, 2);
    };
    return AssembleDaeVertices(indices, n, mUnit, position, texCoords, normal, fill, vertices, meshIndices, origins);
}

bool TDaeReader::AssembleColorVertices(const std::vector<int32_t>& indices, int32_t n, const TDaeInput& position,
                                       const TTexCoordInputs& texCoords, const TDaeInput& color,
                                       std::vector<TColorVertex3d>& vertices, std::vector<uint16_t>& meshIndices,
                                       TVertexOrigins& origins) const {
    auto fill = [&color](TColorVertex3d& vertex, int32_t i) {
        // Three components are read from the source; a fourth, if there is one, is ignored and 0
        // is passed in its place.
        vertex.color = TColor32(
            TColor(DaeInputValue(color, i, 0), DaeInputValue(color, i, 1), DaeInputValue(color, i, 2), 0.0f));
    };
    return AssembleDaeVertices(indices, n, mUnit, position, texCoords, color, fill, vertices, meshIndices, origins);
}

bool TDaeReader::InstanceController(std::vector<TDaeMeshEntry>& entries, const TString& controllerId,
                                    const TString& skeletonRoot) {
    // A controller is read when it is first instanced. Its skins are then found in
    // mControllerMeshes, and one that gave no mesh is remembered in mControllerAnswers. A
    // controller that cannot be read is thus tried once, however many nodes instance it.
    auto found = mControllerMeshes.find(controllerId);
    if (found == mControllerMeshes.end()) {
        const auto read = mControllerAnswers.find(controllerId);
        bool answer = false;
        if (read != mControllerAnswers.end()) {
            answer = read->second;
        } else {
            const TiXmlElement* controller = FindController(controllerId);
            answer = controller != nullptr && ReadController(*controller);
            mControllerAnswers[controllerId] = answer;
        }
        // Looked up again because ReadController adds its meshes to this table through
        // BuildSkinMesh. If there is still no entry, the answer of the reading attempt is all
        // there is to give.
        found = mControllerMeshes.find(controllerId);
        if (found == mControllerMeshes.end()) return answer;
    }
    for (const TDaeMeshEntry& entry : found->second) {
        entries.push_back(entry);
        // Set on the copy, so the same controller can be instanced under different roots.
        entries.back().skeletonRoot = skeletonRoot;
    }
    return true;
}

const TiXmlElement* TDaeReader::FindController(const TString& controllerId) {
    // The index is built on the first question and kept. For a repeated id the first controller
    // stays, because emplace does not replace an entry. The pointers lead into the XML document,
    // which has to stay alive while they are used.
    if (!mControllersIndexed) {
        mControllersIndexed = true;
        ForEachDaeChild(mRoot, "library_controllers", [&](const TiXmlElement& library) {
            ForEachDaeChild(library, "controller", [&](const TiXmlElement& controller) {
                mControllers.emplace(TString(DaeAttribute(controller, "id")), &controller);
            });
        });
    }
    const auto found = mControllers.find(controllerId);
    return found == mControllers.end() ? nullptr : found->second;
}

bool TDaeReader::ReadController(const TiXmlElement& controller) {
    // Morph controllers are not read.
    const TiXmlElement* skin = controller.FirstChildElement("skin");
    if (skin == nullptr) return false;
    std::vector<TDaeMeshEntry> base;
    // The skin's source is looked for among the geometries alone. A skin placed on another
    // controller finds no base and fails here.
    bool result = InstanceGeometry(base, DaeReference(DaeAttribute(*skin, "source")));
    // The base entries serve only as input for the skin. They are not added to the scene, so the
    // unskinned mesh is not drawn beside the skinned one.
    if (!base.empty() && !ReadSkin(TString(DaeAttribute(controller, "id")), *skin, base)) result = false;
    return result;
}

bool TDaeReader::ReadSkin(const TString& controllerId, const TiXmlElement& skin,
                          const std::vector<TDaeMeshEntry>& baseEntries) {
    bool result = true;
    ForEachDaeChild(skin, "source", [&](const TiXmlElement& source) {
        if (!ReadSource(source)) result = false;
    });
    TDaeSkin data;
    if (const TiXmlElement* bindShape = skin.FirstChildElement("bind_shape_matrix"))
        data.bindShape = ParseMatrix(DaeText(*bindShape).CStr(), mUnit);

    // Without weights or joints there is nothing to bind.
    const TiXmlElement* weights = skin.FirstChildElement("vertex_weights");
    const TiXmlElement* joints = skin.FirstChildElement("joints");
    if (weights == nullptr || joints == nullptr) return result;
    // Inputs are numbered in the order they are written, whatever their offsets say.
    ForEachDaeChild(*weights, "input", [&](const TiXmlElement& input) {
        const char* semantic = DaeAttribute(input, "semantic");
        if (std::strcmp(semantic, "JOINT") == 0) {
            data.jointInput = data.inputs;
        } else if (std::strcmp(semantic, "WEIGHT") == 0) {
            data.weightInput = data.inputs;
            data.weights = FindFloatSource(input);
        }
        if (data.inputs < std::numeric_limits<int32_t>::max()) ++data.inputs;
    });
    const TiXmlElement* vcount = weights->FirstChildElement("vcount");
    const TiXmlElement* v = weights->FirstChildElement("v");
    if (vcount == nullptr || v == nullptr) return result;
    // A negative count reads as no positions at all. The "v" list has no count of its own and is
    // read for as long as its text goes on.
    const int32_t count = std::max(0, ReadDaeInt(DaeAttribute(*weights, "count")));
    if (!TakeListRoom(count)) return false;
    ParseIntFields(DaeText(*v).CStr(), data.indices);
    ParseIntList(DaeText(*vcount).CStr(), count, data.counts);

    bool jointNamed = false;
    ForEachDaeChild(*joints, "input", [&](const TiXmlElement& input) {
        const char* semantic = DaeAttribute(input, "semantic");
        if (std::strcmp(semantic, "JOINT") == 0) {
            jointNamed = true;
            data.jointNames = FindNameSource(input);
        } else if (std::strcmp(semantic, "INV_BIND_MATRIX") == 0) {
            data.inverseBinds = FindFloatSource(input);
        }
    });
    // A JOINT input whose name source cannot be found still lets the skin be built, just without
    // bone names. What may not be missing is the input itself, the inverse bind matrices, the
    // weights and the joint's place among the indices.
    if (data.inverseBinds == nullptr || data.weights == nullptr || !jointNamed || data.jointInput < 0) return result;

    // Collects the position indices that the base meshes really use, over all of them together.
    // Influences are then sorted once per position and shared, and positions that no vertex uses
    // cost no record.
    std::set<int32_t> positions;
    for (const TDaeMeshEntry& entry : baseEntries) {
        if (const TVertexOrigins* origins = FindVertexOrigins(entry.mesh))
            for (const auto& origin : *origins) positions.insert(origin.first);
    }
    std::map<int32_t, TSkinVertex> records;
    ChooseSkinRecords(data, positions, records);
    for (const TDaeMeshEntry& entry : baseEntries) BuildSkinMesh(controllerId, data, records, entry);
    return result;
}

void TDaeReader::ChooseSkinRecords(const TDaeSkin& skin, const std::set<int32_t>& positions,
                                   std::map<int32_t, TSkinVertex>& records) const {
    const auto size = static_cast<int64_t>(skin.indices.size());
    const int64_t n = skin.inputs;
    std::vector<TDaeInfluence> influences;
    // b is where the influences of position p begin in the "v" list. With two inputs and counts of
    // 2 and 1, position 0 reads indices 0 to 3 and position 1 starts at 4. The arithmetic is
    // 64-bit, so a large count times a large number of inputs does not overflow.
    int64_t b = 0;
    for (std::size_t p = 0; p < skin.counts.size() && b < size; ++p) {
        // A negative count reads as none.
        const int64_t k = std::max(0, skin.counts[p]);
        if (k > 0 && positions.count(static_cast<int32_t>(p)) != 0) {
            influences.clear();
            // Influences whose indices lie outside "v" or the weights are skipped.
            for (int64_t i = 0; i < k && b + i * n < size; ++i) {
                const int64_t at = b + i * n;
                if (at + skin.weightInput >= size || at + skin.jointInput >= size) continue;
                const int32_t weight = skin.indices[static_cast<std::size_t>(at + skin.weightInput)];
                if (weight < 0 || weight >= skin.weights->GetCount()) continue;
                const int32_t joint = skin.indices[static_cast<std::size_t>(at + skin.jointInput)];
                // A joint index of -1 means no bone. The influence is kept all the same, so its
                // weight takes part in the choice below and in the sum.
                const uint16_t bone = joint == -1 ? TSkinVertex::kNoBone : static_cast<uint16_t>(joint & 0xFFFF);
                influences.push_back(TDaeInfluence{skin.weights->Get(weight, 0), bone});
            }
            const std::size_t kept = std::min(kDaeMaxInfluences, influences.size());
            // Only the strongest influences need to be in order, so the rest is not sorted. Of the
            // weights 0.4, 0.2, 0.2, 0.1 and 0.1 the first four are kept; they sum to 0.9 and
            // become about 0.444, 0.222, 0.222 and 0.111, which add up to 1 again.
            std::partial_sort(influences.begin(), influences.begin() + static_cast<std::ptrdiff_t>(kept),
                              influences.end(), DaeInfluenceBefore);
            float sum = 0.0f;
            for (std::size_t i = 0; i < kept; ++i) sum += influences[i].weight;
            // Weights that sum to nothing (or to no number) cannot be normalised: the vertex keeps
            // its initial record rather than becoming NaN.
            TSkinVertex record;
            bool usable = kept > 0 && sum != 0.0f && std::isfinite(sum);
            for (std::size_t i = 0; usable && i < kept; ++i) {
                record.boneIndices[i] = influences[i].bone;
                record.weights[i] = influences[i].weight / sum;
                // Weights of mixed sign can nearly cancel, and dividing by the tiny sum may then
                // leave the float range. The record is half filled by that time, which is why a
                // fresh one is stored below instead.
                usable = std::isfinite(record.weights[i]);
            }
            records[static_cast<int32_t>(p)] = usable ? record : TSkinVertex();
        }
        // Runs for skipped positions too, as the influences of the next position lie behind theirs
        // in any case.
        b += k * n;
    }
}

bool TDaeReader::BuildSkinMesh(const TString& controllerId, const TDaeSkin& skin,
                               const std::map<int32_t, TSkinVertex>& records, const TDaeMeshEntry& baseEntry) {
    // Skins are built on meshes made by BuildMesh, which have both the expected class and recorded
    // origins. Anything else is refused.
    std::shared_ptr<TMeshImpl> base = std::dynamic_pointer_cast<TMeshImpl>(baseEntry.mesh);
    const TVertexOrigins* origins = FindVertexOrigins(baseEntry.mesh);
    if (!base || origins == nullptr) return false;

    std::vector<TMat4> inverseBinds;
    // Read with a scale of 1 because the unit cannot be applied to an inverse matrix in the same
    // way; that is done below on the matrix turned back.
    ReadMatrices(*skin.inverseBinds, 1.0f, inverseBinds);
    for (TMat4& inverseBind : inverseBinds) {
        // The joint's bind position is scaled whatever the matrix holds.
        if (mUnit != 1.0f) {
            // The unit applies to the joint's own position, so the matrix is inverted, its
            // translation scaled, and the result inverted again. A joint bound at x = 150 in a
            // document with unit 0.01 moves to 1.5, matching vertices that were scaled by the same
            // unit.
            TMat4 bind = inverseBind.Inverse();
            bind[0].w *= mUnit;
            bind[1].w *= mUnit;
            bind[2].w *= mUnit;
            inverseBind = bind.Inverse();
        }
        // The bind shape is folded into each joint's matrix, since TSkinMesh is not given a
        // separate one.
        inverseBind = inverseBind * skin.bindShape;
    }

    const uint32_t vertexCount = base->GetVertexCount();
    std::vector<TSkinVertex> skinData(vertexCount);
    // If position 5 became vertices 7 and 12 because of two texture coordinates, both receive the
    // record of position 5 and move together. A vertex whose position has no record keeps the
    // default TSkinVertex.
    for (const auto& origin : *origins) {
        const auto record = records.find(origin.first);
        if (record == records.end()) continue;
        for (int32_t vertex : origin.second)
            if (vertex >= 0 && static_cast<uint32_t>(vertex) < vertexCount)
                skinData[static_cast<std::size_t>(vertex)] = record->second;
    }

    std::vector<TString> boneNames;
    if (skin.jointNames != nullptr && skin.jointNames->GetArray() != nullptr) {
        // The accessor's count comes from the document and may exceed the array. Names past its
        // end would all be empty, so the array's size limits the list.
        const int32_t count = static_cast<int32_t>(
            std::min<int64_t>(skin.jointNames->GetCount(), static_cast<int64_t>(skin.jointNames->GetArray()->size())));
        for (int32_t i = 0; i < count; ++i) boneNames.push_back(skin.jointNames->Get(i, 0));
    }

    auto mesh = std::make_shared<TSkinMesh>(controllerId, base, skinData, inverseBinds, boneNames);
    RegisterMesh(controllerId, mesh);
    // The material symbol is carried over from the base mesh, so that a node instancing the
    // controller can still bind a material to it.
    mControllerMeshes[controllerId].push_back(TDaeMeshEntry{mesh, baseEntry.material, TString(), TString()});
    mMeshes.PushBack(mesh);
    return true;
}

void TDaeReader::ReadMatrices(const TDaeAccessor<float>& accessor, float scale, std::vector<TMat4>& matrices,
                              int64_t limit) const {
    // A single named param of type float4x4 gives 16 components, one for each matrix element. With
    // fewer, the remaining elements keep what a new TMat4 holds; components beyond 16 are ignored.
    const int32_t components = std::min(accessor.GetComponentCount(), 16);
    // With no named component there is nothing to place, so the list is left as it was. Both
    // callers pass an empty list and find it empty afterwards.
    if (accessor.GetStride() == 16 && components == 0) return;
    matrices.clear();
    // Elements past the values of the array would only read zeros: they size nothing.
    const std::vector<float>* array = accessor.GetArray();
    // limit lets a caller ask for no more matrices than it will use, as the animation reader does
    // with its number of keys.
    const int64_t count = array == nullptr ? 0
                                           : std::min({static_cast<int64_t>(accessor.GetCount()),
                                                       static_cast<int64_t>(array->size()), limit});
    for (int32_t i = 0; i < count; ++i) {
        TMat4 m;
        for (int j = 0; j < components; ++j) SetDaeMatrixElement(m, j, accessor.Get(i, j));
        // Only the translation is a length and takes the unit; rotation and scale have none.
        m[0].w *= scale;
        m[1].w *= scale;
        m[2].w *= scale;
        matrices.push_back(m);
    }
}

// Works like TakeListRoom on the other budget. Instances, models and animation channels all draw
// on it, and what is taken is not given back, so an early scene can leave less for the channels
// read after it.
bool TDaeReader::TakeSceneRoom(int64_t count) {
    if (count < 0 || count > mSceneRoom) return false;
    mSceneRoom -= count;
    return true;
}

bool TDaeReader::ReadScenes() {
    bool result = true;
    // All visual scenes are read before the first scene element, which refers to one of them by
    // id.
    ForEachDaeChild(mRoot, "library_visual_scenes", [&](const TiXmlElement& library) {
        if (!ReadVisualSceneLibrary(library)) result = false;
    });
    ForEachDaeChild(mRoot, "scene", [&](const TiXmlElement& scene) {
        const TiXmlElement* instance = scene.FirstChildElement("instance_visual_scene");
        if (instance == nullptr) return;
        const TString id = DaeReference(DaeAttribute(*instance, "url"));
        // An id that no visual scene has makes an empty entry here. The empty list then ends the
        // step without a model and without a failure.
        const std::vector<TDaeMeshEntry>& entries = mSceneParts[id];
        if (entries.empty()) return;

        TModel::TMeshList parts;
        TString root;
        for (const TDaeMeshEntry& entry : entries) {
            if (!entry.mesh) continue;
            // One skeleton per model: parts bound to another root are left out.
            if (!root.IsEmpty() && !entry.skeletonRoot.IsEmpty() && root != entry.skeletonRoot) continue;
            // The first part with a root decides on the skeleton. Static parts have an empty root,
            // so they pass the test above and stay in the model next to the skinned ones.
            if (!entry.skeletonRoot.IsEmpty()) root = entry.skeletonRoot;
            TModel::TModelMeshData part(entry.mesh);
            if (!BindMaterial(part, entry.material)) result = false;
            part.attachName = entry.nodeName;
            parts.PushBack(part);
        }
        std::shared_ptr<TSkeleton> skeleton;
        // GetSkeleton can succeed and still leave the skeleton empty, when no node has the root's
        // id. The bone count below allows for that, and the model is made without one.
        if (!root.IsEmpty() && !GetSkeleton(skeleton, root)) result = false;
        // Every model copies its parts and its skeleton's bones.
        const int64_t copies = static_cast<int64_t>(parts.Size()) +
                               (skeleton ? static_cast<int64_t>(skeleton->GetBones().size()) : 0);
        if (!TakeSceneRoom(copies)) {
            result = false;
            return;
        }
        mModels.PushBack(std::make_shared<TSkinnedModel>(id, skeleton, parts, TMat4()));
    });
    return result;
}

bool TDaeReader::ReadVisualSceneLibrary(const TiXmlElement& library) {
    return ReadEachDaeChild(library, "visual_scene",
                            [&](const TiXmlElement& visualScene) { return ReadVisualScene(visualScene); });
}

// Walks the nodes twice. The first walk settles the skeleton root over all controllers of the
// scene; the second stores that root in each skinned part. In a single walk, parts read early
// could carry a root that later moves up to an ancestor.
bool TDaeReader::ReadVisualScene(const TiXmlElement& visualScene) {
    bool result = true;
    TString root;
    ForEachDaeChild(visualScene, "node", [&](const TiXmlElement& node) {
        if (!FindSkeletonRoot(node, root, visualScene, 1)) result = false;
    });
    const TString id(DaeAttribute(visualScene, "id"));
    ForEachDaeChild(visualScene, "node", [&](const TiXmlElement& node) {
        if (!ReadNodeInstances(node, id, root, 1)) result = false;
    });
    return result;
}

bool TDaeReader::FindSkeletonRoot(const TiXmlElement& node, TString& root, const TiXmlElement& visualScene,
                                  int depth) {
    ForEachDaeChild(node, "instance_controller", [&](const TiXmlElement& instance) {
        ForEachDaeChild(instance, "skeleton", [&](const TiXmlElement& skeleton) {
            const TString name = DaeReference(DaeText(skeleton).CStr());
            // The first skeleton found sets the root, and each later one can only move it up to a
            // node that holds both. With knee and arm both below hip, the root starts as knee and
            // becomes hip, so one skeleton covers both controllers.
            if (root.IsEmpty()) {
                root = name;
                return;
            }
            TString ancestor;
            CommonAncestor(visualScene, root, name, ancestor);
            // Roots under different top-level nodes share no ancestor: the first one stays.
            if (!ancestor.IsEmpty()) root = ancestor;
        });
    });
    if (depth < kDaeMaxNodeDepth) {
        ForEachDaeChild(node, "node",
                        [&](const TiXmlElement& child) { FindSkeletonRoot(child, root, visualScene, depth + 1); });
    }
    return true;
}

bool TDaeReader::CommonAncestor(const TiXmlElement& visualScene, const TString& first, const TString& second,
                                TString& result) {
    // Equal ids need no tree, so the common case of controllers sharing one skeleton does not
    // build the index.
    if (first == second) {
        result = first;
        return true;
    }
    // One index is kept at a time and rebuilt for a different scene. Scenes are read one after the
    // other, so each is indexed at most once while it is being read.
    if (!mNodeIndex || mNodeIndex->scene != &visualScene) mNodeIndex = std::make_unique<TDaeNodeIndex>(visualScene);
    const std::string found = mNodeIndex->CommonAncestor(ToStdString(first), ToStdString(second));
    result = TString(found.c_str(), static_cast<int>(found.size()));
    return true;
}

bool TDaeReader::ReadNodeInstances(const TiXmlElement& node, const TString& visualSceneId, const TString& root,
                                   int depth) {
    bool result = true;
    // Creates the entry if need be. The recursion below asks for the same key, so it finds this
    // entry and adds to the same list, which puts the parts of a node before those of its
    // children.
    std::vector<TDaeMeshEntry>& parts = mSceneParts[visualSceneId];
    const TString nodeId(DaeAttribute(node, "id"));
    // Controllers pass the scene's root while geometries below pass an empty one, and ReadInstance
    // uses this to choose where to look. If the scene has no skeleton, a controller is looked for
    // among the geometries.
    ForEachDaeChild(node, "instance_controller", [&](const TiXmlElement& instance) {
        if (!ReadInstance(nodeId, instance, root, parts)) result = false;
    });
    ForEachDaeChild(node, "instance_geometry", [&](const TiXmlElement& instance) {
        if (!ReadInstance(nodeId, instance, TString(), parts)) result = false;
    });
    // Node instances ("instance_node") are not followed.
    if (depth < kDaeMaxNodeDepth) {
        ForEachDaeChild(node, "node", [&](const TiXmlElement& child) {
            if (!ReadNodeInstances(child, visualSceneId, root, depth + 1)) result = false;
        });
    }
    return result;
}

bool TDaeReader::ReadInstance(const TString& nodeId, const TiXmlElement& instance, const TString& root,
                              std::vector<TDaeMeshEntry>& parts) {
    const TString url = DaeReference(DaeAttribute(instance, "url"));
    // Marks where this instance's parts begin. The list is shared by the whole scene, so undoing
    // the step and binding materials must not touch what came before.
    const std::size_t before = parts.size();
    // Which one is asked for follows the root, not the element: a target that cannot be found or
    // read adds nothing and fails nothing.
    if (!root.IsEmpty())
        InstanceController(parts, url, root);
    else
        InstanceGeometry(parts, url);
    if (!TakeSceneRoom(static_cast<int64_t>(parts.size() - before))) {
        // The parts that were refused are taken out again, so the list does not hold more than was
        // paid for.
        parts.erase(parts.begin() + static_cast<std::ptrdiff_t>(before), parts.end());
        return false;
    }

    std::map<TString, TString> targets;
    if (const TiXmlElement* bind = instance.FirstChildElement("bind_material")) {
        if (const TiXmlElement* technique = bind->FirstChildElement("technique_common")) {
            ForEachDaeChild(*technique, "instance_material", [&](const TiXmlElement& material) {
                // For a symbol that is bound twice the first binding stays, as emplace does not
                // replace it.
                targets.emplace(TString(DaeAttribute(material, "symbol")),
                                DaeReference(DaeAttribute(material, "target")));
            });
        }
    }
    for (std::size_t i = before; i < parts.size(); ++i) {
        parts[i].nodeName = nodeId;
        const auto target = targets.find(parts[i].material);
        // A symbol without a binding stays as it is. BindMaterial then looks it up directly as the
        // id of a material or effect.
        if (target != targets.end()) parts[i].material = target->second;
    }
    return true;
}

bool TDaeReader::GetSkeleton(std::shared_ptr<TSkeleton>& skeleton, const TString& rootId) {
    // The stored value may be null, which stands for a root that was looked for before and not
    // found.
    const auto found = mSkeletons.find(rootId);
    if (found != mSkeletons.end()) {
        skeleton = found->second;
        return true;
    }
    const TiXmlElement* node = FindSkeletonNode(rootId);
    if (node == nullptr) {
        // Looked for once: a root no node has gives models without skeleton.
        mSkeletons[rootId] = nullptr;
        return true;
    }
    return BuildSkeleton(skeleton, *node, rootId);
}

const TiXmlElement* TDaeReader::FindSkeletonNode(const TString& rootId) {
    if (!mSkeletonNodesIndexed) {
        mSkeletonNodesIndexed = true;
        // Each visual scene, then its nodes depth-first: the first element of an id wins.
        std::vector<std::pair<const TiXmlElement*, int>> pending;
        ForEachDaeChild(mRoot, "library_visual_scenes", [&](const TiXmlElement& library) {
            ForEachDaeChild(library, "visual_scene", [&](const TiXmlElement& visualScene) {
                // Uses its own stack instead of recursion. The visual scene itself goes in at
                // depth 0, so its id can be found as well, and its nodes follow from depth 1.
                pending.assign(1, {&visualScene, 0});
                while (!pending.empty()) {
                    const TiXmlElement* element = pending.back().first;
                    const int depth = pending.back().second;
                    pending.pop_back();
                    mSkeletonNodes.emplace(TString(DaeAttribute(*element, "id")), element);
                    if (depth >= kDaeMaxNodeDepth) continue;
                    const std::size_t first = pending.size();
                    ForEachDaeChild(*element, "node",
                                    [&](const TiXmlElement& child) { pending.emplace_back(&child, depth + 1); });
                    // The stack is emptied from its end. Children a, b, c pushed in order would
                    // come out as c first, so the new stretch is reversed to visit a first;
                    // otherwise a repeated id could resolve to a later element.
                    std::reverse(pending.begin() + static_cast<std::ptrdiff_t>(first), pending.end());
                }
            });
        });
    }
    const auto found = mSkeletonNodes.find(rootId);
    return found == mSkeletonNodes.end() ? nullptr : found->second;
}

bool TDaeReader::BuildSkeleton(std::shared_ptr<TSkeleton>& skeleton, const TiXmlElement& rootNode,
                               const TString& rootId) {
    std::vector<TBone> bones;
    // A parent index of -1 marks the root bone.
    const bool result = AddBones(bones, rootNode, -1, 1);
    // The skeleton takes the name of its first bone, which is the root.
    skeleton = std::make_shared<TSkeleton>(bones.empty() ? TString() : bones.front().GetName(), bones);
    mSkeletons[rootId] = skeleton;
    return result;
}

// A node's bone is added before those of its children, so a parent has a lower index than its
// children and already exists when they name it. For hip with children leg and arm, and knee below
// leg, the parent indices are -1, 0, 1 and 0, in the order hip, leg, knee, arm.
bool TDaeReader::AddBones(std::vector<TBone>& bones, const TiXmlElement& node, int32_t parentIndex, int depth) {
    TMat4 bind;
    // The bind matrix comes from the first matrix child alone. A node that is placed by other
    // transform elements keeps the default matrix.
    if (const TiXmlElement* matrix = node.FirstChildElement("matrix")) bind = ParseMatrix(DaeText(*matrix).CStr(), mUnit);
    // A node without id is no bone, and neither is anything below it.
    const TString id(DaeAttribute(node, "id"));
    if (id.IsEmpty()) return true;
    const char* sid = node.Attribute("sid");
    const auto index = static_cast<int32_t>(bones.size());
    // A node without sid is still added, under a placeholder name, because the bones below it need
    // it as their parent.
    bones.emplace_back(TString(sid != nullptr ? sid : "NOT_A_BONE"), id, parentIndex, bind);
    if (depth < kDaeMaxNodeDepth) {
        ForEachDaeChild(node, "node", [&](const TiXmlElement& child) { AddBones(bones, child, index, depth + 1); });
    }
    return true;
}

bool TDaeReader::BindMaterial(TModel::TModelMeshData& part, const TString& material) {
    // Images, effects and materials are read when the first model part asks, so a document whose
    // scenes draw nothing loads no textures. The order is fixed: effects look up images, and
    // materials look up effects. Failures go straight to mSuccess, as they concern the document
    // and not this one part.
    if (!mMaterialsRead) {
        mMaterialsRead = true;
        if (!ReadImageLibraries()) mSuccess = false;
        if (!ReadEffectLibraries()) mSuccess = false;
        if (!ReadMaterialLibraries()) mSuccess = false;
    }
    // mEffects holds effects under their own ids and again under the ids of the materials that use
    // them, so either kind of name is found. A name that is not there leaves the part's effect
    // untouched and is no failure.
    const auto found = mEffects.find(material);
    if (found != mEffects.end()) part.effect = found->second;
    return true;
}

bool TDaeReader::ReadImageLibraries() {
    return ReadEachDaeChild(mRoot, "library_images", [&](const TiXmlElement& library) { return ReadImages(library); });
}

// Called for image libraries, and also for effects and their profiles, which may hold images of
// their own.
bool TDaeReader::ReadImages(const TiXmlElement& element) {
    return ReadEachDaeChild(element, "image", [&](const TiXmlElement& image) { return ReadImage(image); });
}

bool TDaeReader::ReadImage(const TiXmlElement& image) {
    const TiXmlElement* from = image.FirstChildElement("init_from");
    if (from == nullptr) return true;
    // Only the file name counts: images come from the texture folder, whatever folder (or
    // Windows path) the document names.
    std::string file = DaeText(*from).CStr();
    // Turning backslashes into slashes first lets one search handle both kinds of path:
    // "art\wood.png" and "art/wood.png" both come down to "wood.png", which is then looked for in
    // the texture folder.
    std::replace(file.begin(), file.end(), '\\', '/');
    const std::size_t slash = file.rfind('/');
    if (slash != std::string::npos) file.erase(0, slash + 1);
    const std::string path = ToStdString(mTextureFolder) + "/" + file;
    const TString name(path.c_str(), static_cast<int>(path.size()));

    // Loaded here, so that an image that cannot be had is known now: the document loads on the
    // loader thread, where a waited load runs at once. A registered texture is loaded again only
    // when it is not loaded.
    std::shared_ptr<TTexture> texture = TTexture::Find(name);
    if (texture && texture->GetLoadState() != TAsset::kLoaded) texture->RequestLoad(true);
    if (!texture) texture = TSurfaceTexture::Load(name, true);
    if (!texture || texture->GetLoadState() == TAsset::kFailed) {
        // A missing or undecodable image would draw the part black: white lets it draw lit.
        Warn("image \"" + std::string(DaeAttribute(image, "id")) + "\" (" + path +
             ") cannot be loaded; a white stand-in is drawn");
        texture = MakeWhiteStandIn(name);
    }
    mImages[TString(DaeAttribute(image, "id"))] = texture;
    return true;
}

bool TDaeReader::ReadEffectLibraries() {
    return ReadEachDaeChild(mRoot, "library_effects",
                            [&](const TiXmlElement& library) { return ReadEffects(library); });
}

bool TDaeReader::ReadEffects(const TiXmlElement& library) {
    return ReadEachDaeChild(library, "effect", [&](const TiXmlElement& effect) { return ReadEffect(effect); });
}

// The steps depend on each other: surfaces refer to images, samplers to surfaces, and the
// technique to samplers. An effect without profile_COMMON makes no entry in mEffects.
bool TDaeReader::ReadEffect(const TiXmlElement& effect) {
    bool result = ReadImages(effect);
    const TiXmlElement* profile = effect.FirstChildElement("profile_COMMON");
    if (profile == nullptr) return result;
    if (!ReadImages(*profile)) result = false;
    const TString id(DaeAttribute(effect, "id"));
    if (!ReadSurfaces(*profile)) result = false;
    if (!ReadSamplers(*profile)) result = false;
    if (!ReadTechnique(*profile, id)) result = false;
    return result;
}

bool TDaeReader::ReadSurfaces(const TiXmlElement& profile) {
    ForEachDaeChild(profile, "newparam", [&](const TiXmlElement& param) {
        const TiXmlElement* surface = param.FirstChildElement("surface");
        if (surface == nullptr) return;
        // A surface naming no image makes no entry.
        const TiXmlElement* from = surface->FirstChildElement("init_from");
        if (from == nullptr) return;
        // Surfaces go into the same table as images, under the sid of their param, so a sampler
        // can look up its source there without knowing which of the two it names. An effect that
        // reuses a sid replaces the earlier entry, which its own samplers read right after.
        const std::shared_ptr<TTexture> texture = mImages[DaeText(*from)];
        mImages[TString(DaeAttribute(param, "sid"))] = texture;
    });
    return true;
}

bool TDaeReader::ReadSamplers(const TiXmlElement& profile) {
    ForEachDaeChild(profile, "newparam", [&](const TiXmlElement& param) {
        const TiXmlElement* sampler2D = param.FirstChildElement("sampler2D");
        if (sampler2D == nullptr) return;
        TDaeSampler& sampler = mSamplers[TString(DaeAttribute(param, "sid"))];
        // A sampler naming no surface samples nothing.
        if (const TiXmlElement* source = sampler2D->FirstChildElement("source"))
            sampler.texture = mImages[DaeText(*source)];
        // A child that is absent gives no name, and the two lookup functions then answer with
        // their default.
        auto childText = [&](const char* name) {
            const TiXmlElement* child = sampler2D->FirstChildElement(name);
            return child != nullptr ? DaeText(*child) : TString();
        };
        sampler.filter = DaeFilterFromName(childText("magfilter").CStr());
        sampler.wrapS = DaeWrapFromName(childText("wrap_s").CStr());
        sampler.wrapT = DaeWrapFromName(childText("wrap_t").CStr());
    });
    return true;
}

bool TDaeReader::ReadTechnique(const TiXmlElement& profile, const TString& effectId) {
    const TiXmlElement* technique = profile.FirstChildElement("technique");
    if (technique == nullptr) return true;
    const TiXmlElement* shading = nullptr;
    // The first kind in this order that the technique holds is used, wherever it stands in the
    // document.
    for (const char* name : {"lambert", "constant", "phong", "blinn"}) {
        shading = technique->FirstChildElement(name);
        if (shading != nullptr) break;
    }
    // A technique of no shading this reader knows makes no effect.
    if (shading == nullptr) return true;
    std::shared_ptr<T3dEffect> effect = T3dEffect::Create();
    effect->SetShadeMode(std::strcmp(shading->Value(), "constant") == 0 ? 1 : 2);
    const bool result = ReadShading(*shading, *effect);
    effect->SetCullMode(1);
    // The effect is stored under its own id; ReadMaterial later adds it under the ids of materials
    // that instance it.
    mEffects[effectId] = effect;
    return result;
}

bool TDaeReader::ReadShading(const TiXmlElement& shading, T3dEffect& effect) {
    TMaterial material;
    material.emissive = ReadColor(shading.FirstChildElement("emission"));
    material.ambient = ReadColor(shading.FirstChildElement("ambient"));
    material.specular = ReadColor(shading.FirstChildElement("specular"));
    material.power = ReadFloatParam(shading.FirstChildElement("shininess"));
    const TiXmlElement* diffuse = shading.FirstChildElement("diffuse");
    const TiXmlElement* texture = diffuse != nullptr ? diffuse->FirstChildElement("texture") : nullptr;
    if (texture != nullptr) {
        // The texture's colours are drawn as they are.
        material.diffuse = TColor(1, 1, 1, 1);
        // Found by the sid that ReadSamplers stored, so the samplers of the profile must have been
        // read before its technique.
        const TDaeSampler& sampler = mSamplers[TString(DaeAttribute(*texture, "texture"))];
        effect.SetTexture(sampler.texture);
        effect.SetFilter(sampler.filter);
        effect.SetAddressU(sampler.wrapS);
        effect.SetAddressV(sampler.wrapT);
    } else {
        material.diffuse = ReadColor(diffuse);
    }
    if (!(effect.GetMaterial() == material)) effect.SetMaterial(material);
    return true;
}

bool TDaeReader::ReadMaterialLibraries() {
    return ReadEachDaeChild(mRoot, "library_materials",
                            [&](const TiXmlElement& library) { return ReadMaterials(library); });
}

bool TDaeReader::ReadMaterials(const TiXmlElement& library) {
    return ReadEachDaeChild(library, "material", [&](const TiXmlElement& material) { return ReadMaterial(material); });
}

bool TDaeReader::ReadMaterial(const TiXmlElement& material) {
    // A material instancing no effect makes no entry.
    const TiXmlElement* instance = material.FirstChildElement("instance_effect");
    if (instance == nullptr) return true;
    // The material shares the effect object rather than copying it, so two materials instancing
    // one effect draw with the same object. An effect that was not read gives an empty entry under
    // the material's id.
    const std::shared_ptr<T3dEffect> effect = mEffects[DaeReference(DaeAttribute(*instance, "url"))];
    mEffects[TString(DaeAttribute(material, "id"))] = effect;
    return true;
}

TColor ReadColor(const TiXmlElement* element) {
    const TiXmlElement* color = element != nullptr ? element->FirstChildElement("color") : nullptr;
    if (color == nullptr) return TColor();
    std::vector<float> values;
    // Asks for four values, and the line below relies on the list having been sized to four.
    ParseFloatList(DaeText(*color).CStr(), 1.0f, 4, values);
    return TColor(values[0], values[1], values[2], values[3]);
}

float ReadFloatParam(const TiXmlElement* element) {
    const TiXmlElement* value = element != nullptr ? element->FirstChildElement("float") : nullptr;
    return value != nullptr ? ReadDaeFloat(DaeText(*value).CStr()) : 0.0f;
}

int32_t DaeFilterFromName(const char* name) {
    static const std::map<std::string, int32_t> kFilters = {
        {"NONE", 0}, {"NEAREST", 0}, {"LINEAR", 1}, {"NEAREST_MIPMAP_NEAREST", 0}, {"LINEAR_MIPMAP_NEAREST", 1},
        {"NEAREST_MIPMAP_LINEAR", 1}, {"LINEAR_MIPMAP_LINEAR", 1}};
    // Names are matched exactly, case included. Anything else, and also a missing element, counts
    // as 1, the same as LINEAR.
    const auto found = kFilters.find(name);
    return found != kFilters.end() ? found->second : 1;
}

int32_t DaeWrapFromName(const char* name) {
    static const std::map<std::string, int32_t> kWraps = {
        {"WRAP", 1}, {"MIRROR", 2}, {"CLAMP", 0}, {"BORDER", 0}, {"NONE", 0}};
    // Matched exactly here too; an unknown or missing name gives 1, as WRAP does.
    const auto found = kWraps.find(name);
    return found != kWraps.end() ? found->second : 1;
}

bool TDaeReader::ReadAnimationLibraries() {
    return ReadEachDaeChild(mRoot, "library_animations",
                            [&](const TiXmlElement& library) { return ReadAnimationLibrary(library); });
}

bool TDaeReader::ReadAnimationLibrary(const TiXmlElement& library) {
    // All animations of a library are gathered into one list, so the library gives a single
    // TSkeletalAnimation. Its duration is the largest last key time among the channels, and a
    // library without usable channels adds nothing.
    std::vector<TSkeletalAnimation::TAnimationChannel> channels;
    float duration = 0.0f;
    bool result = true;
    // Animations nested in an animation are not read.
    ForEachDaeChild(library, "animation", [&](const TiXmlElement& animation) {
        if (!ReadAnimation(animation, channels, duration)) result = false;
    });
    if (!channels.empty())
        mAnimations.PushBack(std::make_shared<TSkeletalAnimation>(TString("animation"), channels, duration));
    return result;
}

bool TDaeReader::ReadAnimation(const TiXmlElement& animation,
                               std::vector<TSkeletalAnimation::TAnimationChannel>& channels, float& duration) {
    bool result = true;
    // Sources first, since samplers refer to them by id.
    ForEachDaeChild(animation, "source", [&](const TiXmlElement& source) {
        if (!ReadSource(source)) result = false;
    });
    std::vector<TMat4> matrices;
    ForEachDaeChild(animation, "channel", [&](const TiXmlElement& channel) {
        const std::string samplerId = ToStdString(DaeReference(DaeAttribute(channel, "source")));
        const std::string target = DaeAttribute(channel, "target");
        // Only whole node matrices: not single elements ("(row)(column)") nor other transforms.
        std::size_t at = target.find("/transform");
        // "hip/transform" gives at = 3, which later cuts the target down to the bone name "hip".
        // "hip/matrix" works the same way, while "hip/transform(0)(3)" is skipped.
        if (at == std::string::npos) at = target.find("/matrix");
        if (at == std::string::npos || target.find('(', at) != std::string::npos) return;

        const TiXmlElement* sampler = nullptr;
        for (const TiXmlElement* s = animation.FirstChildElement("sampler"); s != nullptr && sampler == nullptr;
             s = s->NextSiblingElement("sampler"))
            if (samplerId == DaeAttribute(*s, "id")) sampler = s;
        // Samplers are looked for within the same animation element. A channel that points
        // elsewhere is skipped without failing the animation.
        if (sampler == nullptr) return;
        const TDaeAccessor<float>* times = nullptr;
        const TDaeAccessor<float>* values = nullptr;
        ForEachDaeChild(*sampler, "input", [&](const TiXmlElement& input) {
            const char* semantic = DaeAttribute(input, "semantic");
            if (std::strcmp(semantic, "INPUT") == 0) times = FindFloatSource(input);
            if (std::strcmp(semantic, "OUTPUT") == 0) values = FindFloatSource(input);
        });
        if (times == nullptr || values == nullptr) return;

        // A channel without keys, or with fewer key matrices than key times, has nothing sound to
        // play: it is skipped.
        const int32_t keys = times->GetCount();
        const std::vector<float>* valueArray = values->GetArray();
        if (keys <= 0 || valueArray == nullptr || values->GetCount() < keys ||
            valueArray->size() < static_cast<std::size_t>(keys))
            return;
        // Many channels may read one large source: the keys they read are held to the document.
        if (!TakeSceneRoom(keys)) {
            result = false;
            return;
        }
        // Read afresh: a source that gives no matrices leaves the list as it was.
        matrices.clear();
        ReadMatrices(*values, mUnit, matrices, keys);
        // ReadMatrices may return fewer matrices than asked for, or none, and the loop below reads
        // one for each key.
        if (matrices.size() < static_cast<std::size_t>(keys)) return;
        // The last key is taken as the latest, so the key times are expected in ascending order.
        // They are not stored in the channel; the duration is the only thing kept of them.
        duration = std::max(duration, times->Get(keys - 1, 0));

        TSkeletalAnimation::TAnimationChannel made;
        // The target node's id: unlike its sid, it names one node of the document.
        made.boneName = TString(target.c_str(), static_cast<int>(at));
        made.rotations.reserve(static_cast<std::size_t>(keys));
        made.translations.reserve(static_cast<std::size_t>(keys));
        made.scales.reserve(static_cast<std::size_t>(keys));
        for (int32_t i = 0; i < keys; ++i) {
            TMat4 m = matrices[static_cast<std::size_t>(i)];
            // The translation is already in engine units, as ReadMatrices scaled it. It is then
            // cleared from the matrix, which leaves only rotation and scale.
            made.translations.emplace_back(m[0].w, m[1].w, m[2].w);
            m[0].w = m[1].w = m[2].w = 0.0f;
            TVec4 columns[3] = {TVec4(m[0].x, m[1].x, m[2].x, m[3].x), TVec4(m[0].y, m[1].y, m[2].y, m[3].y),
                                TVec4(m[0].z, m[1].z, m[2].z, m[3].z)};
            // The length of each column is the scale along that axis: a first column of (0, 2, 0,
            // 0) gives a scale of 2 in x and, once normalised, the pure direction (0, 1, 0, 0).
            // Lengths must be taken before normalising, which sets them to 1.
            made.scales.emplace_back(columns[0].Length(), columns[1].Length(), columns[2].Length());
            for (TVec4& column : columns) column.Normalize();
            // TMat4 is stored by rows, so each normalised column is written back across the four
            // rows. MatrixToQuat is given the matrix with its scale removed, as a quaternion can
            // hold a rotation only.
            m[0].x = columns[0].x, m[1].x = columns[0].y, m[2].x = columns[0].z, m[3].x = columns[0].w;
            m[0].y = columns[1].x, m[1].y = columns[1].y, m[2].y = columns[1].z, m[3].y = columns[1].w;
            m[0].z = columns[2].x, m[1].z = columns[2].y, m[2].z = columns[2].z, m[3].z = columns[2].w;
            TVec4 rotation = MatrixToQuat(m);
            // Rounding in the conversion can leave a length slightly off 1, so the quaternion is
            // normalised once more.
            rotation.Normalize();
            made.rotations.push_back(rotation);
        }
        // Translations, scales and rotations each hold one entry per key at this point, in the
        // same order.
        channels.push_back(std::move(made));
    });
    return result;
}

}  // namespace OC50

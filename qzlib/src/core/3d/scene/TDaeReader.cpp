#include "core/3d/scene/TDaeReader.h"

#include "core/3d/scene/TMesh.h"
#include "core/3d/scene/TMeshImpl.h"
#include "core/3d/scene/dae_text.h"
#include "core/foundation/TAssetManager.h"
#include "core/foundation/TColor.h"
#include "core/foundation/TColor32.h"
#include "core/render/TVertexSet.h"

#include <tinyxml.h>

#include <algorithm>
#include <array>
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

const char* DaeAttribute(const TiXmlElement& element, const char* name) {
    const char* value = element.Attribute(name);
    return value != nullptr ? value : "";
}

const char* DaeText(const TiXmlElement& element) {
    const char* text = element.GetText();
    return text != nullptr ? text : "";
}

// A reference to another element: its first character (the "#") left out.
TString DaeReference(const char* reference) {
    return *reference == '\0' ? TString() : TString(reference + 1);
}

// Calls visit with each child element of that name, in document order.
template <class Visit>
void ForEachDaeChild(const TiXmlElement& parent, const char* name, Visit visit) {
    for (const TiXmlElement* child = parent.FirstChildElement(name); child != nullptr;
         child = child->NextSiblingElement(name))
        visit(*child);
}

// The input of a tuple of n indices with something to read: else absent.
TDaeInput UsableDaeInput(const TDaeInput& input, int32_t n) {
    if (input.accessor == nullptr || input.accessor->GetArray() == nullptr || input.offset < 0 || input.offset >= n)
        return TDaeInput();
    return input;
}

struct TDaeVertexKey {
    std::array<int32_t, 3> index;
    bool operator==(const TDaeVertexKey& other) const { return index == other.index; }
};

struct TDaeVertexKeyHash {
    std::size_t operator()(const TDaeVertexKey& key) const {
        uint64_t h = 1469598103934665603ull;
        for (int32_t i : key.index) h = (h ^ static_cast<uint32_t>(i)) * 1099511628211ull;
        return static_cast<std::size_t>(h);
    }
};

// Component j of the input's element i; 0 for an absent input.
float DaeInputValue(const TDaeInput& input, int32_t i, int32_t j) {
    return input.accessor != nullptr ? input.accessor->Get(i, j) : 0.0f;
}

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
    TDaeInput texCoord;
    for (const auto& entry : texCoords) {
        if (entry.second.accessor != nullptr) {
            texCoord = entry.second;
            break;
        }
    }
    const int32_t texComponents = texCoord.accessor != nullptr ? texCoord.accessor->GetComponentCount() : 0;

    std::unordered_map<TDaeVertexKey, uint16_t, TDaeVertexKeyHash> made;
    const std::size_t tuples = n > 0 ? indices.size() / static_cast<std::size_t>(n) : 0;
    meshIndices.reserve(tuples);
    for (std::size_t t = 0; t < tuples; ++t) {
        const int32_t p = DaeTupleIndex(indices, t, n, position);
        const int32_t s = DaeTupleIndex(indices, t, n, second);
        const int32_t c = DaeTupleIndex(indices, t, n, texCoord);
        const TDaeVertexKey key{{p, s, c}};
        const auto found = made.find(key);
        if (found != made.end()) {
            meshIndices.push_back(found->second);
            continue;
        }
        if (vertices.size() >= kDaeMaxVertices) return false;
        Vertex vertex;
        vertex.x = unit * DaeInputValue(position, p, 0);
        vertex.y = unit * DaeInputValue(position, p, 1);
        vertex.z = unit * DaeInputValue(position, p, 2);
        fill(vertex, s);
        vertex.u = texComponents >= 1 ? DaeInputValue(texCoord, c, 0) : 0.0f;
        vertex.v = texComponents >= 2 ? 1.0f - DaeInputValue(texCoord, c, 1) : 0.0f;
        const auto index = static_cast<uint16_t>(vertices.size());
        vertices.push_back(vertex);
        made.emplace(key, index);
        origins[p].push_back(index);
        meshIndices.push_back(index);
    }
    return true;
}

template <class Map>
const typename Map::mapped_type* FindDaeEntry(const Map& map, const TString& key) {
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
    sources.lastIntArray = nullptr;
    sources.lastFloatArray = nullptr;
    sources.lastNameArray = nullptr;
    const auto found = arrays.find(id);
    if (found != arrays.end()) {
        last = &found->second;
        return true;
    }
    std::vector<T>& array = arrays[id];
    last = &array;
    return parse(ReadDaeInt(DaeAttribute(element, "count")), array);
}

template <class Vertex>
std::unique_ptr<Vertex[]> CopyDaeVertices(const std::vector<Vertex>& vertices) {
    std::unique_ptr<Vertex[]> copy(new Vertex[vertices.size()]);
    for (std::size_t i = 0; i < vertices.size(); ++i) copy[i] = vertices[i];
    return copy;
}

}  // namespace

TDaeReader::TDaeReader(const TString& documentPath, const TiXmlElement& root, const TString& textureFolder,
                       std::size_t textLength)
    : mDocumentPath(documentPath), mTextureFolder(textureFolder), mRoot(root) {
    // Lists are sized by int32 counts: more room than that is never taken.
    const std::size_t room = textLength / 2 + textLength % 2;
    mListRoom = static_cast<int64_t>(std::min<std::size_t>(room, std::numeric_limits<int32_t>::max()));

    std::string folder = ToStdString(mTextureFolder);
    if (folder.empty()) {
        const std::string path = ToStdString(mDocumentPath);
        const std::size_t slash = path.rfind('/');
        folder = (slash == std::string::npos ? std::string() : path.substr(0, slash + 1)) + "textures";
    }
    if (!folder.empty() && folder.back() == '/') folder.pop_back();
    mTextureFolder = TString(folder.c_str(), static_cast<int>(folder.size()));

    if (const TiXmlElement* asset = mRoot.FirstChildElement("asset")) {
        if (const TiXmlElement* unit = asset->FirstChildElement("unit")) {
            bool found = false;
            const float meter = ReadDaeFloat(DaeAttribute(*unit, "meter"), &found);
            if (found) mUnit = meter;
        }
    }

    if (!ReadGeometries()) mSuccess = false;
    if (!ReadScenes()) mSuccess = false;
    if (!ReadAnimationLibraries()) mSuccess = false;
}

TDaeReader::~TDaeReader() = default;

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
    const auto found = mVertexOrigins.find(mesh);
    return found == mVertexOrigins.end() ? nullptr : &found->second;
}

bool TDaeReader::InstanceGeometry(std::vector<TDaeMeshEntry>& entries, const TString& geometryId) const {
    const auto found = mGeometryMeshes.find(geometryId);
    if (found == mGeometryMeshes.end()) return false;
    entries.insert(entries.end(), found->second.begin(), found->second.end());
    return true;
}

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
                            return TakeListRoom(count) && ParseFloatList(DaeText(element), 1.0f, count, array);
                        });
}

bool TDaeReader::ReadIntArray(const TiXmlElement& element) {
    return ReadDaeArray(element, mSources, mSources.intArrays, mSources.lastIntArray,
                        [&](int32_t count, std::vector<int32_t>& array) {
                            return TakeListRoom(count) && ParseIntList(DaeText(element), count, array);
                        });
}

bool TDaeReader::ReadNameArray(const TiXmlElement& element) {
    return ReadDaeArray(element, mSources, mSources.nameArrays, mSources.lastNameArray,
                        [&](int32_t count, std::vector<TString>& array) {
                            return TakeListRoom(count) && ParseNameList(DaeText(element), count, array);
                        });
}

bool TDaeReader::ReadAccessor(const TiXmlElement& source) {
    const TString id(DaeAttribute(source, "id"));
    if (FindFloatAccessor(id) != nullptr || FindIntAccessor(id) != nullptr || FindNameAccessor(id) != nullptr)
        return true;
    const TiXmlElement* technique = source.FirstChildElement("technique_common");
    const TiXmlElement* accessor = technique != nullptr ? technique->FirstChildElement("accessor") : nullptr;
    if (accessor == nullptr) return true;

    const TString arrayId = DaeReference(DaeAttribute(*accessor, "source"));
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
    ForEachDaeChild(geometry, "mesh", [&](const TiXmlElement& mesh) {
        if (!ReadMesh(id, mesh)) result = false;
    });
    return result;
}

bool TDaeReader::ReadMesh(const TString& geometryId, const TiXmlElement& mesh) {
    bool result = true;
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
    for (const auto& kind : kinds) {
        ForEachDaeChild(mesh, kind.name, [&](const TiXmlElement& primitive) {
            if (!ReadPrimitive(geometryId, positions, primitive, kind.type)) result = false;
        });
    }
    return result;
}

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
        if (n < std::numeric_limits<int32_t>::max()) ++n;
        const int32_t offset = ReadDaeInt(DaeAttribute(input, "offset"));
        const std::string semantic = DaeAttribute(input, "semantic");
        const int32_t set = ReadDaeInt(DaeAttribute(input, "set"));
        if (semantic == "VERTEX") {
            position = TDaeInput{positionSource, offset};
        } else if (semantic == "TEXCOORD") {
            // A negative set names no entry of the list.
            if (set >= 0) texCoords[set] = TDaeInput{FindFloatSource(input), offset};
        } else if (semantic == "NORMAL") {
            if (set <= 0) normal = TDaeInput{FindFloatSource(input), offset};
        } else if (semantic == "COLOR") {
            if (set <= 0) color = TDaeInput{FindFloatSource(input), offset};
        }
    });

    // Index tuples of n indices: count triangles or segments, or one strip or fan of count.
    const int64_t count = ReadDaeInt(DaeAttribute(element, "count"));
    int64_t units = count;
    int64_t width = n;
    switch (primitiveType) {
        case kTriangleList: width = static_cast<int64_t>(n) * 3; break;
        case kLineList: width = static_cast<int64_t>(n) * 2; break;
        case kLineStrip: units = count + 1; break;
        default: units = count + 2; break;  // strips and fans
    }
    if (count <= 0 || width <= 0 || units > mListRoom / width) return false;
    const int64_t expected = units * width;
    if (!TakeListRoom(expected)) return false;
    const TiXmlElement* p = element.FirstChildElement("p");
    std::vector<int32_t> indices;
    ParseIntList(p != nullptr ? DaeText(*p) : "", static_cast<int32_t>(expected), indices);
    if (indices.empty()) return false;

    position = UsableDaeInput(position, n);
    if (position.accessor == nullptr) return false;
    for (auto& entry : texCoords) entry.second = UsableDaeInput(entry.second, n);
    return BuildMesh(geometryId, material, position, texCoords, UsableDaeInput(normal, n), UsableDaeInput(color, n), n,
                     indices, primitiveType);
}

bool TDaeReader::BuildMesh(const TString& geometryId, const TString& material, const TDaeInput& position,
                           const TTexCoordInputs& texCoords, const TDaeInput& normal, TDaeInput color, int32_t n,
                           const std::vector<int32_t>& indices, int32_t primitiveType) {
    if (normal.accessor != nullptr) color = TDaeInput();
    std::vector<uint16_t> meshIndices;
    TVertexOrigins origins;
    std::shared_ptr<TMesh> mesh;
    if (color.accessor != nullptr) {
        std::vector<TColorVertex3d> vertices;
        if (!AssembleColorVertices(indices, n, position, texCoords, color, vertices, meshIndices, origins)) return false;
        mesh = std::make_shared<TMeshImpl>(geometryId, CopyDaeVertices(vertices), static_cast<uint32_t>(vertices.size()),
                                           meshIndices, primitiveType);
    } else {
        std::vector<TLitVertex> vertices;
        if (!AssembleLitVertices(indices, n, position, texCoords, normal, vertices, meshIndices, origins)) return false;
        mesh = std::make_shared<TMeshImpl>(geometryId, CopyDaeVertices(vertices), static_cast<uint32_t>(vertices.size()),
                                           meshIndices, primitiveType);
    }
    mVertexOrigins[mesh] = std::move(origins);
    RegisterMesh(geometryId, mesh);
    mGeometryMeshes[geometryId].push_back(TDaeMeshEntry{mesh, material, TString(), TString()});
    mMeshes.PushBack(mesh);
    return true;
}

void TDaeReader::RegisterMesh(const TString& geometryId, const std::shared_ptr<TMesh>& mesh) {
    TAssetManager* manager = TAssetManager::GetInstance();
    if (manager == nullptr) return;
    TString name = geometryId;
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
        vertex.color = TColor32(
            TColor(DaeInputValue(color, i, 0), DaeInputValue(color, i, 1), DaeInputValue(color, i, 2), 0.0f));
    };
    return AssembleDaeVertices(indices, n, mUnit, position, texCoords, color, fill, vertices, meshIndices, origins);
}

}  // namespace OC50

#pragma once
// Reads one Collada document into the engine's meshes, models and animations. It lives for one
// load only: its constructor reads everything, then the container takes the four lists.
#include "core/3d/scene/TDaeAccessor.h"
#include "core/3d/scene/TDaeMeshEntry.h"
#include "core/3d/scene/TDaeSampler.h"
#include "core/3d/scene/TDaeSourceTable.h"
#include "core/3d/scene/TModel.h"
#include "core/3d/scene/TSkeletalAnimation.h"
#include "core/foundation/TMat4.h"
#include "core/foundation/TQzLinkList.h"
#include "core/foundation/TString.h"

#include <cstddef>
#include <cstdint>
#include <limits>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

class TiXmlElement;

namespace OC50 {

class T3dEffect;
class TAnimation;
class TBone;
class TCamera;
class TMesh;
class TSkeleton;
class TTexture;
class TColor;
struct TColorVertex3d;
struct TDaeNodeIndex;
struct TDaeSkin;
struct TLitVertex;
struct TSkinVertex;

class TDaeReader {
public:
    // For each position index of the document, the mesh vertices made from it.
    using TVertexOrigins = std::map<int32_t, std::vector<int32_t>>;
    // Texture coordinate inputs by their "set".
    using TTexCoordInputs = std::map<int32_t, TDaeInput>;

    // textLength, the length of the document's text, bounds the lists its counts may ask for:
    // together no more numbers than that text could hold (two characters a number).
    TDaeReader(const TString& documentPath, const TiXmlElement& root, const TString& textureFolder,
               std::size_t textLength);
    ~TDaeReader();
    TDaeReader(const TDaeReader&) = delete;
    TDaeReader& operator=(const TDaeReader&) = delete;

    TQzLinkList<std::shared_ptr<TCamera>>& GetCameras() { return mCameras; }
    TQzLinkList<std::shared_ptr<TMesh>>& GetMeshes() { return mMeshes; }
    TQzLinkList<std::shared_ptr<TAnimation>>& GetAnimations() { return mAnimations; }
    TQzLinkList<std::shared_ptr<TModel>>& GetModels() { return mModels; }
    bool IsSuccess() const { return mSuccess; }
    const TString& GetTextureFolder() const { return mTextureFolder; }
    float GetUnit() const { return mUnit; }

    // Look-ups in the source table: arrays by their id, accessors by their source's id, and the
    // accessor an "input" names with its "source".
    const std::vector<float>* FindFloatArray(const TString& id) const;
    const std::vector<int32_t>* FindIntArray(const TString& id) const;
    const std::vector<TString>* FindNameArray(const TString& id) const;
    const TDaeAccessor<float>* FindFloatAccessor(const TString& sourceId) const;
    const TDaeAccessor<int32_t>* FindIntAccessor(const TString& sourceId) const;
    const TDaeAccessor<TString>* FindNameAccessor(const TString& sourceId) const;
    const TDaeAccessor<float>* FindFloatSource(const TiXmlElement& input) const;
    const TDaeAccessor<TString>* FindNameSource(const TiXmlElement& input) const;

    // Null for a mesh this reader did not make.
    const TVertexOrigins* FindVertexOrigins(const std::shared_ptr<TMesh>& mesh) const;
    // The mesh parts a visual scene's nodes instance, in walk order; null for an id no visual
    // scene has.
    const std::vector<TDaeMeshEntry>* FindSceneParts(const TString& visualSceneId) const;
    // Appends copies of the geometry's meshes; false, and nothing appended, for an id that made
    // none.
    bool InstanceGeometry(std::vector<TDaeMeshEntry>& entries, const TString& geometryId) const;
    // Appends copies of the controller's skinned meshes with their skeleton root set. The
    // controller is read the first time it is asked for; later calls share what it made.
    bool InstanceController(std::vector<TDaeMeshEntry>& entries, const TString& controllerId,
                            const TString& skeletonRoot);
    // One matrix per element of the accessor (never more than its array has values), row
    // order, the translation column times scale; components it lacks keep the identity's. A
    // stride-16 accessor without named components reads nothing. No more than limit matrices.
    void ReadMatrices(const TDaeAccessor<float>& accessor, float scale, std::vector<TMat4>& matrices,
                      int64_t limit = std::numeric_limits<int32_t>::max()) const;

private:
    bool ReadSource(const TiXmlElement& source);
    bool ReadFloatArray(const TiXmlElement& array);
    bool ReadIntArray(const TiXmlElement& array);
    bool ReadNameArray(const TiXmlElement& array);
    bool ReadAccessor(const TiXmlElement& source);
    // Takes count numbers from what the document's text could hold; false when they do not fit.
    bool TakeListRoom(int64_t count);
    // One "Warning: " line naming the document.
    void Warn(const std::string& text) const;

    bool ReadGeometries();
    bool ReadGeometry(const TiXmlElement& geometry);
    bool ReadMesh(const TString& geometryId, const TiXmlElement& mesh);
    const TDaeAccessor<float>* FindPositionSource(const TiXmlElement& mesh) const;
    bool ReadPrimitive(const TString& geometryId, const TDaeAccessor<float>* positionSource,
                       const TiXmlElement& element, int32_t primitiveType);
    // The tuples of the element's first count "p" as a triangle or line list; false, with a
    // line, when a "p" is short or missing.
    bool ReadStrips(const TString& geometryId, const TiXmlElement& element, int64_t count, int32_t n,
                    int32_t primitiveType, std::vector<int32_t>& tuples);
    bool BuildMesh(const TString& geometryId, const TString& material, const TDaeInput& position,
                   const TTexCoordInputs& texCoords, const TDaeInput& normal, TDaeInput color, int32_t n,
                   const std::vector<int32_t>& indices, int32_t primitiveType);
    bool AssembleLitVertices(const std::vector<int32_t>& indices, int32_t n, const TDaeInput& position,
                             const TTexCoordInputs& texCoords, const TDaeInput& normal,
                             std::vector<TLitVertex>& vertices, std::vector<uint16_t>& meshIndices,
                             TVertexOrigins& origins) const;
    bool AssembleColorVertices(const std::vector<int32_t>& indices, int32_t n, const TDaeInput& position,
                               const TTexCoordInputs& texCoords, const TDaeInput& color,
                               std::vector<TColorVertex3d>& vertices, std::vector<uint16_t>& meshIndices,
                               TVertexOrigins& origins) const;
    void RegisterMesh(const TString& id, const std::shared_ptr<TMesh>& mesh);

    const TiXmlElement* FindController(const TString& controllerId);
    bool ReadController(const TiXmlElement& controller);
    // Reads the skin once and makes one skinned mesh per base mesh.
    bool ReadSkin(const TString& controllerId, const TiXmlElement& skin, const std::vector<TDaeMeshEntry>& baseEntries);
    // The record of each position the base meshes use, chosen from its influences.
    void ChooseSkinRecords(const TDaeSkin& skin, const std::set<int32_t>& positions,
                           std::map<int32_t, TSkinVertex>& records) const;
    bool BuildSkinMesh(const TString& controllerId, const TDaeSkin& skin, const std::map<int32_t, TSkinVertex>& records,
                       const TDaeMeshEntry& baseEntry);

    bool ReadScenes();
    bool ReadVisualSceneLibrary(const TiXmlElement& library);
    bool ReadVisualScene(const TiXmlElement& visualScene);
    bool FindSkeletonRoot(const TiXmlElement& node, TString& root, const TiXmlElement& visualScene, int depth);
    bool CommonAncestor(const TiXmlElement& visualScene, const TString& first, const TString& second, TString& result);
    bool ReadNodeInstances(const TiXmlElement& node, const TString& visualSceneId, const TString& root, int depth);
    bool ReadInstance(const TString& nodeId, const TiXmlElement& instance, const TString& root,
                      std::vector<TDaeMeshEntry>& parts);
    bool GetSkeleton(std::shared_ptr<TSkeleton>& skeleton, const TString& rootId);
    const TiXmlElement* FindSkeletonNode(const TString& rootId);
    bool BuildSkeleton(std::shared_ptr<TSkeleton>& skeleton, const TiXmlElement& rootNode, const TString& rootId);
    bool AddBones(std::vector<TBone>& bones, const TiXmlElement& node, int32_t parentIndex, int depth);
    // Takes room for count parts or bones copied into the scene tables and models.
    bool TakeSceneRoom(int64_t count);

    // Reads the image, effect and material libraries at the first call, then gives the part the
    // effect of its material (none for a material without one).
    bool BindMaterial(TModel::TModelMeshData& part, const TString& material);
    bool ReadImageLibraries();
    bool ReadImages(const TiXmlElement& element);
    bool ReadImage(const TiXmlElement& image);
    bool ReadEffectLibraries();
    bool ReadEffects(const TiXmlElement& library);
    bool ReadEffect(const TiXmlElement& effect);
    bool ReadSurfaces(const TiXmlElement& profile);
    bool ReadSamplers(const TiXmlElement& profile);
    bool ReadTechnique(const TiXmlElement& profile, const TString& effectId);
    bool ReadShading(const TiXmlElement& shading, T3dEffect& effect);
    bool ReadMaterialLibraries();
    bool ReadMaterials(const TiXmlElement& library);
    bool ReadMaterial(const TiXmlElement& material);

    bool ReadAnimationLibraries();
    bool ReadAnimationLibrary(const TiXmlElement& library);
    bool ReadAnimation(const TiXmlElement& animation, std::vector<TSkeletalAnimation::TAnimationChannel>& channels,
                       float& duration);

    TQzLinkList<std::shared_ptr<TCamera>> mCameras;
    TQzLinkList<std::shared_ptr<TMesh>> mMeshes;
    TQzLinkList<std::shared_ptr<TAnimation>> mAnimations;
    TQzLinkList<std::shared_ptr<TModel>> mModels;
    bool mSuccess = true;
    TDaeSourceTable mSources;
    TString mDocumentPath;
    TString mTextureFolder;
    float mUnit = 1.0f;
    const TiXmlElement& mRoot;
    std::map<std::shared_ptr<TMesh>, TVertexOrigins> mVertexOrigins;
    std::map<TString, std::vector<TDaeMeshEntry>> mGeometryMeshes;
    std::map<TString, std::vector<TDaeMeshEntry>> mControllerMeshes;
    // What reading each controller answered: none is read twice.
    std::map<TString, bool> mControllerAnswers;
    // The first controller of each id, made on the first look-up.
    std::map<TString, const TiXmlElement*> mControllers;
    bool mControllersIndexed = false;
    std::map<TString, std::vector<TDaeMeshEntry>> mSceneParts;
    // One per root id asked for; empty for a root no node has.
    std::map<TString, std::shared_ptr<TSkeleton>> mSkeletons;
    // The first visual scene or node of each id, in the order the skeleton search walks.
    std::map<TString, const TiXmlElement*> mSkeletonNodes;
    bool mSkeletonNodesIndexed = false;
    // The nodes of the visual scene whose common ancestors were asked for last.
    std::unique_ptr<TDaeNodeIndex> mNodeIndex;
    // Numbers the document's lists may still take.
    int64_t mListRoom = 0;
    // Parts and bones the scenes may still copy, and animation keys: one per character of the
    // document.
    int64_t mSceneRoom = 0;
    // Textures by image id and by surface sid; effects by effect id and by material id (a
    // material shares its effect's object); samplers by their newparam's sid. An entry made by
    // the look-up of a missing key holds nothing.
    std::map<TString, std::shared_ptr<TTexture>> mImages;
    std::map<TString, std::shared_ptr<T3dEffect>> mEffects;
    std::map<TString, TDaeSampler> mSamplers;
    bool mMaterialsRead = false;
    // Meshes of values past the float range are refused with one line a document.
    bool mNonFiniteWarned = false;
};

// The colour of an effect element's "color" child, four numbers (missing ones 0); (0, 0, 0, 0)
// for a missing element or one without "color".
TColor ReadColor(const TiXmlElement* element);
// The number of an effect element's "float" child; 0 for a missing element or one without it.
float ReadFloatParam(const TiXmlElement* element);

}  // namespace OC50

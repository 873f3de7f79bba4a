#pragma once
// Reads one Collada document into the engine's meshes, models and animations. It lives for one
// load only: its constructor reads everything, then the container takes the four lists.
#include "core/3d/scene/TDaeAccessor.h"
#include "core/3d/scene/TDaeMeshEntry.h"
#include "core/3d/scene/TDaeSourceTable.h"
#include "core/3d/scene/TModel.h"
#include "core/foundation/TMat4.h"
#include "core/foundation/TQzLinkList.h"
#include "core/foundation/TString.h"

#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <set>
#include <vector>

class TiXmlElement;

namespace OC50 {

class TAnimation;
class TBone;
class TCamera;
class TMesh;
class TSkeleton;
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
    // stride-16 accessor without named components reads nothing.
    void ReadMatrices(const TDaeAccessor<float>& accessor, float scale, std::vector<TMat4>& matrices) const;

private:
    bool ReadSource(const TiXmlElement& source);
    bool ReadFloatArray(const TiXmlElement& array);
    bool ReadIntArray(const TiXmlElement& array);
    bool ReadNameArray(const TiXmlElement& array);
    bool ReadAccessor(const TiXmlElement& source);
    // Takes count numbers from what the document's text could hold; false when they do not fit.
    bool TakeListRoom(int64_t count);

    bool ReadGeometries();
    bool ReadGeometry(const TiXmlElement& geometry);
    bool ReadMesh(const TString& geometryId, const TiXmlElement& mesh);
    const TDaeAccessor<float>* FindPositionSource(const TiXmlElement& mesh) const;
    bool ReadPrimitive(const TString& geometryId, const TDaeAccessor<float>* positionSource,
                       const TiXmlElement& element, int32_t primitiveType);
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

    // Built by later steps of the reader; until then they read nothing.
    bool BindMaterial(TModel::TModelMeshData& part, const TString& material) {
        (void)part;
        (void)material;
        return true;
    }
    bool ReadAnimationLibraries() { return true; }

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
    // Parts and bones the scenes may still copy: one per character of the document.
    int64_t mSceneRoom = 0;
};

}  // namespace OC50

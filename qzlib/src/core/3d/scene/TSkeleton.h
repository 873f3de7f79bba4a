#pragma once
// A named list of bones linked by parent index; a bone's position in the list is its index.
// Held by shared pointer, never registered as an asset. A skinned model owns a private copy, so
// every model poses its own bones.
#include "core/3d/scene/TBone.h"
#include "core/foundation/TString.h"

#include <map>
#include <memory>
#include <vector>

namespace OcProtoBuf {
class Skeleton;
}

namespace OC50 {

class TAnimationInstance;
class TMesh;

class TSkeleton : public std::enable_shared_from_this<TSkeleton> {
public:
    // Fills the name and node-id indexes (a later bone wins a shared key) and updates once.
    TSkeleton(const TString& name, const std::vector<TBone>& bones);
    // Shares nothing with its source; world matrices and poses included.
    TSkeleton(const TSkeleton& other) = default;
    TSkeleton& operator=(const TSkeleton&) = delete;
    virtual ~TSkeleton() = default;

    // The container name is not used.
    static std::shared_ptr<TSkeleton> CreateFromMessage(const TString& containerName,
                                                        const OcProtoBuf::Skeleton& message);

    // One pass in list order: a parent listed after its child hands that child the world matrix
    // of the previous update. A parent index outside the list counts as a root.
    void Update();
    // Poses every bone from the playing instances: each instance with an animation and a weight
    // is brought up to date, then each bone takes the weighted sums of what the 3D animations
    // give for its node id (rotation normalized, translation and scale divided by the weight
    // sum). A bone that nothing drives, or whose weights sum to 0, is unset and shows its bind
    // transform. Weights that are not finite count as 0. World matrices wait for Update.
    void ApplyAnimations(const std::vector<std::shared_ptr<TAnimationInstance>>& instances);
    void WriteMessage(OcProtoBuf::Skeleton& message) const;

    // Draws one model part: hung on the bone whose node id is attachName (when there is one),
    // skinned with this skeleton when it is a skinned mesh. The world matrix is restored.
    void DrawMesh(const std::shared_ptr<TMesh>& mesh, const TString& attachName);

    const TString& GetName() const { return mName; }
    std::vector<TBone>& GetBones() { return mBones; }
    const std::vector<TBone>& GetBones() const { return mBones; }
    // -1 when no bone has the name or node id.
    int FindBoneByName(const TString& name) const;
    int FindBoneByNodeId(const TString& nodeId) const;

private:
    TString mName;
    std::vector<TBone> mBones;
    std::map<TString, int32_t> mNameIndex;
    std::map<TString, int32_t> mNodeIdIndex;
};

}  // namespace OC50

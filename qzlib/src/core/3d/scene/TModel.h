#pragma once
// A named 3D asset made of parts, each one mesh drawn with its own effect. Whoever draws a model
// passes the parts to draw (normally GetMeshes), the animation instances that pose it and the
// world matrix.
#include "core/foundation/TAsset.h"
#include "core/foundation/TMat4.h"
#include "core/foundation/TQzLinkList.h"
#include "core/foundation/TString.h"

#include <cstdint>
#include <memory>
#include <vector>

namespace OcProtoBuf {
class Model;
}

namespace OC50 {

class TAnimationInstance;
class TEffect;
class TMesh;

class TModel : public TAsset {
public:
    struct TModelMeshData {
        TModelMeshData() = default;
        explicit TModelMeshData(std::shared_ptr<TMesh> partMesh) : mesh(std::move(partMesh)) {}

        std::shared_ptr<TMesh> mesh;
        // The node id of the bone a skinned model hangs the part on; empty for none.
        TString attachName;
        // Made current before the part draws, also when empty.
        std::shared_ptr<TEffect> effect;
        // Kept for the file's sake only; drawing does not read it.
        bool flag = true;
    };
    using TMeshList = TQzLinkList<TModelMeshData>;
    using TInstanceList = std::vector<std::shared_ptr<TAnimationInstance>>;

    explicit TModel(const TString& name) : mName(name) {}

    static TClassId ClassId();
    const char* GetClassName() const override;
    // Also true for every class of the asset this one stands for.
    bool IsKindOf(TClassId id) const override;
    bool IsA(TClassId id) const override;
    bool DoLoad() override = 0;

    // The asset this one stands for; none here.
    virtual std::shared_ptr<TAsset> GetTarget() const { return {}; }
    virtual const TMat4& GetTransform() = 0;
    // Sets the world matrix for the parts and puts the previous one back afterwards.
    virtual void Draw(const TQzList<TModelMeshData>& parts, const TInstanceList& instances, const TMat4& world) = 0;
    // Both arguments are ignored: the identity.
    virtual TMat4 GetMatrix(int32_t first, int32_t second);
    virtual TMeshList& GetMeshes() = 0;
    // The first part whose mesh's own name (not its registered name) is exactly the name.
    virtual TModelMeshData* FindMeshData(const TString& meshName) = 0;
    virtual void WriteMessage(OcProtoBuf::Model& message) = 0;

    const TString& GetName() const { return mName; }

private:
    TString mName;
};

}  // namespace OC50

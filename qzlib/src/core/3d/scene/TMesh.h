#pragma once
// A named 3D asset: one indexed vertex list in one of the renderer's two 3D vertex formats, drawn
// with whatever world matrix and effect are current. Vertices stay in system memory, so a mesh
// has nothing to drop or rebuild around a device loss.
#include "core/foundation/TAsset.h"
#include "core/foundation/TString.h"

#include <cstdint>
#include <memory>

namespace OcProtoBuf {
class Mesh;
}

namespace OC50 {

struct TColorVertex3d;
struct TLitVertex;

class TMesh : public TAsset {
public:
    explicit TMesh(const TString& name) : mName(name) {}

    static TClassId ClassId();
    const char* GetClassName() const override;
    // Also true for every class of the asset this one stands for.
    bool IsKindOf(TClassId id) const override;
    // This class and TAsset only.
    bool IsA(TClassId id) const override;
    bool DoLoad() override { return false; }

    // The asset this one stands for; none here.
    virtual std::shared_ptr<TAsset> GetTarget() const { return {}; }

    virtual void Draw() = 0;
    // Null when the mesh has no indices.
    virtual const uint16_t* GetIndices() const = 0;
    virtual int GetIndexCount() const = 0;
    // The array of the mesh's layout; the other answers null.
    virtual TLitVertex* GetLitVertices() = 0;
    virtual TColorVertex3d* GetColorVertices() = 0;
    virtual uint32_t GetVertexCount() const = 0;
    virtual void WriteMessage(OcProtoBuf::Mesh& message) const { (void)message; }

    const TString& GetName() const { return mName; }

private:
    TString mName;
};

}  // namespace OC50

#pragma once
// The static mesh: owns its vertices (one of the two layouts) and its 16-bit indices, and never
// changes after construction.
#include "core/3d/scene/TMesh.h"

#include <memory>
#include <vector>

namespace OC50 {

class TMeshImpl : public TMesh {
public:
    TMeshImpl(const TString& name, std::unique_ptr<TColorVertex3d[]> vertices, uint32_t vertexCount,
              const std::vector<uint16_t>& indices, int32_t primitiveType);
    // Vertices whose normal is exactly zero get one computed from the triangles they touch.
    TMeshImpl(const TString& name, std::unique_ptr<TLitVertex[]> vertices, uint32_t vertexCount,
              const std::vector<uint16_t>& indices, int32_t primitiveType);
    ~TMeshImpl() override;

    // Builds the mesh of a Mesh message and registers it as "<container><<name>>". Empty when
    // the message has no vertices or an unknown vertex type (logged).
    static std::shared_ptr<TMesh> CreateFromMessage(const TString& containerName, const OcProtoBuf::Mesh& message);

    // Triangle primitives only (list, strip without winding swap, fan): each vertex whose normal
    // is exactly zero gets the normalised sum of the unnormalised face normals around it.
    // Triangles with an index at or past the vertex count are skipped.
    static void ComputeMissingNormals(uint32_t vertexCount, TLitVertex* vertices, const std::vector<uint16_t>& indices,
                                      int32_t primitiveType);

    bool DoLoad() override;
    void Draw() override;
    const uint16_t* GetIndices() const override;
    int GetIndexCount() const override;
    TLitVertex* GetLitVertices() override;
    TColorVertex3d* GetColorVertices() override;
    uint32_t GetVertexCount() const override { return mVertexCount; }
    void WriteMessage(OcProtoBuf::Mesh& message) const override;

    int32_t GetPrimitiveType() const { return mPrimitiveType; }

private:
    TMeshImpl(const TString& name, const std::vector<uint16_t>& indices, int32_t primitiveType);

    int32_t mPrimitiveType;
    std::unique_ptr<TLitVertex[]> mLitVertices;
    std::unique_ptr<TColorVertex3d[]> mColorVertices;
    std::vector<uint16_t> mIndices;
    uint32_t mVertexCount;
};

}  // namespace OC50

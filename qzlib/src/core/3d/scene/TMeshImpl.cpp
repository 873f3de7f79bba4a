/*
 * Holds a mesh in one of two vertex layouts, lit or coloured, and moves it between memory, the
 * Mesh message and the renderer. CreateFromMessage copies the message into a fresh array of the
 * layout it names and passes that array to the matching constructor, which takes ownership and,
 * for lit vertices, fills in missing normals. Whichever array pointer is set then decides the path
 * that Draw and WriteMessage take. The vertex count is zero when there is no array, and both
 * methods rely on that.
 */
#include "core/3d/scene/TMeshImpl.h"

#include "core/3d/mesh.pb.h"
#include "core/3d/scene/o3d_convert.h"
#include "core/foundation/TAssetManager.h"
#include "core/foundation/TVec2.h"
#include "core/foundation/TVec3.h"
#include "core/foundation/log.h"
#include "core/render/TRenderer.h"
#include "core/render/TVertexSet.h"

namespace OC50 {

// The delegated constructor has already copied the indices and marked the mesh loaded, so just the
// array and its count are left to set. A null array forces the count to 0, whatever the caller
// passed, so that no loop over the count touches it.
TMeshImpl::TMeshImpl(const TString& name, std::unique_ptr<TColorVertex3d[]> vertices, uint32_t vertexCount,
                     const std::vector<uint16_t>& indices, int32_t primitiveType)
    : TMeshImpl(name, indices, primitiveType) {
    mColorVertices = std::move(vertices);
    mVertexCount = mColorVertices ? vertexCount : 0;
}

// Works like the coloured overload and then completes the normals in place. That step has to
// follow the move, because it writes into the array the mesh now owns.
TMeshImpl::TMeshImpl(const TString& name, std::unique_ptr<TLitVertex[]> vertices, uint32_t vertexCount,
                     const std::vector<uint16_t>& indices, int32_t primitiveType)
    : TMeshImpl(name, indices, primitiveType) {
    mLitVertices = std::move(vertices);
    mVertexCount = mLitVertices ? vertexCount : 0;
    ComputeMissingNormals(mVertexCount, mLitVertices.get(), mIndices, mPrimitiveType);
}

// Shared start of both public constructors. The mesh counts as loaded from here on, since all its
// data arrives through the constructor and there is no later load step.
TMeshImpl::TMeshImpl(const TString& name, const std::vector<uint16_t>& indices, int32_t primitiveType)
    : TMesh(name), mPrimitiveType(primitiveType), mIndices(indices), mVertexCount(0) {
    SetLoadState(kLoaded);
}

TMeshImpl::~TMeshImpl() = default;

void TMeshImpl::ComputeMissingNormals(uint32_t vertexCount, TLitVertex* vertices, const std::vector<uint16_t>& indices,
                                      int32_t primitiveType) {
    // Other primitive types have no faces to take a normal from, so their zero normals stay zero.
    if (primitiveType != kTriangleList && primitiveType != kTriangleStrip && primitiveType != kTriangleFan) return;
    if (vertices == nullptr || vertexCount == 0) return;

    // Decided before anything is summed, so a computed normal never counts as given.
    std::vector<bool> missing(vertexCount);
    bool anyMissing = false;
    for (uint32_t i = 0; i < vertexCount; ++i) {
        const TLitVertex& v = vertices[i];
        missing[i] = v.nx == 0.0f && v.ny == 0.0f && v.nz == 0.0f;
        anyMissing = anyMissing || missing[i];
    }
    // With all normals given, the pass over the triangles could change nothing.
    if (!anyMissing) return;

    const size_t count = indices.size();
    // A list takes three new indices per triangle, while a strip and a fan move on by one. With 7
    // indices a list visits p = 0 and 3 and ignores the seventh, because 6 + 2 is not below 7. The
    // sum p + 2 is compared, rather than count - 2, because the unsigned subtraction would wrap
    // for fewer than two indices.
    const size_t step = primitiveType == kTriangleList ? 3 : 1;
    for (size_t p = 0; p + 2 < count; p += step) {
        // A fan keeps its first index as a corner throughout: p = 0 gives indices 0, 1, 2 and p =
        // 1 gives 0, 2, 3.
        const uint32_t a = primitiveType == kTriangleFan ? indices[0] : indices[p];
        const uint32_t b = indices[p + 1];
        const uint32_t c = indices[p + 2];
        // Must come before the positions are read, as these indices address the vertex array
        // directly.
        if (a >= vertexCount || b >= vertexCount || c >= vertexCount) continue;
        // With a at the origin, b at (2,0,0) and c at (0,2,0), the cross product is (0,0,4). Legs
        // of length 1 give (0,0,1), so the face with four times the area counts four times as
        // much.
        const TVec3 pa(vertices[a].x, vertices[a].y, vertices[a].z);
        const TVec3 pb(vertices[b].x, vertices[b].y, vertices[b].z);
        const TVec3 pc(vertices[c].x, vertices[c].y, vertices[c].z);
        // Unnormalised: a larger face weighs more.
        const TVec3 face = Cross(pb - pa, pc - pa);
        // The sum is built up in the vertex itself, which works because a missing normal starts at
        // exactly zero. Corners with a given normal are left as they are.
        for (uint32_t corner : {a, b, c}) {
            if (!missing[corner]) continue;
            vertices[corner].nx += face.x;
            vertices[corner].ny += face.y;
            vertices[corner].nz += face.z;
        }
    }

    for (uint32_t i = 0; i < vertexCount; ++i) {
        if (!missing[i]) continue;
        TVec3 n(vertices[i].nx, vertices[i].ny, vertices[i].nz);
        // The sum is still zero when no usable triangle touches the vertex, when its faces have no
        // area or when they cancel out. Such a normal has no direction to normalise and stays
        // zero.
        if (n.x == 0.0f && n.y == 0.0f && n.z == 0.0f) continue;
        n.Normalize();
        vertices[i].nx = n.x;
        vertices[i].ny = n.y;
        vertices[i].nz = n.z;
    }
}

// The vertex type picks the layout, and with it the constructor. Normals that are zero in the
// message are therefore already completed when the mesh is registered and returned.
std::shared_ptr<TMesh> TMeshImpl::CreateFromMessage(const TString& containerName, const OcProtoBuf::Mesh& message) {
    const TString name = TextFromMessage(message.name());
    const int32_t primitiveType = PrimitiveFromMessage(message.primitive_type());
    std::vector<uint16_t> indices;
    indices.reserve(static_cast<size_t>(message.indices_size()));
    for (uint32_t index : message.indices()) indices.push_back(static_cast<uint16_t>(index));

    const int count = message.vertices_size();
    // Returning here keeps an empty mesh out of the asset registry.
    if (count == 0) return {};

    std::shared_ptr<TMesh> mesh;
    switch (message.vertex_type()) {
        case OcProtoBuf::POSITION_NORMAL_TEXCOORD: {
            std::unique_ptr<TLitVertex[]> vertices(new TLitVertex[static_cast<size_t>(count)]);
            for (int i = 0; i < count; ++i) {
                const OcProtoBuf::Vertex& in = message.vertices(i);
                TVec3 position, normal;
                TVec2 tex;
                FromMessage(in.position(), position);
                FromMessage(in.normal(), normal);
                FromMessage(in.tex_coord(), tex);
                vertices[i] = TLitVertex{position.x, position.y, position.z, normal.x, normal.y, normal.z, tex.x, tex.y};
            }
            mesh = std::make_shared<TMeshImpl>(name, std::move(vertices), static_cast<uint32_t>(count), indices,
                                               primitiveType);
            break;
        }
        case OcProtoBuf::POSITION_COLOR_TEXCOORD: {
            std::unique_ptr<TColorVertex3d[]> vertices(new TColorVertex3d[static_cast<size_t>(count)]);
            for (int i = 0; i < count; ++i) {
                const OcProtoBuf::Vertex& in = message.vertices(i);
                TVec3 position;
                TVec2 tex;
                TColor32 color;
                FromMessage(in.position(), position);
                FromMessage(in.color(), color);
                FromMessage(in.tex_coord(), tex);
                vertices[i] = TColorVertex3d{position.x, position.y, position.z, color, tex.x, tex.y};
            }
            mesh = std::make_shared<TMeshImpl>(name, std::move(vertices), static_cast<uint32_t>(count), indices,
                                               primitiveType);
            break;
        }
        default:
            WriteLog(TString::FormatPrintf("TMeshImpl : Attempt to create a mesh with unknown vertex type %d",
                                           static_cast<int>(message.vertex_type())));
            return {};
    }

    // Without an asset manager the mesh is still built and returned, but cannot be found by name.
    if (TAssetManager* manager = TAssetManager::GetInstance())
        manager->RegisterAsset(containerName + "<" + name + ">", mesh, false);
    return mesh;
}

// There is nothing to fetch; this just reports the state the constructor set.
bool TMeshImpl::DoLoad() { return GetLoadState() == kLoaded; }

void TMeshImpl::Draw() {
    // The renderer needs a first index; a mesh without any has nothing to draw.
    if (mIndices.empty() || mVertexCount == 0) return;
    const int count = static_cast<int>(mVertexCount);
    // At most one of the two arrays is set, as each constructor fills just its own. The mesh keeps
    // ownership of the vertices and indices it passes on.
    if (mLitVertices) {
        TRenderer::GetInstance()->DrawIndexedVertices(mPrimitiveType, TVertexSet(mLitVertices.get(), count),
                                                      mIndices.data(), GetIndexCount());
    } else if (mColorVertices) {
        TRenderer::GetInstance()->DrawIndexedVertices(mPrimitiveType, TVertexSet(mColorVertices.get(), count),
                                                      mIndices.data(), GetIndexCount());
    }
}

// An empty vector may return any pointer from data(), so null is returned explicitly for a mesh
// without indices.
const uint16_t* TMeshImpl::GetIndices() const { return mIndices.empty() ? nullptr : mIndices.data(); }

int TMeshImpl::GetIndexCount() const { return static_cast<int>(mIndices.size()); }

// Null for a coloured mesh, as GetColorVertices is for a lit one. The mesh keeps ownership, so the
// pointer must not outlive it.
TLitVertex* TMeshImpl::GetLitVertices() { return mLitVertices.get(); }

TColorVertex3d* TMeshImpl::GetColorVertices() { return mColorVertices.get(); }

// Indices and vertices are appended, so the message should hold none beforehand. Normals computed
// at construction are written like given ones.
void TMeshImpl::WriteMessage(OcProtoBuf::Mesh& message) const {
    message.set_name(ToStdString(GetName()));
    message.set_primitive_type(PrimitiveToMessage(mPrimitiveType));
    for (uint16_t index : mIndices) message.add_indices(index);
    // A mesh without an array has a count of 0, so the else branch never reads a null colour
    // array.
    for (uint32_t i = 0; i < mVertexCount; ++i) {
        OcProtoBuf::Vertex& out = *message.add_vertices();
        if (mLitVertices) {
            const TLitVertex& v = mLitVertices[i];
            ToMessage(TVec3(v.x, v.y, v.z), *out.mutable_position());
            ToMessage(TVec3(v.nx, v.ny, v.nz), *out.mutable_normal());
            ToMessage(TVec2(v.u, v.v), *out.mutable_tex_coord());
        } else {
            const TColorVertex3d& v = mColorVertices[i];
            ToMessage(TVec3(v.x, v.y, v.z), *out.mutable_position());
            ToMessage(v.color, *out.mutable_color());
            ToMessage(TVec2(v.u, v.v), *out.mutable_tex_coord());
        }
    }
    message.set_vertex_type(mLitVertices ? OcProtoBuf::POSITION_NORMAL_TEXCOORD : OcProtoBuf::POSITION_COLOR_TEXCOORD);
}

}  // namespace OC50

// Collada documents from arbitrary bytes: loaded through a scene container as the engine loads a
// ".dae" asset, every mesh it made drawn once on the null device, then every model once at its
// bind pose. Counts, references, offsets and sets from the document must never read or size
// anything past what the document holds.
#include "null_renderer.h"

#include "core/3d/scene/TDaeFile.h"
#include "core/3d/scene/TMesh.h"
#include "core/3d/scene/TModel.h"
#include "core/foundation/TAssetManager.h"
#include "core/foundation/file_map.h"
#include "core/render/TRenderer.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>

namespace {

OC50::TAssetManager* gAssets = nullptr;

void DrawContents(OC50::TContainerFile& container) {
    OC50::TRenderer* renderer = NullRenderer();
    if (renderer == nullptr || !renderer->BeginDraw()) return;
    if (renderer->Begin3d()) {
        OC50::WalkSceneList(container.GetMeshes(), [](const std::shared_ptr<OC50::TMesh>& mesh) {
            // What the draw trusts: every index names one of the mesh's vertices.
            for (int i = 0; i < mesh->GetIndexCount(); ++i)
                if (mesh->GetIndices()[i] >= mesh->GetVertexCount()) std::abort();
            mesh->Draw();
            return false;
        });
        // No animation instances: every bone at its bind pose.
        OC50::WalkSceneList(container.GetModels(), [](const std::shared_ptr<OC50::TModel>& model) {
            model->Draw(model->GetMeshes(), {}, OC50::TMat4());
            return false;
        });
        renderer->End3d();
    }
    renderer->EndDraw(0);
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    // Meshes register under their geometry's id while they live.
    gAssets = new OC50::TAssetManager();
    NullRenderer();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size > (1u << 20)) return 0;
    const std::string bytes(reinterpret_cast<const char*>(data), size);
    OC50::RegisterMemoryFile("fuzz/doc.dae", bytes.data(), static_cast<unsigned>(bytes.size()));
    {
        auto container = std::make_shared<OC50::TDaeFile>(OC50::TString("fuzz/doc.dae"));
        container->DoLoad();
        DrawContents(*container);
    }
    OC50::ShutdownFileSystem();
    // The names of this input's meshes go with them.
    gAssets->ReleaseAll();
    return 0;
}

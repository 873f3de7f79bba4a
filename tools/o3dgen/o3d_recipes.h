#pragma once
// The model files o3dgen writes: each recipe builds engine objects in memory and writes them
// through their own WriteMessage into one O3dFile, so a file holds exactly what the engine's
// writers make of its objects. The tests build the same objects to compare a loaded file with.
#include "core/3d/o3dfile.pb.h"

#include <memory>
#include <string>
#include <vector>

namespace OC50 {
class TCamera;
class TMesh;
class TModel;
class TSkeletalAnimation;
class TSkinMesh;
}  // namespace OC50

namespace o3dgen {

// A file's objects, in the order each list is written.
struct SceneObjects {
    std::vector<std::shared_ptr<OC50::TSkeletalAnimation>> animations;
    std::vector<std::shared_ptr<OC50::TCamera>> cameras;
    std::vector<std::shared_ptr<OC50::TMesh>> meshes;
    std::vector<std::shared_ptr<OC50::TSkinMesh>> skins;
    std::vector<std::shared_ptr<OC50::TModel>> models;
};

// Every object through its own writer, each list into its field.
OcProtoBuf::O3dFile WriteScene(const SceneObjects& scene);

// The objects of a recipe kind that is made of objects ("cup", "bare", "views", "skinandmesh",
// "partnames", "duplicates", "roundtrip", "figure", "many", "big", "bench"); false for any other
// kind.
bool BuildScene(const std::string& kind, SceneObjects& scene);

// The bytes of a recipe kind: the scenes above, and the damaged ones ("empty", "cut",
// "nameless", "png"). False for an unknown kind.
bool MakeFileBytes(const std::string& kind, std::string& bytes);

}  // namespace o3dgen

// o3dgen: writes model files from a recipe, one file per line:
//
//   <path> <kind>
//
// The kinds are the scenes of o3d_recipes.h (each built as engine objects and written through
// their own writers) and a few damaged files. '#' starts a comment line. The same recipe always
// gives the same bytes: nothing but the recipe goes into a file.
#include "o3d_recipes.h"

#include <google/protobuf/stubs/common.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

namespace fs = std::filesystem;

namespace {

bool WriteBytes(const fs::path& path, const std::string& bytes) {
    std::error_code error;
    if (path.has_parent_path()) fs::create_directories(path.parent_path(), error);
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    return static_cast<bool>(out);
}

int Run(const char* recipePath, const fs::path& folder) {
    std::ifstream recipe(recipePath);
    if (!recipe) {
        std::fprintf(stderr, "o3dgen: cannot read %s\n", recipePath);
        return 1;
    }
    std::string line;
    for (int number = 1; std::getline(recipe, line); ++number) {
        std::istringstream words(line);
        std::string path;
        std::string kind;
        if (!(words >> path) || path[0] == '#') continue;
        std::string bytes;
        if (!(words >> kind) || !o3dgen::MakeFileBytes(kind, bytes)) {
            std::fprintf(stderr, "o3dgen: %s:%d: unknown kind \"%s\"\n", recipePath, number, kind.c_str());
            return 1;
        }
        if (!WriteBytes(folder / path, bytes)) {
            std::fprintf(stderr, "o3dgen: cannot write %s\n", (folder / path).c_str());
            return 1;
        }
    }
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: o3dgen <recipe.txt> <folder>\n");
        return 2;
    }
    const int status = Run(argv[1], argv[2]);
    google::protobuf::ShutdownProtobufLibrary();
    return status;
}

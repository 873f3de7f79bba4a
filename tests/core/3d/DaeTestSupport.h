#pragma once
// Collada documents for the reader's tests: small documents written around a mesh's body, read
// straight into a reader, and the hand-written fixtures beside the tests.
#include "core/3d/scene/TDaeReader.h"
#include "core/foundation/TString.h"
#include "core/foundation/TXmlDocument.h"
#include "support/TempDir.h"

#include <memory>
#include <string>

namespace daetest {

// A document whose first geometry "G" has a mesh with this body.
inline std::string MeshDocument(const std::string& meshBody, const std::string& beforeLibrary = std::string()) {
    return "<?xml version=\"1.0\"?>\n<COLLADA version=\"1.4.1\">" + beforeLibrary +
           "<library_geometries><geometry id=\"G\"><mesh>" + meshBody +
           "</mesh></geometry></library_geometries></COLLADA>";
}

// A "source" of count points (X, Y, Z) read from an array of its own, whose id is the source's
// followed by "A".
inline std::string PointSource(const std::string& id, const std::string& values, int count) {
    return "<source id=\"" + id + "\"><float_array id=\"" + id + "A\" count=\"" + std::to_string(3 * count) + "\">" +
           values + "</float_array><technique_common><accessor source=\"#" + id + "A\" count=\"" +
           std::to_string(count) +
           "\" stride=\"3\"><param name=\"X\" type=\"float\"/><param name=\"Y\" type=\"float\"/>"
           "<param name=\"Z\" type=\"float\"/></accessor></technique_common></source>";
}

// The document parsed and read by a reader of its own (none when it has no root).
struct ParsedDae {
    OC50::TXmlDocument document;
    std::unique_ptr<OC50::TDaeReader> reader;

    explicit ParsedDae(const std::string& text, const char* path = "models/test", const char* textureFolder = "") {
        document.Parse(text.c_str());
        if (const TiXmlElement* root = document.RootElement())
            reader = std::make_unique<OC50::TDaeReader>(OC50::TString(path), *root, OC50::TString(textureFolder),
                                                        text.size());
    }
};

// A hand-written document beside the tests.
inline std::string Fixture(const std::string& name) { return qztest::ReadFile(std::string(QZ_DAE_FIXTURES) + "/" + name); }

}  // namespace daetest

#pragma once
// The small XML fixtures beside the game's tests, with their elements looked up by "case".
#include <tinyxml.h>

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace qzgametest {

inline std::unique_ptr<TiXmlDocument> LoadFixture(const std::string& name,
                                                  const std::string& folder = QZ_GAME_FIXTURES) {
    auto doc = std::make_unique<TiXmlDocument>();
    EXPECT_TRUE(doc->LoadFile((folder + "/" + name).c_str())) << name;
    return doc;
}

// The child of the root whose "case" attribute is the name; null when none.
inline TiXmlElement* FixtureCase(TiXmlDocument& doc, const char* name) {
    TiXmlElement* root = doc.RootElement();
    for (TiXmlElement* e = root ? root->FirstChildElement() : nullptr; e; e = e->NextSiblingElement()) {
        const char* c = e->Attribute("case");
        if (c && std::string(c) == name)
            return e;
    }
    ADD_FAILURE() << "no fixture case " << name;
    return nullptr;
}

} // namespace qzgametest

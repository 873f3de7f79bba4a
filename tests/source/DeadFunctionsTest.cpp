// No function declared in the game's headers is left that nothing calls: the source tree read as
// text (the game, its tests, tools, benchmarks and fuzz harnesses, the engine, the sample's Lua).
// The reading is checked first on small texts of each kind of use it must see and of the
// mentions it must not take for one.
#include "source/DeadFunctions.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;
using deadfunctions::IsDeclarationPrefix;
using deadfunctions::TScan;

// Declarations a reading by name cannot see used, each with how it is used (none so far: a
// member bound to Lua or passed as a callback is named where its address is taken).
const std::map<std::string, std::string> kAllowed = {};

std::string Names(const std::vector<deadfunctions::TDeclaration>& declarations) {
    std::string names;
    for (const deadfunctions::TDeclaration& d : declarations)
        names += (names.empty() ? "" : " ") + d.name;
    return names;
}

TEST(DeadFunctions, TheLineBeforeANameTellsADeclarationFromACall) {
    struct Case {
        const char* prefix;
        bool declaration;
    };
    const Case cases[] = {
        {"int ", true},
        {"    static const TiXmlElement* ", true},
        {"    virtual void ", true},
        {"    const OC50::TSpritePtr& ", true},
        {"void TStore::", true},
        {"OC50::TString TCutScene::", true},
        {"void TGameWindowType<T>::", true},
        {"    std::vector<std::pair<int, int>> ", true},
        {"    std::function<void(int)> ", true},
        {"template <class T> T ", true},
        {"    [[nodiscard]] bool ", true},
        {"public: int ", true},
        {"auto ", true},
        {"", false},
        {"    ", false},
        {"    return ", false},
        {"    return *", false},
        {"    } else ", false},
        {"    x = ", false},
        {"    obj->", false},
        {"    obj.", false},
        {"    TStore::", false},
        {"    OC50::TWindowManager::", false},
        {"    if (", false},
        {"    EXPECT_EQ(", false},
        {"    case kX: ", false},
        {"        << ", false},
        {"        && ", false},
        {"        ? ", false},
        {"    !", false},
        {"    explicit ", false},
        {"    a < b && c > ", false},
        {"#define X ", false},
        {"    [&] { ", false},
        {"    int a; ", false},
        {"    f(a, ", false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(IsDeclarationPrefix(c.prefix), c.declaration) << "\"" << c.prefix << "\"";
}

TEST(DeadFunctions, CallsAddressesOverridesAndLuaCountMentionsInCommentsAndStringsDoNot) {
    TScan scan;
    scan.AddCpp("game/a/TThing.h",
                "#pragma once\n"
                "class TThing : public TBase {\n"
                "public:\n"
                "    TThing();\n"
                "    ~TThing() override;\n"
                "    void OnTimer() override;\n"
                "    int Called() const;\n"
                "    int Dead() const { return m_dead; }\n"
                "    int OnlyInAComment() const;\n"
                "    int OnlyInAString() const;\n"
                "    static void Callback(int);\n"
                "    void BoundToLua();\n"
                "    void CalledFromLua();\n"
                "    int Defined() const;\n"
                "};\n"
                "int FreeDead(int a,\n"
                "             int b);\n"
                "template <class T>\n"
                "T TemplateDead(T value);\n",
                true);
    scan.AddCpp("game/a/TThing.cpp",
                "TThing::TThing() { Register(&TThing::Callback); }\n"
                "TThing::~TThing() = default;\n"
                "void TThing::OnTimer() {}\n"
                "int TThing::Called() const { return 1; }\n"
                "// OnlyInAComment() is not called\n"
                "/* nor here: OnlyInAComment() */\n"
                "const char* kText = \"OnlyInAString()\";\n"
                "const char* kRaw = R\"(OnlyInAString())\";\n"
                "int TThing::Defined() const {\n"
                "    return Called();\n"
                "}\n"
                "int FreeDead(int a, int b) { return a + b; }\n",
                false);
    // The engine calls the override by its base's name; a table binds a member for Lua.
    scan.AddCpp("qzlib/src/TBase.cpp", "void TBase::Tick() { OnTimer(); }\n", false);
    scan.AddCpp("game/a/lua_table.cpp", "const TGlobal kGlobals[] = {{\"Bound\", &Push<&TThing::BoundToLua>}};\n",
                false);
    scan.AddLua("-- CalledFromLua() in a comment\n--[[ and Defined() in a long one ]]\nCalledFromLua()\n");
    EXPECT_EQ("Dead OnlyInAComment OnlyInAString Defined FreeDead TemplateDead", Names(scan.Unused()));
    EXPECT_EQ("Dead OnlyInAComment OnlyInAString FreeDead TemplateDead", Names(scan.Unused({"Defined"})));
}

std::string ReadFile(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

TEST(DeadFunctions, TheTreeHasNoFunctionThatNothingCalls) {
    const fs::path root = QZ_SOURCE_DIR;
    ASSERT_TRUE(fs::is_directory(root / "game")) << root;
    TScan scan;
    size_t files = 0;
    for (const char* top : {"game", "tests", "tools", "bench", "fuzz", "qzlib", "assets"}) {
        if (!fs::is_directory(root / top))
            continue;
        for (const fs::directory_entry& entry : fs::recursive_directory_iterator(root / top)) {
            if (!entry.is_regular_file())
                continue;
            const std::string ext = entry.path().extension().string();
            const std::string path = entry.path().lexically_relative(root).generic_string();
            if (ext == ".lua") {
                scan.AddLua(ReadFile(entry.path()));
            } else if (ext == ".h" || ext == ".hpp" || ext == ".cpp" || ext == ".cc" || ext == ".c" || ext == ".inl") {
                scan.AddCpp(path, ReadFile(entry.path()), ext == ".h" && path.rfind("game/", 0) == 0);
            } else {
                continue;
            }
            ++files;
        }
    }
    EXPECT_GT(files, 500u);
    // A reading that finds no declarations would find nothing unused.
    EXPECT_GT(scan.Declarations().size(), 1000u);
    std::set<std::string> allowed;
    for (const auto& [name, how] : kAllowed)
        allowed.insert(name);
    for (const deadfunctions::TDeclaration& d : scan.Unused(allowed))
        ADD_FAILURE() << d.file << ":" << d.line << ": " << d.name << " is declared but nothing calls it";
    // An allowed name that the reading now sees used, or that is no longer declared, is left over.
    const std::vector<deadfunctions::TDeclaration> all = scan.Unused();
    for (const auto& [name, how] : kAllowed) {
        bool listed = false;
        for (const deadfunctions::TDeclaration& d : all)
            listed = listed || d.name == name;
        EXPECT_TRUE(listed) << name << " is allowed but the reading finds it used or undeclared";
    }
}

} // namespace

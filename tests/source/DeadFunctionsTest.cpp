// No function declared in the game's headers is left that the program never calls: the source
// tree read as text (the game, the engine and the sample's Lua are the program; a use in a test,
// benchmark, fuzz harness or tool does not keep a function of the game). The few that only tests
// call and that stay are listed with their reasons in tests/source/kept_for_tests.txt. The reading
// is checked first on small texts of each kind of use it must see and of the mentions it must not
// take for one.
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

// The functions of the game that only tests call and that stay, each with its reason: "<name>
// <reason>" a line, "#" a comment. A member bound to Lua or passed as a callback is named where its
// address is taken, so it needs no line.
std::map<std::string, std::string> ReadKept(const fs::path& path, std::vector<std::string>& problems) {
    std::map<std::string, std::string> kept;
    std::ifstream in(path);
    if (!in)
        problems.push_back("cannot read " + path.string());
    std::string line;
    for (int number = 1; std::getline(in, line); ++number) {
        if (line.empty() || line[0] == '#')
            continue;
        const size_t space = line.find(' ');
        const std::string name = line.substr(0, space);
        const size_t reason = space == std::string::npos ? space : line.find_first_not_of(' ', space);
        if (reason == std::string::npos)
            problems.push_back(path.filename().string() + ":" + std::to_string(number) + ": " + name + " has no reason");
        else if (!kept.emplace(name, line.substr(reason)).second)
            problems.push_back(path.filename().string() + ":" + std::to_string(number) + ": " + name + " is listed twice");
    }
    return kept;
}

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

// A test's, a benchmark's, a fuzz harness's or a tool's use is counted apart: a function only they
// call is reported with those uses, one the program calls anywhere is not.
TEST(DeadFunctions, AUseOutsideTheProgramKeepsNoFunction) {
    TScan scan;
    scan.AddCpp("game/a/TThing.h",
                "#pragma once\n"
                "class TThing {\n"
                "public:\n"
                "    int ByTheGame() const;\n"
                "    int ByATest() const;\n"
                "    int ByABench() const;\n"
                "    int ByAScript() const;\n"
                "    int ByTheGameAndATest() const;\n"
                "};\n",
                true);
    scan.AddCpp("game/a/TUser.cpp", "int TUser::Run() { return m_thing.ByTheGame() + m_thing.ByTheGameAndATest(); }\n",
                false);
    scan.AddCpp("tests/game/a/TThingTest.cpp", "TEST(T, A) { EXPECT_EQ(1, thing.ByATest() + thing.ByTheGameAndATest()); }\n",
                false, false);
    scan.AddCpp("bench/a_bench.cpp", "void Bench() { thing.ByABench(); }\n", false, false);
    scan.AddLua("ByAScript()\n");
    scan.AddLua("ByATest()\n", false);
    const std::vector<deadfunctions::TDeclaration> unused = scan.Unused();
    EXPECT_EQ("ByATest ByABench", Names(unused));
    ASSERT_EQ(2u, unused.size());
    EXPECT_EQ(2, unused[0].testUses);
    EXPECT_EQ(1, unused[1].testUses);
}

std::string ReadFile(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// Whether a file of the tree is the program's (the game, the engine, the sample's Lua) rather
// than a test's, a benchmark's, a fuzz harness's or a tool's.
bool IsProgram(const std::string& path) {
    for (const char* top : {"game/", "qzlib/", "assets/"})
        if (path.rfind(top, 0) == 0)
            return true;
    return false;
}

TEST(DeadFunctions, OnlyTheProgramsFilesAreTheProgram) {
    for (const char* path : {"game/world/items/TItem.cpp", "qzlib/src/core/windows/screeninit.lua",
                             "assets/scripts/mainloop.lua"})
        EXPECT_TRUE(IsProgram(path)) << path;
    for (const char* path : {"tests/game/app/LevelBotTest.cpp", "bench/items_bench.cpp", "fuzz/level_fuzz.cpp",
                             "tools/levelgen/levelgen.cpp", "tests/game/GameRun.h", "gamex/a.cpp"})
        EXPECT_FALSE(IsProgram(path)) << path;
}

TEST(DeadFunctions, TheTreeHasNoFunctionThatOnlyTestsCall) {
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
                scan.AddLua(ReadFile(entry.path()), IsProgram(path));
            } else if (ext == ".h" || ext == ".hpp" || ext == ".cpp" || ext == ".cc" || ext == ".c" || ext == ".inl") {
                scan.AddCpp(path, ReadFile(entry.path()), ext == ".h" && path.rfind("game/", 0) == 0,
                            IsProgram(path));
            } else {
                continue;
            }
            ++files;
        }
    }
    EXPECT_GT(files, 500u);
    // A reading that finds no declarations would find nothing unused.
    EXPECT_GT(scan.Declarations().size(), 1000u);
    std::vector<std::string> problems;
    const std::map<std::string, std::string> kept = ReadKept(root / "tests/source/kept_for_tests.txt", problems);
    for (const std::string& problem : problems)
        ADD_FAILURE() << problem;
    std::set<std::string> allowed;
    for (const auto& [name, why] : kept)
        allowed.insert(name);
    for (const deadfunctions::TDeclaration& d : scan.Unused(allowed)) {
        if (d.testUses > 0)
            ADD_FAILURE() << d.file << ":" << d.line << ": " << d.name
                          << " is called only by tests, benchmarks, fuzz harnesses or tools; remove it with its "
                             "tests, or list it with its reason in tests/source/kept_for_tests.txt";
        else
            ADD_FAILURE() << d.file << ":" << d.line << ": " << d.name << " is declared but nothing calls it";
    }
    // A kept name that the program now calls, that nothing calls any more or that is no longer
    // declared is left over.
    const std::vector<deadfunctions::TDeclaration> all = scan.Unused();
    for (const auto& [name, why] : kept) {
        bool testsOnly = false;
        for (const deadfunctions::TDeclaration& d : all)
            testsOnly = testsOnly || (d.name == name && d.testUses > 0);
        EXPECT_TRUE(testsOnly) << name << " is listed in kept_for_tests.txt but the reading finds it called by the "
                                          "program, called by nothing or undeclared";
    }
}

} // namespace

// The locale module behind every TString comparison: found only in the asset folder beside the
// program, asked for once, and leaving the engine's own order when absent or unusable. The
// module built for these tests orders text backwards by bytes.
#include "core/shell/TDllCollateHandler.h"

#include "core/foundation/TString.h"
#include "core/foundation/log.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <atomic>
#include <string>
#include <thread>
#include <vector>

using namespace OC50;
namespace fs = std::filesystem;

namespace {

int Cmp(const char* a, const char* b, bool ignoreCase = false) {
    return TString(a).Compare(TString(b), ignoreCase ? TStringFlags(TStringFlags::IgnoreCase) : TStringFlags());
}

std::vector<std::string> MapOrder() {
    std::map<TString, int> map{{TString("apple"), 1}, {TString("cherry"), 3}, {TString("banana"), 2}};
    std::vector<std::string> order;
    for (const auto& entry : map)
        order.emplace_back(entry.first.CStr());
    return order;
}

const std::vector<std::string> kForward{"apple", "banana", "cherry"};
const std::vector<std::string> kBackward{"cherry", "banana", "apple"};

// A program folder of its own; tests put modules into it and point the hook at it.
class CollationTest : public testing::Test {
protected:
    void SetUp() override {
        fs::create_directories(m_program.File("assets"));
        fs::create_directories(m_program.File("logs"));
        SetLogDirectory(m_program.File("logs").c_str());
    }

    void TearDown() override {
        TDllCollateHandler::Uninstall();
        SetLogDirectory(nullptr);
    }

    void Place(const char* module, const std::string& relative) {
        fs::copy_file(module, m_program.File(relative), fs::copy_options::overwrite_existing);
    }

    void Install() { TDllCollateHandler::Install(TString(m_program.Path().c_str())); }

    std::string Log() const { return qztest::ReadFile(m_program.File("logs/logfile.txt")); }

    qztest::TempDir m_program{"qzcollate"};
};

TEST_F(CollationTest, WithoutModuleTheEngineOrderHolds) {
    // Beside the program is not the asset folder: a module there is not loaded.
    Place(QZ_TEST_COLLATE_MODULE, "qzlocale.so");
    Install();
    EXPECT_EQ(0, Cmp("Hello", "hELLO", true));
    EXPECT_GT(0, Cmp("Hello", "hELLO"));
    EXPECT_GT(0, Cmp("a", "b"));
    EXPECT_EQ(kForward, MapOrder());

    // The answer of the first comparison is kept for the run.
    Place(QZ_TEST_COLLATE_MODULE, "assets/qzlocale.so");
    EXPECT_GT(0, Cmp("a", "b"));
    EXPECT_EQ("", Log()) << "no module is not worth a log line";
}

TEST_F(CollationTest, ModuleInAssetsDecidesEveryComparison) {
    Place(QZ_TEST_COLLATE_MODULE, "assets/qzlocale.so");
    Install();
    EXPECT_LT(0, Cmp("a", "b"));
    EXPECT_EQ(kBackward, MapOrder()) << "map keys are ordered by the module";
    // Ignore-case is not passed on: the module alone answers.
    EXPECT_NE(0, Cmp("Hello", "hELLO", true));
    EXPECT_LT(0, Cmp("Hello", "hELLO", true));
    EXPECT_TRUE(TString("same") == TString("same"));
    EXPECT_FALSE(TString("same") == TString("Same"));
    // Empty texts never reach the module.
    EXPECT_GT(0, Cmp("", "a"));

    // The module stays loaded once found, even when its file goes away.
    fs::remove(m_program.File("assets/qzlocale.so"));
    EXPECT_LT(0, Cmp("a", "b"));

    TDllCollateHandler::Uninstall();
    EXPECT_GT(0, Cmp("a", "b"));
}

TEST_F(CollationTest, ThreadsRacingToTheFirstComparisonShareOneAnswer) {
    Place(QZ_TEST_COLLATE_MODULE, "assets/qzlocale.so");
    Install();
    std::atomic<int> reversed{0};
    std::vector<std::thread> threads;
    for (int i = 0; i < 8; ++i) {
        threads.emplace_back([&reversed] {
            for (int k = 0; k < 100; ++k) {
                if (Cmp("a", "b") > 0)
                    reversed.fetch_add(1);
            }
        });
    }
    for (std::thread& t : threads)
        t.join();
    EXPECT_EQ(800, reversed.load());
}

TEST_F(CollationTest, UnusableModulesAreLoggedAndLeaveTheEngineOrder) {
    struct Case {
        const char* what;
        std::string bytes;  // written as the module; empty: copy the export-less module
        const char* logged;
    };
    const Case cases[] = {
        {"no export", "", "has no export qzCollate"},
        {"not a shared object", "not an ELF file at all", "does not load"},
    };
    for (const Case& c : cases) {
        const std::string path = m_program.File("assets/qzlocale.so");
        if (c.bytes.empty())
            Place(QZ_TEST_COLLATE_NOEXPORT_MODULE, "assets/qzlocale.so");
        else
            ASSERT_TRUE(qztest::WriteFile(path, c.bytes));
        const std::size_t before = Log().size();
        Install();
        EXPECT_GT(0, Cmp("a", "b")) << c.what;
        EXPECT_EQ(0, Cmp("Hello", "hELLO", true)) << c.what;
        EXPECT_EQ(kForward, MapOrder()) << c.what;
        const std::string added = Log().substr(before);
        EXPECT_NE(added.find(c.logged), std::string::npos) << c.what << "\nlog: " << added;
        EXPECT_NE(added.find(path), std::string::npos) << c.what;
        EXPECT_EQ(nullptr, TDllCollateHandler::Create(TString(m_program.Path().c_str()))) << c.what;
    }
}

TEST_F(CollationTest, MovedHandlerKeepsTheModuleAndTheOldOneLetsGo) {
    EXPECT_EQ(nullptr, TDllCollateHandler::Create(TString(m_program.Path().c_str())));
    Place(QZ_TEST_COLLATE_MODULE, "assets/qzlocale.so");
    // A trailing separator on the folder is fine.
    auto first = TDllCollateHandler::Create(TString((m_program.Path() + "/").c_str()));
    ASSERT_NE(nullptr, first);
    EXPECT_LT(0, first->Collate("a", "b"));

    TDllCollateHandler second(std::move(*first));
    EXPECT_GT(0, first->Collate("a", "b")) << "an emptied handler orders by bytes";
    first.reset();  // must not unload the module the second one now holds
    EXPECT_LT(0, second.Collate("a", "b"));
    EXPECT_GT(0, second.Collate("b", "a"));
    EXPECT_EQ(0, second.Collate("b", "b"));
}

} // namespace

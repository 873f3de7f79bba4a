// The movie host over a fake movie player back end, inside a running platform: the version rule,
// the texts handed to the movie, variables, and what a failed or stopped movie leaves behind.
#include "core/shell/PlatformFixture.h"
#include "core/windows/TFlashHost.h"
#include "core/windows/TScreen.h"
#include "core/windows/TWindowManager.h"
#include "platform/movie/movie_player.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <vector>

using namespace OC50;

namespace {

// What the fake players were told, shared by the back end and its controls.
struct Journal {
    // The major version sits in the high 16 bits, so this is version 9.0. It is high enough for
    // the tests that leave it alone, with or without translated texts.
    unsigned version = 9u << 16;
    bool installed = true;
    bool playing = true;
    std::string variable = "42";
    std::vector<std::string> extensions;
    // Controls built less controls destroyed. Zero after a failed start or a stop shows that the
    // host let go of its control.
    int live = 0;
    // Properties and variables share this map. Variables get the prefix "var:", so a variable
    // called "Loop" could not overwrite the property "Loop".
    std::map<std::string, std::string> properties;
};

class FakeControl : public qzmovie::Control {
public:
    explicit FakeControl(Journal& journal) : mJournal(journal) { ++mJournal.live; }
    ~FakeControl() override { --mJournal.live; }
    bool FlashVersion(unsigned& version) override {
        version = mJournal.version;
        return true;
    }
    bool PutText(const std::string& p, const std::string& v) override {
        mJournal.properties[p] = v;
        return true;
    }
    bool PutBool(const std::string& p, bool v) override {
        // Stored as text so that a flag fits the same map as the strings; the tests compare with
        // "true".
        mJournal.properties[p] = v ? "true" : "false";
        return true;
    }
    bool GetPlaying(bool& playing) override {
        playing = mJournal.playing;
        return true;
    }
    bool SetVariable(const std::string& n, const std::string& v) override {
        mJournal.properties["var:" + n] = v;
        return true;
    }
    // The name is ignored: whatever is asked for, the answer is the journal's one text, which a
    // test changes between calls.
    bool GetVariable(const std::string&, std::string& value) override {
        value = mJournal.variable;
        return true;
    }

private:
    Journal& mJournal;
};

class FakeBackend : public qzmovie::Backend {
public:
    explicit FakeBackend(Journal& journal) : mJournal(journal) {}
    const char* Name() const override { return "fake"; }
    bool IsInstalled() override { return mJournal.installed; }
    std::unique_ptr<qzmovie::Control> CreateControl(const qzmovie::Rect&, bool) override {
        return std::make_unique<FakeControl>(mJournal);
    }
    std::vector<std::string> MovieExtensions() const override { return mJournal.extensions; }

private:
    Journal& mJournal;
};

class MovieHostTest : public qztest::PlatformFixture {
protected:
    void SetUp() override {
        PlatformFixture::SetUp();
        std::filesystem::create_directories(File("assets/movies"));
        std::ofstream(File("assets/movies/intro.swf")) << "movie";
        // Two names start with "FLASH_" and one does not, so a test can see which rows reach the
        // movie. The temporary stream closes at the end of the statement, so the file is complete
        // before the platform starts.
        std::ofstream(File("assets/strings.xml"))
            << "<?xml version=\"1.0\"?><Workbook xmlns=\"urn:schemas-microsoft-com:office:spreadsheet\" "
               "xmlns:ss=\"urn:schemas-microsoft-com:office:spreadsheet\"><Worksheet ss:Name=\"Strings\"><Table>"
               "<Row><Cell><Data ss:Type=\"String\">FLASH_play</Data></Cell><Cell><Data ss:Type=\"String\">Play Game</Data></Cell></Row>"
               "<Row><Cell><Data ss:Type=\"String\">FLASH_quit</Data></Cell><Cell><Data ss:Type=\"String\">Quit</Data></Cell></Row>"
               "<Row><Cell><Data ss:Type=\"String\">other</Data></Cell><Cell><Data ss:Type=\"String\">x</Data></Cell></Row>"
               "</Table></Worksheet></Workbook>";
        // Has to be in place before StartPlatform, since the manager is fetched from the running
        // platform right after it.
        PlatformServices().createWindowManager = [] { return std::make_shared<TWindowManager>(); };
        StartPlatform();
        manager = TPlatform::GetInstance()->GetWindowManager();
        manager->SetRootWindow(new TScreen());
        qzmovie::SetBackend(std::make_unique<FakeBackend>(journal));
    }
    void TearDown() override {
        // The fakes hold a reference to the fixture's journal, so the back end goes while the
        // journal still exists.
        qzmovie::SetBackend(nullptr);
        PlatformFixture::TearDown();
    }
    bool CursorShown() { return data->IsCursorShown(); }

    Journal journal;
    TWindowManager* manager = nullptr;
};

} // namespace

// The lowest major version accepted is 4, or 6 when texts are translated, and a higher setting
// raises it. Setting "9" refuses 8; setting "3" lowers nothing, so with translation 5 is still
// refused and 6 starts.
TEST_F(MovieHostTest, VersionRule) {
    struct Case { const char* setting; unsigned major; bool translate; bool starts; };
    const Case cases[] = {
        {"9", 8, false, false}, {"9", 9, false, true},
        {"", 4, false, true},   {"", 3, false, false}, {"", 6, true, true}, {"", 5, true, false},
        {"3", 4, false, true},  {"3", 6, true, true},  {"3", 5, true, false},
    };
    for (const Case& c : cases) {
        TSettings::SetSetting("flashmajorversion", c.setting);
        // The low half is filled with 0x1234 so that the rule has to work on the major part: 9
        // becomes 0x91234, which must still count as 9.
        journal.version = c.major << 16 | 0x1234;
        TFlashHost host("movies/intro.swf");
        EXPECT_EQ(host.Start(false, c.translate, false), c.starts) << c.setting << " " << c.major;
        // Checked while the host is alive: a started host holds one control, and a refused version
        // must not leave one behind. The host's destructor then brings the count back to 0 before
        // the next case.
        EXPECT_EQ(journal.live, c.starts ? 1 : 0) << c.setting << " " << c.major;
    }
    EXPECT_EQ(journal.live, 0);
}

TEST_F(MovieHostTest, FlashVarsLoopMovieAndVariables) {
    TFlashHost host("movies/intro.swf");
    ASSERT_TRUE(host.Start(true, true, false));
    // Built from the string table: the "FLASH_" prefix is cut off, the space in "Play Game"
    // becomes %20, and the row "other" is left out.
    EXPECT_EQ(journal.properties["FlashVars"], "play=Play%20Game&quit=Quit");
    EXPECT_EQ(journal.properties["Loop"], "true");
    EXPECT_EQ(std::filesystem::path(journal.properties["Movie"]).filename(), "intro.swf");
    EXPECT_TRUE(host.IsPlaying());
    EXPECT_FALSE(CursorShown());
    host.SetVariable("score", "10");
    EXPECT_EQ(journal.properties["var:score"], "10");
    EXPECT_EQ(host.GetVariable("x", "dflt"), TString("42"));
    // The player's text "undefined" counts as no value and gives the default, while an empty text
    // is a real value and is returned as it is.
    journal.variable = "undefined";
    EXPECT_EQ(host.GetVariable("x", "dflt"), TString("dflt"));
    journal.variable = "";
    EXPECT_EQ(host.GetVariable("x", "dflt"), TString(""));
    host.Stop();
    EXPECT_EQ(journal.live, 0);
    EXPECT_TRUE(CursorShown());
    EXPECT_FALSE(host.IsPlaying());
    // The journal would still answer with an empty text here, so getting "dflt" shows that a
    // stopped host no longer asks a control.
    EXPECT_EQ(host.GetVariable("x", "dflt"), TString("dflt"));
}

TEST_F(MovieHostTest, FailedStartsLeaveNothingBehind) {
    // A file that does not exist, then three names that lead out of the asset folder. In the last
    // one the first ".." leaves movies and the second leaves assets.
    const char* const names[] = {"movies/missing.swf", "../outside.swf", "/etc/passwd", "movies/../../x.swf"};
    for (const char* name : names) {
        TFlashHost host(name);
        EXPECT_FALSE(host.Start(false, false, true)) << name;
        EXPECT_EQ(journal.live, 0) << name;
        EXPECT_TRUE(CursorShown()) << name;
        EXPECT_FALSE(manager->IsMoviePlaying()) << name;
    }
    // The movie file exists this time, so the refusal comes from the setting. It is put back
    // afterwards, or the next start would fail for this reason instead of for its back end.
    TSettings::SetSetting("dxbroken", "1");
    TFlashHost broken("movies/intro.swf");
    EXPECT_FALSE(broken.Start(false, false, true));
    EXPECT_EQ(journal.live, 0);
    TSettings::SetSetting("dxbroken", "0");

    // With the back end that ships, nothing is touched at all.
    qzmovie::SetBackend(nullptr);
    // Hidden beforehand, because a failed start that showed the cursor again would go unnoticed if
    // it were visible already.
    data->ShowCursor(false);
    TFlashHost none("movies/intro.swf");
    EXPECT_FALSE(none.Start(false, false, true));
    EXPECT_FALSE(CursorShown());
    data->ShowCursor(true);
}

TEST_F(MovieHostTest, AMovieThatTakesInputHoldsTheManagersFlagUntilItStops) {
    {
        TFlashHost host("movies/intro.swf");
        // The third argument asks for input mode, which is what raises the manager's flag.
        ASSERT_TRUE(host.Start(false, false, true));
        EXPECT_TRUE(host.IsInputMode());
        EXPECT_TRUE(manager->IsMoviePlaying());
    }  // the destructor stops it
    EXPECT_FALSE(manager->IsMoviePlaying());
    EXPECT_TRUE(CursorShown());
    EXPECT_EQ(journal.live, 0);
}

// A player of video files: the name as given first, then each of its extensions in place of the
// name's own, in the asset folder before the name as a path of its own.
TEST_F(MovieHostTest, APlayerOfVideoFilesFindsTheMovieUnderItsExtensions) {
    // The order matters: no .webm file exists, so the search moves on to .ogv, and .mp4 is reached
    // when there is no .ogv either, as for splash.
    journal.extensions = {".webm", ".ogv", ".mp4"};
    std::ofstream(File("assets/movies/intro.ogv")) << "movie";
    std::ofstream(File("assets/movies/intro.mp4")) << "movie";
    // The name has two dots. Just the last part is exchanged, so "splash.v2.swf" leads to this
    // file and not to "splash.mp4".
    std::ofstream(File("assets/movies/splash.v2.mp4")) << "movie";
    struct Case {
        const char* name;
        const char* found;  // under the asset folder; empty: no start
    };
    const Case cases[] = {
        {"movies/intro.swf", "assets/movies/intro.swf"},  // as given
        {"movies/intro.flv", "assets/movies/intro.ogv"},  // .ogv before .mp4
        {"movies/intro", "assets/movies/intro.ogv"},      // no extension: appended
        {"movies/splash.v2.swf", "assets/movies/splash.v2.mp4"},
        {"movies/outro.swf", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Without this the path from the case before would still be there, and the check that a
        // refused movie sets no "Movie" would fail.
        journal.properties.clear();
        TFlashHost host{TString(c.name)};
        const bool started = host.Start(false, false, false);
        EXPECT_EQ(started, *c.found != 0);
        if (started) {
            // Both sides are resolved first, so different spellings of one folder compare equal.
            // That would also hide a doubled slash, which is why the raw text is searched for one
            // below.
            EXPECT_EQ(std::filesystem::weakly_canonical(File(c.found)),
                      std::filesystem::weakly_canonical(journal.properties["Movie"]));
            EXPECT_EQ(journal.properties["Movie"].find("//"), std::string::npos) << journal.properties["Movie"];
        } else {
            EXPECT_EQ(0u, journal.properties.count("Movie"));
        }
        // Runs after refused starts as well, and the destructor follows it. The final count of 0
        // shows that a control is not released twice.
        host.Stop();
    }
    EXPECT_EQ(0, journal.live);
}

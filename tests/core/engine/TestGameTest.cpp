// The test game run as its own process on the sample assets, driven by its input script: the
// window, the main-loop script, synthesized input, the full-screen switch, a lost device, the
// close and the log; then the ways it must fail cleanly.
#include "platform/gpu/golden_image.h"
#include "platform/window/window_display.h"
#include "support/MovieFrameMatch.h"
#include "support/TempDir.h"
#include "support/TextMatch.h"
#include "support/TestHttpServer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include <unistd.h>

namespace {

struct Outcome {
    int exitCode = -1000;
    std::string log;
};

// The bytes of a binary PPM's pixels with its size; empty when it is no such file.
struct Picture {
    int width = 0;
    int height = 0;
    std::string rgb;
    // Outside the picture (or of none): a value no 24-bit pixel has, so that a comparison fails
    // rather than reads past the bytes.
    static constexpr unsigned kNoPixel = 0x1000000u;
    unsigned Pixel(int x, int y) const {
        if (x < 0 || y < 0 || x >= width || y >= height)
            return kNoPixel;
        const size_t at = (static_cast<size_t>(y) * static_cast<size_t>(width) + static_cast<size_t>(x)) * 3;
        return static_cast<unsigned>(static_cast<unsigned char>(rgb[at])) << 16 |
               static_cast<unsigned>(static_cast<unsigned char>(rgb[at + 1])) << 8 |
               static_cast<unsigned>(static_cast<unsigned char>(rgb[at + 2]));
    }
};

Picture ReadPpm(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    Picture picture;
    std::string magic;
    int depth = 0;
    if (!(in >> magic >> picture.width >> picture.height >> depth) || magic != "P6" || depth != 255)
        return Picture();
    in.get();
    picture.rgb.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    if (picture.rgb.size() != static_cast<size_t>(picture.width) * static_cast<size_t>(picture.height) * 3)
        return Picture();
    return picture;
}

using qztest::HasWord;

class TestGameTest : public testing::Test {
protected:
    // Runs the game in the staged sample tree (where "assets" is) with private data folders.
    // driver: the SDL video driver; wrapper: a program the game runs under (xvfb-run).
    Outcome RunGame(const std::string& arguments, const std::string& script, const std::string& driver = "offscreen",
                    const std::string& wrapper = std::string()) {
        namespace fs = std::filesystem;
        const std::string data = m_root.File("data");
        const std::string runtime = m_root.File("runtime");
        if (!keepData)
            fs::remove_all(data);
        fs::create_directories(data);
        fs::create_directories(runtime);
        if (!m_metrics.empty())
            qztest::WriteFile(data + "/qzgames/seabar/metrics.txt", m_metrics);
        std::ostringstream command;
        command << "cd '" << (workFolder.empty() ? std::string(QZ_STAGE_DIR) : workFolder) << "' && XDG_DATA_HOME='" << data << "' XDG_RUNTIME_DIR='" << runtime
                << "' SDL_VIDEODRIVER=" << driver << " SDL_AUDIODRIVER=dummy QZ_TESTGAME_SCRIPT='" << script
                << "' LSAN_OPTIONS=suppressions='" << QZ_SOURCE_DIR
                << "/tests/core/engine/testgame/lsan_suppressions.txt' " << wrapper << " '"
                << QZ_TESTGAME_EXE << "' " << arguments << " > '" << m_root.File("output.txt") << "' 2>&1";
        const int status = std::system(command.str().c_str());
        Outcome outcome;
        // The shell's wait status: the exit code sits in the second byte.
        outcome.exitCode = status == -1 ? -1000 : (status >> 8) & 0xFF;
        outcome.log = qztest::ReadFile(data + "/qzgames/seabar/logfile.txt");
        return outcome;
    }

    std::string Output() const { return qztest::ReadFile(m_root.File("output.txt")); }
    std::string Shot() const { return m_root.File("shot.ppm"); }

    // Each line appears in the log, in this order.
    static testing::AssertionResult InOrder(const std::string& log, const std::vector<std::string>& lines) {
        size_t at = 0;
        for (const std::string& line : lines) {
            const size_t found = log.find(line, at);
            if (found == std::string::npos)
                return testing::AssertionFailure() << "\"" << line << "\" missing or out of order in:\n" << log;
            at = found + line.size();
        }
        return testing::AssertionSuccess();
    }

    // The screen shows the script's colour around the game's box.
    void ExpectDrawn(const Picture& picture) {
        ASSERT_EQ(1024, picture.width);
        ASSERT_EQ(768, picture.height);
        std::set<unsigned> colours;
        for (int y = 0; y < picture.height; y += 16)
            for (int x = 0; x < picture.width; x += 16)
                colours.insert(picture.Pixel(x, y));
        EXPECT_GE(colours.size(), 2u) << "a blank screen";
        // gBackgroundColor = { 0.10, 0.45, 0.60 } from scripts/mainloop.lua, give or take rounding.
        const unsigned corner = picture.Pixel(5, 5);
        EXPECT_NEAR(0x1A, static_cast<int>(corner >> 16), 1);
        EXPECT_NEAR(0x73, static_cast<int>((corner >> 8) & 0xFF), 1);
        EXPECT_NEAR(0x99, static_cast<int>(corner & 0xFF), 1);
        EXPECT_EQ(0xFFCC33u, picture.Pixel(512, 384));
        // The sample tree's badge (testgame/badge.png) centred at (160, 160): orange, with a
        // see-through hole in its middle.
        const unsigned badge = picture.Pixel(160, 130);
        EXPECT_GT(static_cast<int>(badge >> 16), 0xC0);
        EXPECT_LT(static_cast<int>(badge & 0xFF), 0x80);
        const unsigned hole = picture.Pixel(160, 160);
        EXPECT_NEAR(static_cast<int>(corner >> 16), static_cast<int>(hole >> 16), 1);
        EXPECT_NEAR(static_cast<int>(corner & 0xFF), static_cast<int>(hole & 0xFF), 1);
        // The caption's white text along the bottom.
        int white = 0;
        for (int y = 700; y < 740; ++y)
            for (int x = 24; x < 900; ++x)
                white += picture.Pixel(x, y) == 0xFFFFFFu;
        EXPECT_GT(white, 300) << "no caption";
    }

    // The sample images' sprite tree: the crate's wood, and the ball behind it where the crate
    // leaves it uncovered.
    static void ExpectSprites(const Picture& picture) {
        const auto near = [](unsigned argb, unsigned rgb) {
            for (int shift : {0, 8, 16})
                if (std::abs(static_cast<int>((argb >> shift) & 0xFF) - static_cast<int>((rgb >> shift) & 0xFF)) > 2)
                    return false;
            return true;
        };
        EXPECT_TRUE(near(picture.Pixel(236, 238), 0xC4843Cu)) << std::hex << picture.Pixel(236, 238);
        EXPECT_TRUE(near(picture.Pixel(270, 200), 0x3C96F0u)) << std::hex << picture.Pixel(270, 200);
        // The frame sheet's ball, its registration point at (880, 200), blue 200 in every frame.
        EXPECT_NEAR(static_cast<int>(picture.Pixel(880, 178) & 0xFF), 200, 3) << std::hex << picture.Pixel(880, 178);
    }

    qztest::TempDir m_root{"qztestgame"};
    std::string m_metrics;  // the metrics file the game finds, when not empty
    // Runs share the data folder, as a player's runs do.
    bool keepData = false;
    // Where the game starts (its "assets" folder beside); the repository root when empty.
    std::string workFolder;
};

TEST_F(TestGameTest, RunsItsScriptTakesInputSurvivesADeviceLossAndClosesCleanly) {
    const Outcome outcome =
        RunGame("", "click,key,altenter,deviceloss,shot=" + Shot() + ",close");
    EXPECT_EQ(0, outcome.exitCode) << Output();
    EXPECT_TRUE(InOrder(outcome.log, {
        "seabar, version .",
        "testgame: init",
        "testgame: window 1024x768",
        "testgame: image testgame/badge.png 96x96 with alpha",
        "testgame: sprite tree of 5 sprites",
        "testgame: animated texture testgame/anim/swimmer of 8 frames",
        "testgame: scripts/mainloop.lua ran",
        "testgame: event 1 code 0 at 100,120",  // left button down
        "testgame: event 3 code 0 at 100,120",  // left button up
        "testgame: event 7 code 65",            // key "A" down
        "testgame: event 9 code 97",            // the character "a"
        "testgame: event 8 code 65",            // key up
        "testgame: full screen ",
        "testgame: step deviceloss",
        "testgame: device lost (renderer state 4)",
        "testgame: device reset (renderer state 1)",
        "testgame: device restored",
        "testgame: screenshot",
        "testgame: close",
        "testgame: shut down",
    }));
    const Picture picture = ReadPpm(Shot());
    ExpectDrawn(picture);
    ExpectSprites(picture);
}

TEST_F(TestGameTest, DrawsTheSampleFigureLitToonShadedAndInked) {
    const Outcome outcome = RunGame("", "figure,shot=" + Shot() + ",close");
    EXPECT_EQ(0, outcome.exitCode) << Output();
    EXPECT_TRUE(InOrder(outcome.log, {
        "testgame: step figure",
        "testgame: figure testgame/models/figure.o3d: model Figure of 2 parts, animation Wave of 2.00 s, posed at 0.60 s",
        "testgame: screenshot",
        "testgame: shut down",
    }));
    EXPECT_EQ(std::string::npos, outcome.log.find("DX Error")) << outcome.log;
    const Picture picture = ReadPpm(Shot());
    ExpectDrawn(picture);
    // The panel right of the game's box that the figures are drawn over.
    ASSERT_EQ(1024, picture.width);
    qztest::Image figures(380, 240);
    for (uint32_t y = 0; y < figures.height; ++y)
        for (uint32_t x = 0; x < figures.width; ++x)
            figures.At(x, y) = 0xFF000000u | picture.Pixel(630 + static_cast<int>(x), 250 + static_cast<int>(y));
    EXPECT_TRUE(qztest::MatchesReference(figures, QZ_GOLDEN_DIR, "testgame_figure"));
}

TEST_F(TestGameTest, OpensARealWindowAndTogglesFullScreenUnderXvfb) {
    if (std::system("command -v xvfb-run > /dev/null 2>&1") != 0)
        GTEST_SKIP() << "xvfb-run is not installed";
    const Outcome outcome = RunGame("", "altenter,altenter,shot=" + Shot() + ",close", "x11",
                                    "xvfb-run -a -s '-screen 0 1280x1024x24'");
    EXPECT_EQ(0, outcome.exitCode) << Output();
    EXPECT_TRUE(InOrder(outcome.log, {
        "testgame: window 1024x768 windowed",
        "testgame: scripts/mainloop.lua ran",
        "device lost", "device reset", "testgame: full screen 1", "device restored",
        "device lost", "device reset", "testgame: full screen 0", "device restored",
        "testgame: screenshot",
        "testgame: close",
        "testgame: shut down",
    }));
    ExpectDrawn(ReadPpm(Shot()));
}

TEST_F(TestGameTest, TheSampleDialogOpensFromTheMainLoopScriptAndClosesOnEnterOrEscape) {
    const bool xvfb = std::system("command -v xvfb-run > /dev/null 2>&1") == 0;
    struct Case {
        const char* key;
        const char* driver;
        std::string wrapper;
    };
    std::vector<Case> cases = {{"enter", "offscreen", ""}};
    if (xvfb)
        cases.push_back({"escape", "x11", "xvfb-run -a -s '-screen 0 1280x1024x24'"});
    const std::string open = m_root.File("open.ppm");
    const std::string closed = m_root.File("closed.ppm");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.key);
        std::filesystem::remove(open);
        std::filesystem::remove(closed);
        const Outcome outcome = RunGame("", "dialogtexts,shot=" + open + "," + c.key + ",shot=" + closed + ",close",
                                        c.driver, c.wrapper);
        EXPECT_EQ(0, outcome.exitCode) << Output();
        EXPECT_EQ(std::string::npos, outcome.log.find("Lua Error")) << outcome.log;
        // Its title and its buttons' labels come from the sample's strings.
        EXPECT_NE(std::string::npos, outcome.log.find("testgame: dialog texts 'Welcome to the Sea Bar' 'OK' 'Cancel'"))
            << outcome.log;
        EXPECT_EQ(std::string::npos, outcome.log.find("DrawOverlay failed")) << outcome.log;
        const Picture shown = ReadPpm(open);
        const Picture gone = ReadPpm(closed);
        ExpectDrawn(shown);
        ExpectDrawn(gone);
        // The dialog's panel, title bar and buttons (scripts/sampledialog.lua) beside their texts,
        // white label pixels on each button, then the background again where they were.
        EXPECT_EQ(0xF0E4C4u, shown.Pixel(240, 610));
        EXPECT_EQ(0xC8BCA0u, shown.Pixel(360, 535));
        EXPECT_EQ(0x409048u, shown.Pixel(110, 655));
        EXPECT_EQ(0xA84038u, shown.Pixel(270, 655));
        for (const auto& [left, right] : {std::pair{100, 220}, {260, 380}}) {
            int white = 0;
            for (int y = 650; y < 690; ++y)
                for (int x = left; x < right; ++x) white += shown.Pixel(x, y) == 0xFFFFFFu;
            EXPECT_GT(white, 20) << "the label of the button at " << left;
        }
        for (const auto& [x, y] : {std::pair{240, 610}, {360, 535}, {110, 655}, {270, 655}})
            EXPECT_EQ(gone.Pixel(5, 5), gone.Pixel(x, y)) << x << "," << y;
    }
    if (!xvfb)
        GTEST_SKIP() << "xvfb-run is not installed: Escape was shown on the offscreen driver only";
}

// The sample dialog's picture and volume slider (generated images), drawn by the dialog itself
// over the game's backdrop; dragging the thumb with synthesized events past the rail's end
// gives exactly 1, a click on the rail beside the thumb leaves it there, and the dialog's script
// hears the slider's messages in order.
TEST_F(TestGameTest, TheSampleDialogShowsAPictureAndAVolumeSliderThatDrags) {
    const std::string open = m_root.File("open.ppm");
    const std::string dragged = m_root.File("dragged.ppm");
    const Outcome outcome =
        RunGame("", "shot=" + open + ",dragvolume,shot=" + dragged + ",enter,close");
    EXPECT_EQ(0, outcome.exitCode) << Output();
    EXPECT_EQ(std::string::npos, outcome.log.find("not found")) << outcome.log;
    EXPECT_TRUE(InOrder(outcome.log, {
        "testgame: volume 0.500 before the drag",
        "testgame: volume 1.000 after the drag",
        "testgame: volume 1.000 after a page click",
        "testgame: the dialog heard 9:volume,9:volume,10:volume,11:volume",
        "testgame: step enter",
        "testgame: shut down",
    }));
    const Picture shown = ReadPpm(open);
    const Picture moved = ReadPpm(dragged);
    ExpectDrawn(shown);
    ExpectDrawn(moved);
    // The picture at (60, 560): sky above the sun's row, sea below; the panel stays around it.
    EXPECT_GT(static_cast<int>(shown.Pixel(70, 565) & 0xFF), 0xD0);        // blue sky
    EXPECT_LT(static_cast<int>(shown.Pixel(70, 600) >> 16), 0x40);         // the sea
    EXPECT_EQ(0xF0E4C4u, shown.Pixel(240, 610));
    // The thumb (20 wide) at value 0.5 on the 240-pixel rail at x 180: its left edge at 290;
    // after the drag at 400, where the rail showed before.
    const unsigned thumbAtHalf = shown.Pixel(295, 584);
    EXPECT_GT(static_cast<int>(thumbAtHalf >> 16), 0xC0);
    EXPECT_NE(thumbAtHalf, moved.Pixel(295, 584));
    EXPECT_EQ(thumbAtHalf, moved.Pixel(405, 584));
}

TEST_F(TestGameTest, WithoutADisplayItSaysSoAndEnds) {
    // The video driver asked for does not exist: the run ends before the game's own start.
    const Outcome outcome = RunGame("", "close", "nonexistent");
    EXPECT_EQ(qzwin::kNoDisplayExitCode, outcome.exitCode) << "124: it hung";
    EXPECT_TRUE(InOrder(outcome.log, {"ERROR: No display: ", "Set DISPLAY to a running X server's display"}));
    EXPECT_EQ(std::string::npos, outcome.log.find("testgame:")) << outcome.log;
}

TEST_F(TestGameTest, MalformedCommandLinesEndCleanly) {
    struct Case {
        std::string arguments;
        int exitCode;
    };
    const Case cases[] = {
        {"-wnd=", 255},  // -1: no host window
        {"-wnd=zz", 255},
        {"--cheat", 0},
        {"'options=&&==x&a'", 0},
        {"'-wd=\"/no such folder'", 0},
        {"'-url=' --stringtest options=", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.arguments);
        const Outcome outcome = RunGame(c.arguments, "close");
        EXPECT_EQ(c.exitCode, outcome.exitCode) << Output();
        if (c.exitCode == 0) {
            EXPECT_TRUE(InOrder(outcome.log, {"testgame: scripts/mainloop.lua ran", "testgame: close",
                                              "testgame: shut down"}));
        }
    }
}

TEST_F(TestGameTest, ShutdownPostsToTheConfiguredSiteAndEndsCleanlyWhenRefused) {
    m_metrics = "start\n";
    qztest::TestHttpServer server;
    server.SetAnswer(200, "<settings/>");
    const Outcome posted = RunGame("'options=postmetrics=1&site=" + server.Site() + "'", "close");
    EXPECT_EQ(0, posted.exitCode) << Output();
    const std::vector<qztest::HttpExchange> requests = server.Requests();
    ASSERT_EQ(2u, requests.size()) << posted.log;
    EXPECT_EQ("GET /servlet/postSettings?game=seabar HTTP/1.1", requests[0].requestLine);
    EXPECT_EQ("POST /servlet/exitStats HTTP/1.1", requests[1].requestLine);
    EXPECT_NE(std::string::npos, requests[1].body.find("&game_data=start%0A"));
    EXPECT_TRUE(InOrder(posted.log, {"testgame: close", "testgame: shut down", "PostMetrics{ game = ''"}));

    const Outcome refused =
        RunGame("'options=postmetrics=1&site=127.0.0.1:" + std::to_string(qztest::TestHttpServer::RefusingPort()) + "'", "close");
    EXPECT_EQ(0, refused.exitCode) << Output();
    EXPECT_TRUE(InOrder(refused.log, {"testgame: shut down", "Error creating connection (InternetOpenUrl) 7",
                                      "PostMetrics{", "Error creating connection (POST) 7"}));
}

TEST_F(TestGameTest, KestrelModeGrowsTheMetricsFileEachRunAndSendsNothing) {
    keepData = true;
    // The sample tree with Kestrel mode switched on in its settings, metrics posting off.
    workFolder = m_root.File("work");
    std::filesystem::create_directories(workFolder);
    std::filesystem::copy(std::string(QZ_STAGE_ASSETS), workFolder + "/assets",
                          std::filesystem::copy_options::recursive);
    std::string settings = qztest::ReadFile(workFolder + "/assets/settings.xml");
    settings.replace(settings.find("</settings>"), 11, "  <kestrel>1</kestrel>\n</settings>");
    ASSERT_TRUE(qztest::WriteFile(workFolder + "/assets/settings.xml", settings));
    const std::string folder = m_root.File("data") + "/qzgames/seabar";
    const std::string script = "state=begin-status:run,state=add-value:played,state=end-:x,close";
    auto count = [](const std::string& text, const std::string& what) {
        size_t n = 0;
        for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1))
            ++n;
        return n;
    };

    const Outcome first = RunGame("options=postmetrics=0", script);
    EXPECT_EQ(0, first.exitCode) << Output();
    const std::string once = qztest::ReadFile(folder + "/metrics.txt");
    EXPECT_EQ(1u, count(once, "\r\nrun,") + (once.rfind("run,", 0) == 0 ? 1 : 0)) << once;
    EXPECT_EQ(1u, count(once, "ComputerSpecFields,")) << once;
    EXPECT_EQ(1u, count(once, "ComputerSpecs,")) << once;
    EXPECT_NE(std::string::npos, once.find(",\"played\"\r\n")) << once;
    EXPECT_EQ(4u, qztest::ReadFile(folder + "/time.dat").size());
    // The engine wrote the diagnostic report itself once the game's device existed.
    const std::string report = qztest::ReadFile(folder + "/dxdiag.xml");
    EXPECT_NE(std::string::npos, report.find("<CardName>")) << report;
    EXPECT_NE(std::string::npos, once.find("\"CardName\"")) << once;

    const Outcome second = RunGame("options=postmetrics=0", script);
    EXPECT_EQ(0, second.exitCode) << Output();
    const std::string twice = qztest::ReadFile(folder + "/metrics.txt");
    EXPECT_EQ(0u, twice.rfind(once, 0)) << "records are only appended";
    EXPECT_EQ(2u, count(twice, "ComputerSpecs,")) << twice;
    EXPECT_EQ(2u, count(twice, ",\"played\"\r\n")) << twice;

    // Nothing was asked of or sent to the metrics host, and nothing names this machine.
    EXPECT_FALSE(std::filesystem::exists(folder + "/postsettings.xml"));
    EXPECT_EQ(std::string::npos, second.log.find("exitStats"));
    EXPECT_EQ(std::string::npos, second.log.find("postSettings"));
    char host[256] = {};
    gethostname(host, sizeof host - 1);
    if (host[0] && std::string(host) != "localhost") {
        EXPECT_FALSE(HasWord(twice, host));
        EXPECT_FALSE(HasWord(report, host));
    }
}

} // namespace

namespace {

// The staged sample tree, which holds the button click, for runs that play sound.
std::string MakeSoundWorkFolder(qztest::TempDir& root) {
    namespace fs = std::filesystem;
    const std::string work = root.File("work");
    fs::create_directories(work);
    fs::copy(std::string(QZ_STAGE_ASSETS), work + "/assets", fs::copy_options::recursive);
    return work;
}

// Runs the game under another audio driver: env overrides the dummy driver RunGame sets.
std::string AudioDriver(const std::string& driver, const std::string& more = std::string()) {
    return "env SDL_AUDIODRIVER=" + driver + " " + more;
}

// The byte offset of the capture the game logged " after <step>" or " before <step>" (the n-th
// such step).
size_t CaptureAt(const std::string& log, const std::string& when, const std::string& step, int nth) {
    // Only the capture's own line counts: other lines of the step ("sound instances N after ...")
    // end the same way.
    const std::string key = " " + when + " " + step + "\n";
    size_t at = 0;
    size_t start = std::string::npos;
    for (int i = 0; i < nth;) {
        at = log.find(key, at);
        if (at == std::string::npos)
            return std::string::npos;
        const size_t line = log.rfind('\n', at) + 1;
        const size_t capture = log.find("testgame: capture at ", line);
        at += key.size();
        if (capture < at) {
            start = capture + 21;
            ++i;
        }
    }
    return static_cast<size_t>(std::stoull(log.substr(start)));
}

// Where the capture stood once a step had run: a step that silences is heard no later than this.
size_t CaptureAfter(const std::string& log, const std::string& step, int nth = 1) {
    return CaptureAt(log, "after", step, nth);
}

// Where the capture stood as a step began: a step that lets sound again (an unmute, the focus
// back) is heard no earlier than this, however long the step's own line took to come.
size_t CaptureBefore(const std::string& log, const std::string& step) { return CaptureAt(log, "before", step, 1); }

// The byte offset of the first sample above 1000 of the 16-bit stereo capture between two offsets;
// `to` when there is none.
size_t FirstLoud(const std::string& capture, size_t from, size_t to) {
    to = std::min(to, capture.size()) & ~size_t{3};
    for (size_t at = from & ~size_t{3}; at < to; at += 4) {
        const int sample = static_cast<int16_t>(static_cast<uint8_t>(capture[at]) | static_cast<uint8_t>(capture[at + 1]) << 8);
        if (std::abs(sample) > 1000)
            return at;
    }
    return to;
}

// The loudest sample of the 16-bit capture between two byte offsets.
int Peak(const std::string& capture, size_t from, size_t to) {
    int peak = 0;
    to = std::min(to, capture.size()) & ~size_t{1};
    for (size_t at = from & ~size_t{1}; at < to; at += 2) {
        const int sample = static_cast<int16_t>(static_cast<uint8_t>(capture[at]) | static_cast<uint8_t>(capture[at + 1]) << 8);
        peak = std::max(peak, std::abs(sample));
    }
    return peak;
}

} // namespace

TEST_F(TestGameTest, AButtonClickSoundsAndFocusLossAndMuteSilenceIt) {
    workFolder = MakeSoundWorkFolder(m_root);
    const std::string capture = m_root.File("capture.raw");
    const Outcome outcome = RunGame("",
                                    "button,heard=70560,state=mute:1,heard=35280,button,heard=70560,state=mute:0,"
                                    "button,heard=70560,focusloss,heard=35280,button,heard=70560,focusgain,heard=70560,close",
                                    "offscreen", AudioDriver("disk", "SDL_DISKAUDIOFILE='" + capture + "'"));
    ASSERT_EQ(0, outcome.exitCode) << Output();
    const std::string sound = qztest::ReadFile(capture);
    const size_t clicked = CaptureAfter(outcome.log, "button");
    const size_t muted = CaptureAfter(outcome.log, "state=mute:1");
    const size_t unmuted = CaptureBefore(outcome.log, "state=mute:0");
    const size_t lost = CaptureAfter(outcome.log, "focusloss");
    const size_t regained = CaptureBefore(outcome.log, "focusgain");
    ASSERT_NE(std::string::npos, regained) << outcome.log;
    ASSERT_LT(regained, sound.size());
    // What the device had mixed ahead of a change still comes out: about 0.2 s.
    const size_t latency = 44100 / 5 * 4;
    ASSERT_LT(muted + latency + 44100, unmuted);
    ASSERT_LT(lost + latency + 44100, regained);
    EXPECT_GT(Peak(sound, clicked, muted), 1000);
    // Where a silence was broken, with the run's log: the capture offsets of its steps beside it.
    EXPECT_EQ(0, Peak(sound, muted + latency, unmuted))
        << "loud at " << FirstLoud(sound, muted + latency, unmuted) << "\n" << outcome.log;
    EXPECT_GT(Peak(sound, unmuted, lost), 1000);
    EXPECT_EQ(0, Peak(sound, lost + latency, regained))
        << "loud at " << FirstLoud(sound, lost + latency, regained) << "\n" << outcome.log;
    // The click made while the focus was away plays once it returns.
    EXPECT_GT(Peak(sound, regained, sound.size()), 1000);
    EXPECT_EQ(std::string::npos, outcome.log.find("destroyed off the main thread"));
}

// Without a device a click's sound is counted for its length and then ends, as with one: each
// "silent" step waits for the count to come to 0 before the next step runs.
TEST_F(TestGameTest, WithoutAnAudioDeviceTheGameRunsSilent) {
    workFolder = MakeSoundWorkFolder(m_root);
    const Outcome outcome = RunGame("", "button,silent,button,silent,close", "offscreen", AudioDriver("nosuchdriver"));
    EXPECT_EQ(0, outcome.exitCode) << Output();
    EXPECT_TRUE(InOrder(outcome.log, {"DX Error: NODRIVER", "testgame: step button",
                                      "Warning: No DirectSound handle found. No sound device on system?",
                                      "testgame: step silent", "testgame: step button",
                                      "testgame: sound instances 1 after button", "testgame: step silent",
                                      "testgame: step close", "testgame: sound instances 0 after close"}))
        << outcome.log;
}

// The sample frame sheet as an animated sprite: "main" loops by its jump, a click on the
// swimmer plays "wave", and the Lua keyframe at the end of the wave counts it in the window
// script and goes back to "main" through GotoTimeline.
TEST_F(TestGameTest, PlaysTheSwimmerAsAnAnimatedSprite) {
    const Outcome outcome = RunGame("", "run=300,swimmer,waved=1,swimmer,waved=2,close");
    EXPECT_EQ(0, outcome.exitCode) << Output();
    EXPECT_EQ(std::string::npos, outcome.log.find("Lua Error")) << outcome.log;
    EXPECT_EQ(std::string::npos, outcome.log.find("Animation")) << outcome.log;
    EXPECT_TRUE(InOrder(outcome.log, {
        "testgame: animated texture testgame/anim/swimmer of 8 frames",
        "testgame: swimmer plays testgame/anim/swimmer<main>",
        "testgame: step swimmer",
        "testgame: swimmer plays testgame/anim/swimmer<wave>",
        "testgame: swimmer waved 1, now on testgame/anim/swimmer<main>",
        "testgame: step swimmer",
        "testgame: swimmer plays testgame/anim/swimmer<wave>",
        "testgame: swimmer waved 2, now on testgame/anim/swimmer<main>",
        "testgame: shut down",
    }));
}

namespace {

// The screenshot as opaque A8R8G8B8 words, as the movie's frames are compared.
std::vector<uint32_t> Argb(const Picture& picture) {
    std::vector<uint32_t> pixels;
    pixels.reserve(static_cast<size_t>(picture.width) * static_cast<size_t>(picture.height));
    for (int y = 0; y < picture.height; ++y)
        for (int x = 0; x < picture.width; ++x) pixels.push_back(0xFF000000u | picture.Pixel(x, y));
    return pixels;
}

// The 16-bit stereo capture between two byte offsets as samples.
std::vector<int16_t> Samples(const std::string& capture, size_t from, size_t to) {
    std::vector<int16_t> samples;
    to = std::min(to, capture.size()) & ~size_t{3};
    for (size_t at = from & ~size_t{3}; at < to; at += 2)
        samples.push_back(static_cast<int16_t>(static_cast<uint8_t>(capture[at]) | static_cast<uint8_t>(capture[at + 1]) << 8));
    return samples;
}

} // namespace

// The sample tree's splash movie (tools/moviegen: 150 frames of 1024x768 at 30 a second and a
// 660 Hz tone) through the test game's main-loop script, on the gl device: its frames fill the
// screen, its tone comes out of the sound output, a key ends it and the sample dialog follows.
// Every step waits on what it needs, never on the clock: the screenshot and the key once the
// capture holds a quarter second of the tone (the decoder's first frame may come after the first
// frames drawn), the next step once the movie has stopped. The tone is read where the capture
// holds it and the sound after the stop from where the capture stood at the stop: a loaded
// machine's sound runs ahead of its frames, and its disk driver writes when it gets to.
TEST_F(TestGameTest, TheSplashMovieShowsItsFramesAndToneAndAKeyEndsIt) {
    workFolder = MakeSoundWorkFolder(m_root);
    const std::string capture = m_root.File("capture.raw");
    const std::string shot = m_root.File("movie.ppm");
    const Outcome outcome =
        RunGame("", "splash,tone=44100,shot=" + shot + ",key,stopped,heard=88200,dialog,dialogtexts,close", "offscreen",
                AudioDriver("disk", "SDL_DISKAUDIOFILE='" + capture + "'"));
    ASSERT_EQ(0, outcome.exitCode) << Output();
    EXPECT_EQ(std::string::npos, outcome.log.find("Lua Error")) << outcome.log;
    EXPECT_EQ(std::string::npos, outcome.log.find("cannot be played")) << outcome.log;
    const Picture shown = ReadPpm(shot);
    ASSERT_EQ(1024, shown.width);
    const int frame = qzmoviegen::MovieFrameIndex(Argb(shown), 1024, 768);
    EXPECT_TRUE(qztest::ShowsMovieFrame(Argb(shown), 1024, 768, frame));
    EXPECT_LT(frame, 150);
    // The key stopped the movie while it played: its own end did not.
    EXPECT_TRUE(InOrder(outcome.log, {"testgame: step key", "testgame: movie stopped while playing",
                                      "testgame: step stopped", "testgame: dialog texts"}));
    // The tone before the key, then silence: the key ended it early.
    const std::string sound = qztest::ReadFile(capture);
    // Where the capture stood as the splash was shot, as the key was sent and as the movie stopped.
    const size_t shotAt = CaptureAfter(outcome.log, "shot=" + shot);
    const size_t keyed = CaptureAfter(outcome.log, "key");
    const size_t stopped = CaptureAfter(outcome.log, "movie stopped while playing");
    ASSERT_NE(std::string::npos, stopped) << outcome.log;
    const size_t toneAt = FirstLoud(sound, 0, keyed);
    ASSERT_LT(toneAt + 44100, shotAt) << "less than a quarter of a second of the tone before the shot";
    const std::vector<int16_t> tone = Samples(sound, toneAt, toneAt + 44100);
    EXPECT_NEAR(660.0, qztest::MeasuredPitch(tone.data(), tone.size() / 2, 2, 44100), 660.0 * 0.01);
    EXPECT_GT(Peak(sound, toneAt, toneAt + 44100), 4000);
    // What the device had mixed when the movie stopped comes out after it: at most a callback
    // of 1024 frames in the disk driver and its conversion's buffer, well under a quarter second.
    const size_t mixedAhead = 44100 / 4 * 4;
    ASSERT_LT(stopped + mixedAhead + 44100, sound.size());
    EXPECT_EQ(0, Peak(sound, stopped + mixedAhead, sound.size()));
    EXPECT_NE(std::string::npos, outcome.log.find("testgame: dialog texts 'Welcome to the Sea Bar' 'OK' 'Cancel'"))
        << outcome.log;
}

// Frames later in the movie come after a lost device; a movie left alone ends by itself with its
// last frame and the dialog follows; closing the window mid-movie shuts down cleanly.
TEST_F(TestGameTest, TheSplashMovieGoesOnAfterADeviceLossEndsByItselfAndClosesMidway) {
    const std::string first = m_root.File("first.ppm");
    const std::string second = m_root.File("second.ppm");
    const Outcome lost = RunGame("", "splash,shot=" + first + ",deviceloss,shot=" + second + ",close");
    ASSERT_EQ(0, lost.exitCode) << Output();
    EXPECT_TRUE(InOrder(lost.log, {"testgame: step splash", "testgame: step deviceloss", "testgame: device restored",
                                   "testgame: screenshot " + second, "testgame: close", "testgame: shut down"}));
    const Picture before = ReadPpm(first);
    const Picture after = ReadPpm(second);
    ASSERT_EQ(1024, before.width);
    ASSERT_EQ(1024, after.width);
    const int early = qzmoviegen::MovieFrameIndex(Argb(before), 1024, 768);
    const int late = qzmoviegen::MovieFrameIndex(Argb(after), 1024, 768);
    EXPECT_TRUE(qztest::ShowsMovieFrame(Argb(before), 1024, 768, early));
    EXPECT_TRUE(qztest::ShowsMovieFrame(Argb(after), 1024, 768, late));
    EXPECT_LT(early, late);
    EXPECT_LT(late, 150);

    // However slowly a loaded machine plays it, the movie ends by itself and the dialog follows.
    const Outcome ended = RunGame("", "splash,stopped,dialog,dialogtexts,close");
    ASSERT_EQ(0, ended.exitCode) << Output();
    // Nothing stopped it but its end (the watch may have seen it playing a frame before).
    EXPECT_TRUE(InOrder(ended.log, {"testgame: step stopped", "testgame: movie stopped", "testgame: step dialog",
                                    "testgame: dialog texts"}));
    EXPECT_EQ(std::string::npos, ended.log.find("gave up waiting")) << ended.log;
    EXPECT_NE(std::string::npos, ended.log.find("testgame: dialog texts 'Welcome to the Sea Bar' 'OK' 'Cancel'"))
        << ended.log;
}

// Without the movie the splash shows its still (the movie's first frame) until a key. The shot
// waits for the still, which the run holds until its key: a player's run shows it three seconds,
// which a loaded machine may spend before the shot's frame.
TEST_F(TestGameTest, WithoutTheMovieTheSplashShowsItsStill) {
    workFolder = MakeSoundWorkFolder(m_root);
    std::filesystem::remove(workFolder + "/assets/movies/splash.webm");
    const std::string shot = m_root.File("still.ppm");
    const Outcome outcome = RunGame("", "splash,still,shot=" + shot + ",key,dialog,dialogtexts,close");
    ASSERT_EQ(0, outcome.exitCode) << Output();
    EXPECT_NE(std::string::npos, outcome.log.find("TFlashHost: movie movies/splash.webm not found")) << outcome.log;
    const Picture shown = ReadPpm(shot);
    ASSERT_EQ(1024, shown.width);
    EXPECT_TRUE(qztest::ShowsMovieFrame(Argb(shown), 1024, 768, 0));
    EXPECT_NE(std::string::npos, outcome.log.find("testgame: dialog texts 'Welcome to the Sea Bar' 'OK' 'Cancel'"))
        << outcome.log;
}

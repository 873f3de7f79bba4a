// The settings request and the exit statistics, sent by the platform's own shutdown to a server
// in the test process: what is sent when, the exact requests, the suspension and the metrics
// file afterwards.
#include "HttpFixture.h"

#include "support/ScopedEnv.h"

#include <filesystem>
#include <string>
#include <vector>

namespace {

using OC50::TPlatform;
using OC50::TSettings;
using OC50::TString;
using qztest::HttpExchange;
using qztest::TestHttpServer;

// Builds a server answer whose `until` attribute is left out when the argument is empty. The
// element stands second, after <other/>, so a reader that looks only at the first child would miss
// it. Answer("-1") gives <settings><other/><disablepostmetrics until="-1"/></settings>.
std::string Answer(const std::string& until) {
    return "<settings><other/><disablepostmetrics" + (until.empty() ? std::string() : " until=\"" + until + "\"") +
           "/></settings>";
}

class PostsTest : public qztest::HttpFixture {
protected:
    // Starts the platform with posting on at the local server; the settings are stored after
    // the constructor, which sets "version" itself.
    void Start(const std::vector<std::pair<const char*, const char*>>& settings = {}) {
        // Shutdown empties the settings store: the fixture's folders come from these.
        TSettings::SetSetting("gamename", "gstest");
        TSettings::SetSetting("publisher", "pub");
        TSettings::SetSetting("programdir", File("").c_str());
        StartPlatform();
        TSettings::SetSetting("postmetrics", "1");
        TSettings::SetSetting("site", server.Site().c_str());
        // These come last so that a test can replace the defaults above, such as "site" or
        // "gamename".
        for (const auto& [key, value] : settings)
            TSettings::SetSetting(key, value);
    }

    // The server's list grows over all runs of a test. Tests that start the platform several times
    // either compare the whole history or remember its size first.
    std::vector<std::string> RequestLines() const {
        std::vector<std::string> lines;
        for (const HttpExchange& r : server.Requests())
            lines.push_back(r.requestLine);
        return lines;
    }

    std::string Metrics() const { return qztest::ReadFile(UserFile("metrics.txt")); }
    void WriteMetrics(const std::string& text) { ASSERT_TRUE(qztest::WriteFile(UserFile("metrics.txt"), text)); }
};

const std::string kGet = "GET /servlet/postSettings?game=gstest HTTP/1.1";
const std::string kPost = "POST /servlet/exitStats HTTP/1.1";

TEST_F(PostsTest, ShutdownSendsTheSettingsRequestThenTheExitStatistics) {
    // The letter changes exactly at the limit: 65,536 times 'a' is sent and 4,464 times 'b' stays,
    // so being off by one byte shows up on either side.
    const std::string big = std::string(65536, 'a') + std::string(70000 - 65536, 'b');
    struct Case {
        const char* name;
        std::vector<std::pair<const char*, const char*>> settings;
        std::string metrics;
        std::string getLine;
        std::string postBody;  // "" when no POST is expected
        std::string metricsAfter;
    };
    // The real id is known only once the platform has started, so the table holds this mark, which
    // is replaced before comparing.
    const std::string id = "<id>";  // stands for the computer id
    // The two requests name the game from different settings: the GET uses "gamename", the POST
    // "qzgamehandle". Values are percent-encoded, but "postsettingsparam" goes into the request
    // line unchanged. An absent "postmetricsid" falls back to the computer id, while an empty one
    // is sent empty. A zero byte ends the data sent and is used up itself, so "\0rest" sends
    // nothing and leaves "rest". An empty metrics file means no POST.
    const Case cases[] = {
        {"every field",
         {{"qzgamehandle", "bar&grill"}, {"version", "1.2.3.4"}, {"portalname", "Big Portal"},
          {"postmetricsid", "id=7"}, {"gamename", "Sea Bar: 2"}},
         "start,1\nlevel 2;x=y\n",
         "GET /servlet/postSettings?game=Sea%20Bar%3A%202 HTTP/1.1",
         "game=bar%26grill&game_version=1.2.3.4&game_variant=windows&portalname=Big%20Portal&guid=id%3D7"
         "&game_data=start%2C1%0Alevel%202%3Bx%3Dy%0A",
         ""},
        {"postmetricsid absent: the computer id", {}, "m", kGet,
         "game=&game_version=&game_variant=windows&portalname=&guid=" + id + "&game_data=m", ""},
        {"postmetricsid empty", {{"postmetricsid", ""}}, "m", kGet,
         "game=&game_version=&game_variant=windows&portalname=&guid=&game_data=m", ""},
        {"70,000 bytes: the first 65,536 leave", {{"postmetricsid", "g"}}, big, kGet,
         "game=&game_version=&game_variant=windows&portalname=&guid=g&game_data=" + big.substr(0, 65536),
         big.substr(65536)},
        {"a leading zero byte", {{"postmetricsid", "g"}}, std::string("\0rest", 5), kGet,
         "game=&game_version=&game_variant=windows&portalname=&guid=g&game_data=", "rest"},
        {"the query set by the settings", {{"postsettingsparam", "?game=x&lang=en"}}, "", 
         "GET /servlet/postSettings?game=x&lang=en HTTP/1.1", "", ""},
        {"an empty metrics file", {}, "", kGet, "", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        server.SetAnswer(200, "<settings/>");
        // Requests of earlier cases stay in the server's list, so this case's own start here.
        const size_t before = server.Requests().size();
        WriteMetrics(c.metrics);
        Start(c.settings);
        // Must be read before the platform stops, since shutdown empties the settings store.
        const std::string computerId = TSettings::GetSetting("computerid").CStr();
        StopPlatform();

        const std::vector<HttpExchange> all = server.Requests();
        const std::vector<HttpExchange> requests(all.begin() + static_cast<long>(before), all.end());
        // Stops the test on a wrong count, because the requests are reached by index below.
        ASSERT_EQ(c.postBody.empty() ? 1u : 2u, requests.size());
        EXPECT_EQ(c.getLine, requests[0].requestLine);
        EXPECT_EQ("<settings/>", qztest::ReadFile(UserFile("postsettings.xml")));
        if (!c.postBody.empty()) {
            std::string body = c.postBody;
            // The id is encoded in the same way as the other fields of the body.
            if (const size_t at = body.find(id); at != std::string::npos)
                body.replace(at, id.size(), OC50::UrlEncode(computerId.c_str()).CStr());
            EXPECT_EQ(kPost, requests[1].requestLine);
            // Compared as a bool so that a failure prints 200 characters and not two bodies of
            // 65,536 bytes.
            EXPECT_TRUE(body == requests[1].body) << requests[1].body.substr(0, 200);
            EXPECT_TRUE(c.metricsAfter == Metrics()) << "what the host accepted leaves the file";
        }
    }
    // The log shows the values before encoding: 'bar&grill', not bar%26grill.
    EXPECT_TRUE(Logged("PostMetrics{ game = 'bar&grill', game_version = '1.2.3.4', game_variant = 'windows', "
                       "portalname = 'Big Portal', guid = 'id=7' }"));
}

// Plain http only to this machine, decided by the addresses the host has: "localhost" reaches
// the local server directly, while a name that only begins like a loopback address goes over
// https (and so never reaches the proxy the environment names for plain http).
TEST_F(PostsTest, PlainHttpOnlyForAHostWhoseAddressesAreAllLoopback) {
    // Keeps the colon, so a host name can be put directly in front of it.
    const std::string port = server.Site().substr(server.Site().find(':'));
    // The proxy is the test server itself, so a plain http request to a foreign name would arrive
    // here and be counted, even though names under .invalid do not resolve.
    qztest::ScopedEnv proxy("http_proxy", server.Url("").c_str());
    qztest::ScopedEnv secureProxy("https_proxy", nullptr);
    qztest::ScopedEnv anyProxy("all_proxy", nullptr);
    server.SetAnswer(200, "<settings/>");

    WriteMetrics("m");
    // The temporary string lives until Start() returns, which is long enough for the setting to be
    // stored from its pointer.
    Start({{"site", ("localhost" + port).c_str()}});
    StopPlatform();
    EXPECT_EQ((std::vector<std::string>{kGet, kPost}), RequestLines());

    for (const char* host : {"127.example.invalid", "127.0.0.1.invalid"}) {
        SCOPED_TRACE(host);
        const size_t before = server.Requests().size();
        WriteMetrics("m");
        Start({{"site", (host + port).c_str()}});
        StopPlatform();
        // The message can read the last request because the localhost run above has already left
        // two in the list.
        EXPECT_EQ(before, server.Requests().size()) << server.Requests().back().requestLine;
        EXPECT_EQ("m", Metrics());
    }
}

TEST_F(PostsTest, ARefusedPostKeepsTheMetricsForTheNextRun) {
    WriteMetrics("keep me\n");
    // The refusal applies to both requests: the failed GET does not hold back the POST, and the
    // failed POST leaves the file whole.
    server.SetAnswer(500, "no");
    Start();
    StopPlatform();
    EXPECT_EQ((std::vector<std::string>{kGet, kPost}), RequestLines());
    EXPECT_EQ("keep me\n", Metrics());
    EXPECT_FALSE(std::filesystem::exists(UserFile("postsettings.xml"))) << "an error page is not an answer";
}

TEST_F(PostsTest, NothingLeavesWithPostingOffOrBeforeShutdown) {
    WriteMetrics("m");
    server.SetAnswer(200, "<settings/>");
    Start();
    // Only a number other than zero can turn posting on; empty and non-numeric text count as off.
    for (const char* value : {"0", "", "abc"}) {
        TSettings::SetSetting("postmetrics", value);
        EXPECT_FALSE(TPlatform::PostSettings(false));
        EXPECT_FALSE(TPlatform::PostSettings(true));
    }
    // Shutdown runs with "abc" still set and a metrics file waiting. That it sent nothing is seen
    // by the empty list checked below.
    StopPlatform();

    // Posting on: start-up and the running game only read the stored answer.
    Start();
    EXPECT_TRUE(TPlatform::PostSettings(false));
    EXPECT_TRUE(server.Requests().empty());
    StopPlatform();
    // The list holds both runs, so exactly two lines also prove that the first run stayed silent.
    EXPECT_EQ((std::vector<std::string>{kGet, kPost}), RequestLines());
}

TEST_F(PostsTest, TheStoredAnswerSuspendsPostingUntilItsDate) {
    // Dates are compared as numbers in the form year, month, day, so a later day is a larger
    // number.
    today = 20301230;
    struct Case {
        const char* stored;  // null: no file
        bool suspended;
    };
    // The cases below keep pointers into these strings, so the array has to outlive them.
    const std::string sAnswer[] = {Answer("-1"), Answer("0"), Answer(""), Answer("20301230"), Answer("20301231"),
                                   Answer("abc"), Answer("-0"), Answer("99999999999"), Answer(" +20301231x"),
                                   Answer("-99999999999999999999999"), "not xml at all", "<a><b until=\"-1\"/></a>"};
    // Posting is suspended when the number is negative or greater than today. With today at
    // 20301230, that same date allows posting and 20301231 does not. Numbers too large for 32 bits
    // must not wrap round to a small or positive value, and an answer that cannot be read suspends
    // nothing.
    const Case cases[] = {
        {nullptr, false},
        {sAnswer[0].c_str(), true},    // -1: for good
        {sAnswer[1].c_str(), false},   // 0
        {sAnswer[2].c_str(), false},   // no until
        {sAnswer[3].c_str(), false},   // today: allowed again
        {sAnswer[4].c_str(), true},    // tomorrow
        {sAnswer[5].c_str(), false},   // "abc"
        {sAnswer[6].c_str(), false},   // "-0"
        {sAnswer[7].c_str(), true},    // beyond 32 bits
        {sAnswer[8].c_str(), true},    // blanks, sign and trailing text
        {sAnswer[9].c_str(), true},    // saturates, stays negative
        {sAnswer[10].c_str(), false},  // not XML
        {sAnswer[11].c_str(), false},  // no disablepostmetrics element
    };
    Start();
    // The platform is started once for all cases, so each result must come from the file as it is
    // now and not from an answer remembered at start-up.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.stored ? c.stored : "(no file)");
        std::filesystem::remove(UserFile("postsettings.xml"));
        if (c.stored) {
            ASSERT_TRUE(qztest::WriteFile(UserFile("postsettings.xml"), c.stored));
        }
        EXPECT_EQ(c.suspended, TPlatform::IsPostingSuspended());
        EXPECT_EQ(!c.suspended, TPlatform::PostSettings(false));
    }
    // Posting is switched on here, so only this stored date can keep the shutdown silent.
    ASSERT_TRUE(qztest::WriteFile(UserFile("postsettings.xml"), Answer("20301231")));
    StopPlatform();
    EXPECT_TRUE(server.Requests().empty()) << "a suspended shutdown sends nothing";

    // The next day the same answer allows posting again.
    today = 20301231;
    WriteMetrics("m");
    server.SetAnswer(200, "<settings/>");
    Start();
    ASSERT_TRUE(qztest::WriteFile(UserFile("postsettings.xml"), Answer("20301231")));
    StopPlatform();
    EXPECT_EQ((std::vector<std::string>{kGet, kPost}), RequestLines());
}

TEST_F(PostsTest, AFreshAnswerThatSuspendsStopsThisRunsStatistics) {
    WriteMetrics("m");
    // The answer to the GET is taken into account before the POST of the same shutdown, so the
    // statistics stay in the file.
    server.SetAnswer(200, Answer("-1"));
    Start();
    StopPlatform();
    EXPECT_EQ((std::vector<std::string>{kGet}), RequestLines());
    EXPECT_EQ("m", Metrics());
    EXPECT_FALSE(Logged("PostMetrics{"));
}

TEST_F(PostsTest, AFailedSettingsRequestKeepsTheOldAnswerAndStillPosts) {
    WriteMetrics("m");
    ASSERT_TRUE(qztest::WriteFile(UserFile("postsettings.xml"), Answer("20301231")));
    today = 20301231;  // the old answer no longer suspends
    // Neither request gets a usable reply. The old answer must not be overwritten by the first,
    // and since its date equals today it no longer blocks the second. The POST is therefore tried,
    // but as it is not accepted the metrics stay.
    server.SetBehaviour(TestHttpServer::Behaviour::Garbage);
    Start();
    StopPlatform();
    EXPECT_EQ((std::vector<std::string>{kGet, kPost}), RequestLines());
    EXPECT_EQ(Answer("20301231"), qztest::ReadFile(UserFile("postsettings.xml")));
    EXPECT_EQ("m", Metrics());
}

// A missing file behaves like an empty one: there is nothing to post, and the settings are still
// asked for.
TEST_F(PostsTest, AMissingMetricsFileSendsOnlyTheSettingsRequest) {
    server.SetAnswer(200, "<settings/>");
    Start();
    StopPlatform();
    EXPECT_EQ((std::vector<std::string>{kGet}), RequestLines());
}

} // namespace

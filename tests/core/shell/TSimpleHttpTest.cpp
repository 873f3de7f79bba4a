// The HTTP client against a server in the test process: the exact requests, the answer file
// and every way a server can fail it.
#include "HttpFixture.h"

#include "support/ScopedEnv.h"
#include "support/WaitFor.h"

#include <filesystem>
#include <string>
#include <vector>

namespace {

using OC50::TSimpleHttp;
using OC50::TString;
using qztest::TestHttpServer;

// The base class sets up the server and folders first, and the platform is started on top of them.
class TSimpleHttpTest : public qztest::HttpFixture {
protected:
    void SetUp() override {
        HttpFixture::SetUp();
        StartPlatform();
    }
};

// Letters, digits and !'()*-._~ stay as they are. Any other byte becomes "%" and two upper-case
// hex digits, and a space is %20, not "+". Text is taken byte by byte, so the two UTF-8 bytes of
// an accented letter give two escapes, %C3%A9.
TEST(UrlEncodeTest, EncodesReservedControlAndNonAsciiBytes) {
    struct Case {
        const char* text;
        const char* encoded;
    };
    const Case cases[] = {
        {"a b&c", "a%20b%26c"},
        {" \"#$%&+,/:;<=>?@[\\]^`{|}",
         "%20%22%23%24%25%26%2B%2C%2F%3A%3B%3C%3D%3E%3F%40%5B%5C%5D%5E%60%7B%7C%7D"},
        {"AZaz09!'()*-._~", "AZaz09!'()*-._~"},
        {"\t\r\n\x1f\x7f", "%09%0D%0A%1F%7F"},
        {"caf\xc3\xa9 \xe2\x82\xac", "caf%C3%A9%20%E2%82%AC"},
        {"", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_STREQ(c.encoded, OC50::UrlEncode(c.text).CStr());
    }
}

TEST_F(TSimpleHttpTest, SendsExactlyTheRequestsItWasGiven) {
    TSimpleHttp http;
    // An idle client reports the same 2 as a failed request, so the status means something only
    // after Start.
    EXPECT_EQ(2, http.GetStatus()) << "no request started";

    struct Case {
        bool post;
        const char* requestLine;
        const char* body;
    };
    // The same parameters travel in two ways: appended to the address for a GET, and as the body
    // of a POST, encoded alike.
    const Case cases[] = {
        {false, "GET /x?a=1&b=c%20d HTTP/1.1", ""},
        {true, "POST /x HTTP/1.1", "a=1&b=c%20d"},
    };
    server.SetAnswer(200, "fine");
    for (const Case& c : cases) {
        // Parameters are added after SetRequest, since it drops those of the request before. With
        // an empty file name the answer is not stored.
        http.SetRequest(server.Url("/x").c_str(), c.post, TString());
        http.AddParameter("a", "1");
        http.AddParameter("b", "c d");
        http.Start(1);
        EXPECT_EQ(1, Wait(http));
    }
    const std::vector<qztest::HttpExchange> requests = server.Requests();
    // An ASSERT, as the loop below indexes both requests.
    ASSERT_EQ(2u, requests.size());
    for (size_t i = 0; i < 2; ++i) {
        SCOPED_TRACE(cases[i].requestLine);
        const qztest::HttpExchange& r = requests[i];
        EXPECT_EQ(cases[i].requestLine, r.requestLine);
        EXPECT_EQ(cases[i].body, r.body);
        EXPECT_EQ("qzlib", r.headers.at("user-agent"));
        EXPECT_EQ("no-cache", r.headers.at("pragma"));
        // An Expect header would make the client wait for the server's go-ahead before it sends a
        // body.
        EXPECT_EQ(0u, r.headers.count("expect"));
        if (cases[i].post) {
            EXPECT_EQ("application/x-www-form-urlencoded", r.headers.at("content-type"));
        }
    }
    // A new request forgets the old one's parameters and status.
    http.SetRequest(server.Url("/y").c_str(), false, TString());
    EXPECT_EQ(2, http.GetStatus());
}

TEST(LoopbackHostTest, AHostIsLoopbackWhenEveryAddressItHasIs) {
    struct Case {
        const char* host;
        bool loopback;
    };
    const Case cases[] = {
        {"localhost", true},          {"127.0.0.1", true},           {"127.45.6.7", true},
        {"::1", true},                {"[::1]", true},               {"::ffff:127.0.0.1", true},
        {"127.example.invalid", false}, {"127.0.0.1.invalid", false}, {"128.0.0.1", false},
        {"0.0.0.0", false},           {"::", false},                 {"", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.host);
        EXPECT_EQ(c.loopback, qznet::IsLoopbackHost(c.host));
    }
}

// A request kept to this machine goes nowhere else, not even through the proxy the
// environment names; without the flag the same request would.
TEST_F(TSimpleHttpTest, ALoopbackOnlyRequestNeverLeavesTheMachine) {
    const std::string port = server.Site().substr(server.Site().find(':'));
    // The test server doubles as the proxy, so a request that goes through the proxy arrives here
    // and can be counted.
    qztest::ScopedEnv proxy("http_proxy", server.Url("").c_str());
    qztest::ScopedEnv anyProxy("all_proxy", nullptr);
    server.SetAnswer(200, "fine");
    struct Case {
        std::string url;
        bool loopbackOnly;
        int status;
        const char* requestLine;  // null: nothing reaches the server
    };
    // The two requests to the "127.example.invalid" name differ in the flag. With it nothing
    // arrives. Without it the proxy is asked, recognisable by the full address in its request
    // line.
    const Case cases[] = {
        {"http://localhost" + port + "/a", true, 1, "GET /a HTTP/1.1"},
        {"http://127.example.invalid" + port + "/b", true, 2, nullptr},
        {"http://127.example.invalid" + port + "/c", false, 1, "GET http://127.example.invalid"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.url);
        // The server keeps the requests of earlier cases, so the growth is compared, not the
        // total.
        const size_t before = server.Requests().size();
        TSimpleHttp http;
        http.SetRequest(c.url.c_str(), false, TString());
        http.SetLoopbackOnly(c.loopbackOnly);
        http.Start(1);
        EXPECT_EQ(c.status, Wait(http));
        const std::vector<qztest::HttpExchange> requests = server.Requests();
        ASSERT_EQ(before + (c.requestLine ? 1 : 0), requests.size());
        if (c.requestLine) {
            // A search from the end limited to position 0 matches only at the start, so this tests
            // for a prefix.
            EXPECT_EQ(0u, requests.back().requestLine.rfind(c.requestLine, 0)) << requests.back().requestLine;
        }
    }
}

TEST_F(TSimpleHttpTest, AWholeAnswerReplacesTheFile) {
    const std::string file = UserFile("answer.xml");
    struct Case {
        std::string answer;
        int status;
    };
    const Case cases[] = {
        {"<a>new</a>", 1},
        {"", 1},                                              // an empty answer empties the file
        {std::string(TSimpleHttp::MaxAnswerBytes, 'y'), 1},   // the cap itself fits
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.answer.size());
        // The old text makes the empty answer a real test: the file must end up empty, not
        // unchanged.
        ASSERT_TRUE(qztest::WriteFile(file, "old"));
        server.SetAnswer(200, c.answer);
        TSimpleHttp http;
        // "user:answer.xml" is the file in the user folder that UserFile names above.
        http.SetRequest(server.Url("/get").c_str(), false, "user:answer.xml");
        http.Start(1);
        EXPECT_EQ(c.status, Wait(http));
        // Compared inside EXPECT_TRUE, so a mismatch does not print an answer as long as the cap.
        EXPECT_TRUE(qztest::ReadFile(file) == c.answer);
    }
}

// The file has valid content before each request. Whatever goes wrong, the client must report 2
// and leave that content alone, so nothing may be written until an answer has arrived complete,
// within the cap and with a good status.
TEST_F(TSimpleHttpTest, AFailedRequestLeavesTheFileAsItWasWithinTheTimeOuts) {
    const std::string file = UserFile("answer.xml");
    const std::string old = "<settings><disablepostmetrics until=\"-1\"/></settings>";
    struct Case {
        const char* name;
        TestHttpServer::Behaviour behaviour;
        int answerStatus;
        std::string answer;
        bool https;
        bool refused;
    };
    using B = TestHttpServer::Behaviour;
    // The pages sent with 500 and 404 are complete answers and must still be refused. The answer
    // over the cap is one byte longer than the largest accepted by the test above. The https case
    // stands last because the time-outs it changes stay in force afterwards.
    const Case cases[] = {
        {"refused", B::Answer, 200, "x", false, true},
        {"never answers", B::Silent, 0, "", false, false},
        {"garbage", B::Garbage, 0, "", false, false},
        {"500 with a page", B::Answer, 500, "<html>broken</html>", false, false},
        {"404", B::Answer, 404, "<settings/>", false, false},
        {"over the cap", B::Answer, 200, std::string(TSimpleHttp::MaxAnswerBytes + 1, 'z'), false, false},
        {"streams 1 GiB", B::Stream, 0, "", false, false},
        {"a byte a second", B::Trickle, 0, "", false, false},
        {"cut off", B::CutOff, 0, "", false, false},
        {"https to a plain server", B::Answer, 200, "<settings/>", true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(qztest::WriteFile(file, old));
        if (c.behaviour == B::Answer)
            server.SetAnswer(c.answerStatus, c.answer);
        else
            server.SetBehaviour(c.behaviour);
        std::string url = server.Url("/get");
        // Replaces the server's address by a port where nothing accepts, so the request fails
        // before any answer.
        if (c.refused)
            url = "http://127.0.0.1:" + std::to_string(TestHttpServer::RefusingPort()) + "/get";
        // Loading the system's certificates is slow under the sanitizers: the default time-outs
        // here, and the failure must come from the handshake, not from them.
        if (c.https) {
            url = "https://" + server.Site() + "/get";
            qznet::SetHttpTimeouts(0, 0);
        }

        // The server that never answers holds the connection until the client leaves, and the
        // trickle would take 1000 s: the time-outs end the wait.
        TSimpleHttp http;
        http.SetRequest(url.c_str(), false, "user:answer.xml");
        http.Start(1);
        EXPECT_EQ(2, Wait(http));
        EXPECT_TRUE(qztest::ReadFile(file) == old) << "the old answer is kept byte for byte";
    }
    // The log is shared by the whole table, so these checks run once after the loop.
    EXPECT_TRUE(Logged("Error creating connection (InternetOpenUrl) 7"));   // refused
    EXPECT_TRUE(Logged("Error creating connection (InternetOpenUrl) 28"));  // time-out
    EXPECT_TRUE(Logged("Error creating connection (HTTPS) 35")) << Log();
    EXPECT_TRUE(Logged("ERROR: HTTP request answered with status 500"));
}

// Here the transfer itself succeeds and only storing the answer fails, which has its own status so
// that it can be told from a failed request.
TEST_F(TSimpleHttpTest, AnAnswerThatCannotBeWrittenEndsWithStatus3) {
    // A user folder that is a plain file: no file can be made in it, even by root.
    ASSERT_TRUE(qztest::WriteFile(File("notafolder"), "x"));
    // Done after the fixture's set-up, which gave the platform a usable folder.
    OC50::SetUserDataFolder(File("notafolder").c_str());
    server.SetAnswer(200, "<settings/>");
    TSimpleHttp http;
    http.SetRequest(server.Url("/get").c_str(), false, "user:postsettings.xml");
    http.Start(1);
    EXPECT_EQ(3, Wait(http));
    // The plain file that blocks the way must not be overwritten either.
    EXPECT_EQ("x", qztest::ReadFile(File("notafolder")));
    EXPECT_TRUE(Logged("ERROR: Cannot write the answer to user:postsettings.xml"));
}

TEST_F(TSimpleHttpTest, AnAbandonedRequestEndsOnItsOwn) {
    // A server that never answers keeps both requests running for as long as the test needs them.
    server.SetBehaviour(TestHttpServer::Behaviour::Silent);
    {
        TSimpleHttp http;
        http.SetRequest(server.Url("/a").c_str(), false, "user:answer.xml");
        http.Start(1);
        // Replacing a running request abandons it.
        http.SetRequest(server.Url("/b").c_str(), true, TString());
        http.AddParameter("k", "v");
        http.Start(1);
        // Waits until a request has reached the server, so that there is a live connection when
        // the client is destroyed.
        qztest::WaitFor([&] { return !server.Requests().empty(); });
    }  // destroyed mid-request
    // The server holds the connection until the client leaves: the time-outs end the shutdown.
    TSimpleHttp::Shutdown();
    // The first request named this file. Having been abandoned, it must not create it, not even
    // while shutting down.
    EXPECT_FALSE(std::filesystem::exists(UserFile("answer.xml")));

    // The library sets itself up again for the next request.
    server.SetAnswer(200, "again");
    // A new client works after the shutdown without any explicit start.
    TSimpleHttp http;
    http.SetRequest(server.Url("/c").c_str(), false, TString());
    http.Start(1);
    EXPECT_EQ(1, Wait(http));
}

} // namespace

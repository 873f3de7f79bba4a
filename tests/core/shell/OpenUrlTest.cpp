// Opening links: only http, https and mailto, and the link reaches the opener as one argument
// with no shell in between.
#include "PlatformFixture.h"

#include "platform/os/os_open_url.h"
#include "support/WaitFor.h"

#include <sys/stat.h>

#include <chrono>
#include <filesystem>
#include <thread>

namespace {

class OpenUrlTest : public qztest::PlatformFixture {
protected:
    void SetUp() override {
        PlatformFixture::SetUp();
        // Writes its argument count and arguments, one per line.
        opener = File("opener.sh");
        // The script writes beside itself, so its output is the opener's path plus ".out". It
        // fills a temporary file and renames it, so that a test waiting for the name never reads
        // half the output.
        ASSERT_TRUE(qztest::WriteFile(opener, "#!/bin/sh\nprintf '%s\\n' \"$#\" \"$@\" > \"$0.out.tmp\"\n"
                                              "mv \"$0.out.tmp\" \"$0.out\"\n"));
        // The opener is run as a program, so it needs the execute bit.
        chmod(opener.c_str(), 0700);
    }

    // What the opener wrote, once it has run.
    std::string OpenerOutput() {
        qztest::WaitFor([&] { return std::filesystem::exists(opener + ".out"); });
        std::string out = qztest::ReadFile(opener + ".out");
        // Removed so that the next call waits for its own output and does not read this one again.
        std::filesystem::remove(opener + ".out");
        return out;
    }

    std::string opener;
};

TEST_F(OpenUrlTest, HandsTheLinkOverAsOneArgument) {
    // A shell would run the touch commands and the backticks and split at the spaces. The
    // upper-case scheme must be accepted too.
    const std::string links[] = {
        "https://example.com/a?b=1&c=2;touch " + File("pwned") + "",
        "HTTP://example.com/$(touch " + File("pwned") + ")",
        "mailto:someone@example.com?subject=a b`id`",
    };
    for (const std::string& link : links) {
        ASSERT_TRUE(qzos::OpenUrl(link, opener)) << link;
        // The leading 1 is the argument count.
        EXPECT_EQ("1\n" + link + "\n", OpenerOutput()) << link;
    }
    EXPECT_FALSE(std::filesystem::exists(File("pwned")));
}

TEST_F(OpenUrlTest, RefusesOtherKindsOfLinks) {
    for (const std::string link : {"file:///etc/passwd", "javascript:alert(1)", "-h", "", "ftp://x/",
                                   "httpx://x", "https://x/\nsecond line", "/usr/bin/xterm", "smb://host/share"}) {
        EXPECT_FALSE(qzos::IsOpenableUrl(link)) << link;
        EXPECT_FALSE(qzos::OpenUrl(link, opener)) << link;
    }
    EXPECT_FALSE(std::filesystem::exists(opener + ".out"));
    // An acceptable link still fails when the opener cannot be started.
    EXPECT_FALSE(qzos::OpenUrl("https://x/", File("no-such-program")));
}

TEST_F(OpenUrlTest, EmbeddedGameOpensLinksWithTheHostProgram) {
    StartPlatform("-wnd=1 -host=" + opener + " -x", true);
    OC50::TPlatform::GetInstance()->OpenUrl("http://example.com/page");
    EXPECT_EQ("1\nhttp://example.com/page\n", OpenerOutput());
    // The platform applies the same rule with a host program set, and reports the refusal in the
    // log.
    OC50::TPlatform::GetInstance()->OpenUrl("file:///etc/passwd");
    EXPECT_TRUE(Logged("Warning: Link not opened: only http, https and mailto links are opened."));
}

} // namespace

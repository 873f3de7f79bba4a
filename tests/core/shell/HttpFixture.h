#pragma once
// The platform fixture with a local HTTP server, short HTTP time-outs and a fixed local date.
// The HTTP library is released at the end of every test, which also joins the request threads.

#include "core/shell/PlatformFixture.h"
#include "core/shell/TSimpleHttp.h"
#include "platform/net/net_http.h"
#include "platform/os/os_time.h"
#include "support/TestHttpServer.h"

#include <chrono>
#include <thread>

namespace qztest {

class HttpFixture : public PlatformFixture {
protected:
    static constexpr long kConnectMs = 1000;
    static constexpr long kTotalMs = 1500;

    void SetUp() override {
        PlatformFixture::SetUp();
        qznet::SetHttpTimeouts(kConnectMs, kTotalMs);
        qzos::SetLocalDateSource([this] { return today; });
    }

    void TearDown() override {
        OC50::TSimpleHttp::Shutdown();
        qznet::SetHttpTimeouts(0, 0);
        qzos::SetLocalDateSource({});
        PlatformFixture::TearDown();
    }

    // Polls a request to its end; the time-outs bound the wait.
    static int Wait(const OC50::TSimpleHttp& http) {
        while (http.GetStatus() == 0)
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        return http.GetStatus();
    }

    std::string UserFile(const std::string& name) const { return UserFolder() + "/" + name; }

    int today = 20301230;
    TestHttpServer server;
};

} // namespace qztest

// Which devices the engine takes, and what it writes about the ones it refuses.
#include "EngineFixture.h"
#include "core/engine/TDeviceCallbacks.h"
#include "core/shell/TSettings.h"
#include "platform/gpu/null/gpu_device_null.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

namespace {

using OC50::TDeviceCallbacks;
using OC50::TSettings;

// Feeds devices with altered capabilities to TDeviceCallbacks::IsDeviceAcceptable and checks both
// its answer and the text it adds to the engine log. One test walks a table in which each row
// pairs a capability change with an optional setting; the other calls the check repeatedly on one
// device. Both read the result through the fixture's Log(), whose text builds up over a test.
class DeviceAcceptanceTest : public qztest::EngineFixture {};

TEST_F(DeviceAcceptanceTest, RefusalsAndTheirMessages) {
    struct Case {
        const char* name;
        std::function<void(qzgpu::Caps&)> change;
        const char* settings;  // "key=value" or empty
        bool accepted;
        const char* logged;    // null: no refusal message
    };
    // Several rows come in pairs that differ only in the setting: pixel shader 1.1 is refused with
    // needshaders=1 and accepted without it, so the setting decides whether the capability counts.
    const Case cases[] = {
        {"a capable device", [](qzgpu::Caps&) {}, "", true, nullptr},
        {"no alpha test", [](qzgpu::Caps& c) { c.alphaTestGreaterEqual = false; }, "", false,
         "Device failed: No support for alpha test D3DCMP_GREATEREQUAL"},
        {"no alpha test, not wanted", [](qzgpu::Caps& c) { c.alphaTestGreaterEqual = false; }, "disablealphatest=1",
         true, nullptr},
        {"no blending", [](qzgpu::Caps& c) { c.postShaderBlending = false; }, "", false,
         "Device failed: No support for alpha blending."},
        {"shaders 2.0 wanted", [](qzgpu::Caps&) {}, "needshaders=1", true, nullptr},
        {"pixel shader 1.1", [](qzgpu::Caps& c) { c.pixelShaderVersion = 0xFFFF0101u; }, "needshaders=1", false,
         "Device failed: No support for pixel shader 1.4."},
        {"vertex shader 1.0", [](qzgpu::Caps& c) { c.vertexShaderVersion = 0xFFFE0100u; }, "needshaders=1", false,
         "Device failed: No support for vertex shader 1.1."},
        {"pixel shader 1.1 not wanted", [](qzgpu::Caps& c) { c.pixelShaderVersion = 0xFFFF0101u; }, "", true, nullptr},
        {"16-bit back buffer", [](qzgpu::Caps& c) { c.backBufferFormat = qzgpu::Format::R5G6B5; }, "", false, nullptr},
        {"back buffer with alpha", [](qzgpu::Caps& c) { c.backBufferFormat = qzgpu::Format::A8R8G8B8; }, "", false,
         nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Settings are static and outlast a loop turn, so both are overwritten before the row
        // applies its own.
        TSettings::SetSetting("disablealphatest", "");
        TSettings::SetSetting("needshaders", "");
        const std::string setting = c.settings;
        if (!setting.empty()) {
            // "disablealphatest=1" splits at index 16 into the key and "1". A row without '='
            // would pass its whole text as both, since npos + 1 wraps to 0.
            const size_t eq = setting.find('=');
            TSettings::SetSetting(setting.substr(0, eq).c_str(), setting.substr(eq + 1).c_str());
        }
        qzgpu::NullDevice device;
        qzgpu::Caps caps = device.GetCaps();
        c.change(caps);
        device.SetCaps(caps);
        // Only text past this length belongs to the row; an earlier row's refusal would otherwise
        // satisfy or spoil the search.
        const std::string before = Log();
        EXPECT_EQ(TDeviceCallbacks::IsDeviceAcceptable(device), c.accepted);
        const std::string fresh = Log().substr(before.size());
        // The back buffer rows are refused with a null message, so they require that no "Device
        // failed" line appears.
        if (c.logged)
            EXPECT_NE(fresh.find(c.logged), std::string::npos) << fresh;
        else
            EXPECT_EQ(fresh.find("Device failed"), std::string::npos) << fresh;
    }
}

TEST_F(DeviceAcceptanceTest, ThePixelShaderVersionIsLoggedWhenItChanges) {
    qzgpu::NullDevice device;
    qzgpu::Caps caps = device.GetCaps();
    caps.pixelShaderVersion = 0xFFFF0300u;
    device.SetCaps(caps);
    EXPECT_TRUE(TDeviceCallbacks::IsDeviceAcceptable(device));
    EXPECT_TRUE(TDeviceCallbacks::IsDeviceAcceptable(device));
    caps.pixelShaderVersion = 0xFFFF0200u;
    device.SetCaps(caps);
    EXPECT_TRUE(TDeviceCallbacks::IsDeviceAcceptable(device));
    const std::string log = Log();
    const size_t first = log.find("Pixel Shader Version: ffff0300");
    // Must stop the test here: with npos, first + 1 would wrap to 0 and the next search would
    // prove nothing.
    ASSERT_NE(first, std::string::npos) << log;
    EXPECT_EQ(log.find("Pixel Shader Version: ffff0300", first + 1), std::string::npos) << "logged once";
    EXPECT_NE(log.find("Pixel Shader Version: ffff0200"), std::string::npos) << log;
}

} // namespace

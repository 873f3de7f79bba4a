// The hardware report through the engine's own hooks: the metrics handler stores
// "collectspecs" when it learns the user folder, the display's first device makes the engine
// write "dxdiag.xml" from an injected /proc and /etc tree, and the handler's end stores
// "getspecs" and writes the computer-specs records.
#include "core/engine/TDisplay.h"
#include "core/engine/TSpecsCollector.h"

#include "core/shell/PlatformFixture.h"
#include "support/TextMatch.h"
#include "core/render/TRenderer.h"
#include "core/shell/TDeviceSpecs.h"
#include "core/shell/TKestrelHandler.h"
#include "platform/os/os_clock.h"
#include "platform/os/os_system_info.h"
#include "platform/os/os_time.h"

#include <gtest/gtest.h>

#include <cctype>
#include <filesystem>
#include <fstream>
#include <memory>
#include <pwd.h>
#include <string>
#include <unistd.h>

namespace {

using OC50::TPlatform;
using OC50::TSpecsCollector;

using qztest::HasWord;

// The fixture replaces what the report draws on, namely the system files, both clocks, the locale
// and the audio name, with fixed values, so that a test can compare whole files as text. SetUp
// starts the platform but makes no display, which leaves a test free to look at the state before
// the first device and then call MakeDevice. Writing happens in the background, so a test calls
// TSpecsCollector::Wait before it reads the report.
class HardwareReportTest : public qztest::PlatformFixture {
protected:
    // Hooks, sources and the setting all go in before StartPlatform, so whatever the platform
    // reads or creates while starting already meets the injected values.
    void SetUp() override {
        PlatformFixture::SetUp();
        qzos::SetMonotonicSource([] { return std::uint64_t{5000}; });
        // This moment reappears in the metrics records as 14.12.2026,09:30:00. The seconds are not
        // set here, and the records expect them as 00.
        qzos::SetLocalTimeSource([] {
            qzos::LocalDateTime moment;
            moment.year = 2026;
            moment.month = 12;
            moment.day = 14;
            moment.hour = 9;
            moment.minute = 30;
            return moment;
        });
        const std::string root = File("system");
        // NAME and PRETTY_NAME differ on purpose: the report must show the longer PRETTY_NAME,
        // followed by the kernel release from osrelease.
        qztest::WriteFile(root + "/etc/os-release", "NAME=\"Debian GNU/Linux\"\nPRETTY_NAME=\"Debian GNU/Linux 12 (bookworm)\"\n");
        // The host name is bait: it sits beside the files the report uses, and the first test
        // checks that it reaches neither output file.
        qztest::WriteFile(root + "/etc/hostname", "secret-host\n");
        qztest::WriteFile(root + "/etc/machine-id", "0123456789abcdef0123456789abcdef\n");
        qztest::WriteFile(root + "/proc/sys/kernel/osrelease", "6.1.0-test-amd64\n");
        qztest::WriteFile(root + "/proc/sys/kernel/hostname", "secret-host\n");
        // Two processor blocks of one model become "Test CPU 3000 @ 2.00GHz (2 CPUs)". The serial
        // line is bait as well and must not be copied.
        qztest::WriteFile(root + "/proc/cpuinfo",
                          "processor\t: 0\nmodel name\t: Test CPU 3000 @ 2.00GHz\nserial\t: 1234\n\n"
                          "processor\t: 1\nmodel name\t: Test CPU 3000 @ 2.00GHz\n\n");
        // The report gives megabytes, so 8388608 kB / 1024 is 8192MB of memory. Used swap is total
        // less free: 2097152 - 1572864 = 524288 kB, or 512MB, with 1572864 / 1024 = 1536MB
        // available.
        qztest::WriteFile(root + "/proc/meminfo", "MemTotal:        8388608 kB\nMemFree:         1000 kB\n"
                                                  "SwapTotal:       2097152 kB\nSwapFree:        1572864 kB\n");
        qzos::SetSystemInfoRoot(root);
        // LC_ALL and LC_MESSAGES outrank LANG by POSIX rules, so values from the developer's shell
        // have to go before LANG can decide. The report drops the encoding and shows de_DE.
        m_lcAll = std::make_unique<qztest::ScopedEnv>("LC_ALL", nullptr);
        m_lcMessages = std::make_unique<qztest::ScopedEnv>("LC_MESSAGES", nullptr);
        m_lang = std::make_unique<qztest::ScopedEnv>("LANG", "de_DE.UTF-8");
        TSpecsCollector::InstallServices();
        TSpecsCollector::SetAudioNameSource([] { return std::string("Test Speakers"); });
        OC50::PlatformServices().createMetricsHandler = []() -> TGameStateHandler* {
            return new OC50::TKestrelHandler;
        };
        OC50::TSettings::SetSetting("kestrel", "1");
        StartPlatform();
        // Called for its effect, with the result dropped: the renderer is there before a test
        // makes a display, and TearDown destroys it after that display.
        OC50::TRenderer::GetInstance();
    }
    // The order matters. The game state ends first, while the user folder still exists for the
    // handler's last records. The collector shuts down before its audio source is cleared, and the
    // display goes before the renderer. The system root and the clocks are process-wide, so they
    // are put back for later tests, but after the base class has finished with them.
    void TearDown() override {
        // A test may have ended the game already, so DestroyInstance has to accept a second call.
        EndGame();
        TSpecsCollector::Shutdown();
        TSpecsCollector::SetAudioNameSource({});
        display.reset();
        OC50::TRenderer::Destroy();
        PlatformFixture::TearDown();
        qzos::SetSystemInfoRoot(std::string());
        qzos::SetMonotonicSource({});
        qzos::SetLocalTimeSource({});
    }

    // A device of the null back end: the capabilities are the back end's fixed ones.
    void MakeDevice() {
        display = std::make_unique<OC50::TDisplay>(data, "null");
        // A failed ASSERT here leaves this helper alone, not the test that called it; the test
        // goes on and fails at its later comparisons.
        ASSERT_TRUE(display->ApplyDisplayMode(640, 480, false, false, 0));
    }
    // Kept apart from TearDown so that a test can end the handler early and then read the metrics
    // file it leaves.
    void EndGame() { OC50::TGameState::DestroyInstance(); }
    void Set(const char* name, const std::string& value) {
        OC50::TGameState::GetInstance()->SetState(name, value.c_str());
    }
    std::string Report() const { return qztest::ReadFile(UserFolder() + "/dxdiag.xml"); }

    std::unique_ptr<OC50::TDisplay> display;

private:
    std::unique_ptr<qztest::ScopedEnv> m_lcAll, m_lcMessages, m_lang;

protected:
    // Declared after m_lang, hence destroyed before it: the overrides of LANG unwind in the
    // reverse of the order they were made, and the value from outside the test comes back last.
    std::unique_ptr<qztest::ScopedEnv> m_langOff;
};

// Compared as a whole, so element order and indentation count too. The system values follow from
// the files written in SetUp, the mode from MakeDevice's 640 by 480.
const char* const kReport = "<DxDiag>\n"
                            "    <SystemInformation>\n"
                            "        <OperatingSystem>Debian GNU/Linux 12 (bookworm), kernel 6.1.0-test-amd64</OperatingSystem>\n"
                            "        <Language>de_DE</Language>\n"
                            "        <PageFile>512MB used, 1536MB available</PageFile>\n"
                            "        <Processor>Test CPU 3000 @ 2.00GHz (2 CPUs)</Processor>\n"
                            "        <Memory>8192MB RAM</Memory>\n"
                            "    </SystemInformation>\n"
                            "    <DisplayDevices>\n"
                            "        <DisplayDevice>\n"
                            "            <CardName>Null device</CardName>\n"
                            "            <CurrentMode>640 x 480 (32 bit)</CurrentMode>\n"
                            "        </DisplayDevice>\n"
                            "    </DisplayDevices>\n"
                            "    <DirectSound>\n"
                            "        <SoundDevices>\n"
                            "            <SoundDevice>\n"
                            "                <Description>Test Speakers</Description>\n"
                            "            </SoundDevice>\n"
                            "        </SoundDevices>\n"
                            "    </DirectSound>\n"
                            "</DxDiag>\n";

// The closing tag is left off so that a test can append the elements copied from the report.
const char* const kCapabilities = "<specs>\n"
                                  "    <MaxTextureSize>8192x8192</MaxTextureSize>\n"
                                  "    <PixelShaderMask>ffff0200</PixelShaderMask>\n"
                                  "    <VertexShaderMask>fffe0200</VertexShaderMask>\n"
                                  "    <MaxSimultaneousTextures>8</MaxSimultaneousTextures>\n"
                                  "    <MaxPrimitiveCount>1048575</MaxPrimitiveCount>\n"
                                  "    <StretchRectFilterCaps>0</StretchRectFilterCaps>\n"
                                  "    <TextureAddressCaps>0</TextureAddressCaps>\n"
                                  "    <PrimitiveMiscCaps>0</PrimitiveMiscCaps>\n"
                                  "    <RasterCaps>0</RasterCaps>\n"
                                  "    <DevCaps>0</DevCaps>\n"
                                  "    <FVFCaps>0</FVFCaps>\n";

TEST_F(HardwareReportTest, TheFirstDeviceWritesTheReportAndTheHandlerRecordsIt) {
    // The folder is known but no device exists yet. Waiting before the check gives a premature
    // write time to finish, so the file's absence means that none was started.
    Set("userdatadir", UserFolder());
    TSpecsCollector::Wait();
    EXPECT_FALSE(std::filesystem::exists(UserFolder() + "/dxdiag.xml")) << "waits for a device";
    MakeDevice();
    TSpecsCollector::Wait();
    EXPECT_EQ(kReport, Report());

    // Setting "getspecs" makes the platform build the specs, which are then read back from the
    // setting "specs".
    TPlatform::SetSetting("getspecs", "1");
    // The copy flattens the report: its sections vanish and their elements follow the capabilities
    // in one list. Processor comes a second time after Memory, although the report holds it once.
    const std::string specs = std::string(kCapabilities) +
                              "    <OperatingSystem>Debian GNU/Linux 12 (bookworm), kernel 6.1.0-test-amd64</OperatingSystem>\n"
                              "    <Language>de_DE</Language>\n"
                              "    <PageFile>512MB used, 1536MB available</PageFile>\n"
                              "    <Processor>Test CPU 3000 @ 2.00GHz (2 CPUs)</Processor>\n"
                              "    <Memory>8192MB RAM</Memory>\n"
                              "    <Processor>Test CPU 3000 @ 2.00GHz (2 CPUs)</Processor>\n"
                              "    <CardName>Null device</CardName>\n"
                              "    <CurrentMode>640 x 480 (32 bit)</CurrentMode>\n"
                              "    <Description>Test Speakers</Description>\n"
                              "</specs>\n";
    EXPECT_EQ(specs, std::string(TPlatform::GetSetting("specs").CStr()));

    EndGame();
    // One record names the 20 fields and the next gives their values in the same order, both
    // ending in CRLF. Among these values, those that start with a digit stand bare, such as 8192MB
    // RAM, unless they hold a comma, as the page file's does; the rest are quoted.
    EXPECT_EQ("ComputerSpecFields,14.12.2026,09:30:00,0,\"MaxTextureSize\",\"PixelShaderMask\",\"VertexShaderMask\","
              "\"MaxSimultaneousTextures\",\"MaxPrimitiveCount\",\"StretchRectFilterCaps\",\"TextureAddressCaps\","
              "\"PrimitiveMiscCaps\",\"RasterCaps\",\"DevCaps\",\"FVFCaps\",\"OperatingSystem\",\"Language\","
              "\"PageFile\",\"Processor\",\"Memory\",\"Processor\",\"CardName\",\"CurrentMode\",\"Description\"\r\n"
              "ComputerSpecs,14.12.2026,09:30:00,0,8192x8192,\"ffff0200\",\"fffe0200\",8,1048575,0,0,0,0,0,0,"
              "\"Debian GNU/Linux 12 (bookworm), kernel 6.1.0-test-amd64\",\"de_DE\",\"512MB used, 1536MB available\","
              "\"Test CPU 3000 @ 2.00GHz (2 CPUs)\",8192MB RAM,\"Test CPU 3000 @ 2.00GHz (2 CPUs)\","
              "\"Null device\",640 x 480 (32 bit),\"Test Speakers\"\r\n",
              qztest::ReadFile(UserFolder() + "/metrics.txt"));

    // Nothing that names the machine, its user or the engine's computer id.
    char host[256] = {};
    // POSIX leaves open whether a truncated name is terminated. Passing one byte less than the
    // zeroed buffer keeps a final zero in place.
    gethostname(host, sizeof host - 1);
    // getpwuid returns null for a user id without an entry, as can happen in a container; the loop
    // below then looks for "root".
    const passwd* user = getpwuid(getuid());
    const std::string computerId = OC50::TSettings::GetSetting("computerid").CStr();
    for (const char* file : {"/dxdiag.xml", "/metrics.txt"}) {
        const std::string text = qztest::ReadFile(UserFolder() + file);
        SCOPED_TRACE(file);
        for (const std::string& secret : {std::string("secret-host"), std::string(host),
                                         std::string(user ? user->pw_name : "root"), std::string("0123456789abcdef"),
                                         std::string("1234"), std::string("MachineName")}) {
            if (!secret.empty()) {
                EXPECT_FALSE(HasWord(text, secret)) << secret;
            }
        }
        // Searching for an empty string succeeds at position 0, so without this guard a missing id
        // would count as a leak.
        if (!computerId.empty()) {
            EXPECT_EQ(std::string::npos, text.find(computerId));
        }
    }
}

// MakeDevice is not called, so the specs consist of the one NoDX9 element, with its apostrophe
// escaped for XML.
TEST_F(HardwareReportTest, WithoutADeviceTheReportSaysNoDX9) {
    EXPECT_EQ("<specs>\n    <NoDX9>DirectX 9 lib not found or couldn&apos;t load</NoDX9>\n</specs>\n",
              std::string(TSpecsCollector::BuildSpecs().CStr()));
}

TEST_F(HardwareReportTest, UnreadableSystemFilesLeaveTheirElementsOut) {
    // Replaces SetUp's root before MakeDevice, because the device is what sets off the collection.
    qzos::SetSystemInfoRoot(File("nothing-here"));
    // On Linux a folder can be opened for reading and fails only at the read, which is a different
    // path from the files that are missing altogether.
    std::filesystem::create_directories(File("nothing-here/proc/cpuinfo"));  // a folder, not a file
    m_langOff = std::make_unique<qztest::ScopedEnv>("LANG", nullptr);
    Set("userdatadir", UserFolder());
    MakeDevice();
    TSpecsCollector::Wait();
    // With no system values left, SystemInformation is written as an empty element. The display
    // and sound parts do not come from the system root and stay complete.
    EXPECT_EQ("<DxDiag>\n"
              "    <SystemInformation />\n"
              "    <DisplayDevices>\n"
              "        <DisplayDevice>\n"
              "            <CardName>Null device</CardName>\n"
              "            <CurrentMode>640 x 480 (32 bit)</CurrentMode>\n"
              "        </DisplayDevice>\n"
              "    </DisplayDevices>\n"
              "    <DirectSound>\n"
              "        <SoundDevices>\n"
              "            <SoundDevice>\n"
              "                <Description>Test Speakers</Description>\n"
              "            </SoundDevice>\n"
              "        </SoundDevices>\n"
              "    </DirectSound>\n"
              "</DxDiag>\n",
              Report());
}

// Diagnostic reports as another tool may have left them: the copies follow what is there.
TEST_F(HardwareReportTest, TheReportCopiesWhatTheDiagnosticFileHolds) {
    // The field copied is what must follow the capabilities. Processor is repeated even where
    // Memory is absent, and an empty Memory reads "none". Of two displays the first alone is
    // taken, with CardName ahead of DeviceID although the file has them the other way round. A
    // truncated file, one that is not XML and one with a different root add no elements.
    const struct {
        const char* name;
        std::string file;
        const char* copied;
    } cases[] = {
        {"no Memory, Processor twice",
         "<DxDiag><SystemInformation><MachineName>box</MachineName><Processor>P</Processor></SystemInformation></DxDiag>",
         "    <MachineName>box</MachineName>\n    <Processor>P</Processor>\n    <Processor>P</Processor>\n"},
        {"an empty Memory",
         "<DxDiag><SystemInformation><Memory></Memory></SystemInformation><DisplayDevices /></DxDiag>",
         "    <Memory>none</Memory>\n"},
        {"the first display and sound devices",
         "<DxDiag><DisplayDevices><DisplayDevice><DeviceID>1</DeviceID><CardName>A</CardName></DisplayDevice>"
         "<DisplayDevice><CardName>B</CardName></DisplayDevice></DisplayDevices><DirectSound><SoundDevices>"
         "<SoundDevice><PrimaryBuffers>2</PrimaryBuffers></SoundDevice></SoundDevices></DirectSound></DxDiag>",
         "    <CardName>A</CardName>\n    <DeviceID>1</DeviceID>\n    <PrimaryBuffers>2</PrimaryBuffers>\n"},
        {"truncated", "<DxDiag><SystemInformation><Memory>8", ""},
        {"not XML", "\x01\x02 this is no report", ""},
        {"another root", "<Report><SystemInformation><Memory>1</Memory></SystemInformation></Report>", ""},
    };
    const std::string path = UserFolder() + "/dxdiag.xml";
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(qztest::WriteFile(path, c.file));
        // Built by hand and passed straight to CollectSystemSpecs, so these cases need no display
        // and no wait. Width and height differ to show their order in 4096x2048.
        OC50::TDeviceSpecs device;
        device.maxTextureWidth = 4096;
        device.maxTextureHeight = 2048;
        device.pixelShaderVersion = 0xFFFF0200;
        const std::string specs = OC50::TPlatformData::CollectSystemSpecs(&device).CStr();
        EXPECT_NE(std::string::npos, specs.find("<MaxTextureSize>4096x2048</MaxTextureSize>\n"));
        EXPECT_NE(std::string::npos, specs.find("<PixelShaderMask>ffff0200</PixelShaderMask>\n"));
        // The closing tag and its newline are 11 characters, so the tail starts right after the
        // capabilities. Were the tag missing, npos + 11 would wrap to 10 and the comparison below
        // would fail rather than substr throw.
        const std::string tail = specs.substr(specs.find("</FVFCaps>\n") + 11);
        EXPECT_EQ(std::string(c.copied) + "</specs>\n", tail);
    }

    // A 100 MB file is not read at all.
    {
        // The inner block closes the stream, which flushes the text to disk before the file is
        // resized.
        std::ofstream big(path, std::ios::binary | std::ios::trunc);
        big << "<DxDiag><SystemInformation><Memory>1</Memory></SystemInformation>";
    }
    // 100u << 20 is 104857600 bytes. Growing the file pads it with zeros, which most file systems
    // store as a hole, so the test stays quick.
    std::filesystem::resize_file(path, 100u << 20);
    // A null device gives the NoDX9 form, and the Memory element at the start of the file must not
    // appear in it.
    const std::string specs = OC50::TPlatformData::CollectSystemSpecs(nullptr).CStr();
    EXPECT_EQ("<specs>\n    <NoDX9>DirectX 9 lib not found or couldn&apos;t load</NoDX9>\n</specs>\n", specs);
    EXPECT_TRUE(Logged("Warning: dxdiag.xml left out of the hardware report"));
}

} // namespace

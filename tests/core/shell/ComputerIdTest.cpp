#include "core/shell/compute_computer_id.h"

#include "platform/os/os_computer_id.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <filesystem>

#include <string>

using OC50::ComputeComputerId;

namespace {

class ComputerIdTest : public ::testing::Test {
protected:
    void SetUp() override { qzos::SetComputerIdRoot(m_root.Path()); }
    void TearDown() override { qzos::SetComputerIdRoot(""); }

    void AddInterface(const std::string& name, const std::string& address, const std::string& flags = "0x1003") {
        const std::string dir = m_root.File("sys/class/net/" + name + "/");
        ASSERT_TRUE(qztest::WriteFile(dir + "address", address + "\n"));
        ASSERT_TRUE(qztest::WriteFile(dir + "flags", flags + "\n"));
    }
    // A physical interface: its device link (a folder in the fake tree).
    void AddDevice(const std::string& name) {
        std::filesystem::create_directories(m_root.File("sys/class/net/" + name + "/device"));
    }
    void SetMachineId(const std::string& id) {
        ASSERT_TRUE(qztest::WriteFile(m_root.File("etc/machine-id"), id + "\n"));
    }

    std::string Id() { return ComputeComputerId().CStr(); }

    qztest::TempDir m_root{"qzsysroot"};
};

} // namespace

TEST_F(ComputerIdTest, FirstNonLoopbackInterfaceByName) {
    AddInterface("lo", "00:00:00:00:00:00", "0x9");
    AddInterface("aloop", "12:34:56:78:9a:bc", "0x9");   // loopback by its flags, whatever its name
    AddInterface("bond0", "00:00:00:00:00:00");          // no hardware address
    AddInterface("dummy", "not an address");
    AddInterface("wlan0", "52:54:00:ab:cd:ef");
    AddInterface("eth0", "00:11:22:33:44:55");
    SetMachineId("0123456789abcdef0123456789abcdef");

    // 00 11 22 33 44 55 33 44: the first pair from 00 ^ 11 is Q and B.
    EXPECT_EQ(Id(), "QBSDQDWHQFFJWKDK");
    EXPECT_EQ(Id(), "QBSDQDWHQFFJWKDK");
}

// A container bridge or VPN interface appearing does not change the id.
TEST_F(ComputerIdTest, PhysicalInterfacesComeBeforeVirtualOnes) {
    AddInterface("eth0", "00:11:22:33:44:55");
    AddDevice("eth0");
    const std::string id = Id();
    AddInterface("br-1a2b", "02:42:ac:11:00:01");
    AddInterface("docker0", "02:42:ac:11:00:02");
    AddInterface("aa-vpn", "02:42:ac:11:00:03");
    EXPECT_EQ(Id(), id);
    EXPECT_EQ(Id(), "QBSDQDWHQFFJWKDK");
    // With no physical interface, the virtual ones by name.
    std::filesystem::remove_all(m_root.File("sys/class/net/eth0"));
    EXPECT_NE(Id(), id);
}

TEST_F(ComputerIdTest, EqualAddressBytesGiveTheFixedPattern) {
    AddInterface("enp3s0", "07:07:07:07:07:07");
    EXPECT_EQ(Id(), "@B@C@D@E@F@G@H@I");
}

TEST_F(ComputerIdTest, MachineIdWhenNoInterfaceHasAnAddress) {
    AddInterface("lo", "00:00:00:00:00:00", "0x9");
    SetMachineId("0123456789abcdef0123456789abcdef");
    // Pinned: the id must not change between builds of the game on one machine.
    EXPECT_EQ(Id(), "SDNDKKFJALGJFMPJ");

    SetMachineId("fedcba9876543210fedcba9876543210");
    EXPECT_NE(Id(), "SDNDKKFJALGJFMPJ");
}

TEST_F(ComputerIdTest, WithoutAnySourceEveryRunDiffers) {
    const std::string a = Id(), b = Id();
    EXPECT_NE(a, b);
    for (const std::string& id : {a, b}) {
        ASSERT_EQ(id.size(), 16u);
        for (size_t i = 0; i < id.size(); i += 2) {
            EXPECT_GE(id[i], 64);
            EXPECT_LE(id[i], 95);
            EXPECT_GE(id[i + 1], char('B' + i / 2));
            EXPECT_LE(id[i + 1], char('I' + i / 2));
        }
    }
}

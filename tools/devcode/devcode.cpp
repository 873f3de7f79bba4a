// devcode [<settings.xml>]: prints the developer code of this machine, the one the game's
// `--cheat <code>` takes: made of the computer id the game computes here and the encryption key of
// the settings file (by default assets/settings.xml, as a run from the source folder finds it).
#include "core/foundation/TXmlDocument.h"
#include "core/shell/compute_computer_id.h"
#include "core/shell/developer_check.h"
#include "platform/os/os_computer_id.h"

#include <array>
#include <cstdio>

int main(int argc, char** argv) {
    if (argc > 2) {
        std::fprintf(stderr, "usage: devcode [<settings.xml>]\n");
        return 2;
    }
    const char* path = argc == 2 ? argv[1] : "assets/settings.xml";
    TiXmlDocument settings;
    if (!settings.LoadFile(path)) {
        std::fprintf(stderr, "devcode: cannot read %s\n", path);
        return 1;
    }
    const TiXmlElement* root = settings.RootElement();
    const TiXmlElement* key = root ? root->FirstChildElement("encryptionkey") : nullptr;
    // Read as the game reads it, whole around comments.
    const OC50::TString keyText = OC50::ElementText(key);
    if (keyText.IsEmpty()) {
        std::fprintf(stderr, "devcode: %s names no encryptionkey\n", path);
        return 1;
    }
    // Without an address the game makes up a new id on each start: no code would hold.
    std::array<std::uint8_t, 6> address{};
    if (!qzos::ComputerHardwareAddress(address)) {
        std::fprintf(stderr, "devcode: this machine has no network address or machine id to make a code of\n");
        return 1;
    }
    const OC50::TString code = OC50::MakeDeveloperCode(OC50::ComputeComputerId(), keyText);
    std::printf("%s\n", code.CStr());
    return 0;
}

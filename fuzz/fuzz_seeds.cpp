// Writes the binary seeds of the fuzz harnesses with the engine's own writer:
// fuzz_seeds <corpus root>  ->  <root>/container_fuzz/*, <root>/zxml_fuzz/*, <root>/effect_fuzz/*
// (o3dgen writes the model-file seeds).
#include "core/3d/effect.pb.h"
#include "core/foundation/TAssetPackWriter.h"
#include "core/render/T2dEffect.h"

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

namespace {

// Truncating lets a second run replace the old seeds, and binary mode keeps each byte as built. A
// stream that failed to open stays failed through the write, so a missing folder also returns
// false.
bool Write(const std::filesystem::path& path, const std::string& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    return static_cast<bool>(out);
}

const char* const kSettings = "<?xml version=\"1.0\" ?>\n<settings>\n  <gamename>Orchard</gamename>\n"
                              "  <kestrel>1</kestrel>\n  <site a=\"b\">metrics</site>\n</settings>\n";

} // namespace

int main(int argc, char** argv) {
    // Exit codes differ by cause: 2 for a wrong argument count, 1 for a seed that could not be
    // built or written, 0 when all of them were.
    if (argc != 2) {
        std::fprintf(stderr, "usage: fuzz_seeds <corpus root>\n");
        return 2;
    }
    const std::filesystem::path root = argv[1];
    // The error code is never looked at. A folder that exists already is no error, and one that
    // cannot be made shows up as a failed Write into it.
    std::error_code ec;
    std::filesystem::create_directories(root / "container_fuzz", ec);
    std::filesystem::create_directories(root / "zxml_fuzz", ec);
    std::filesystem::create_directories(root / "effect_fuzz", ec);

    // Once this turns false, the && chains skip every later build and write, so the first failure
    // ends the output and leads to exit code 1.
    bool ok = true;
    OC50::TAssetPackWriter two;
    two.AddEntry("scripts/main.lua", "print('hi')\n");
    two.AddEntry("Fx/A.xml", kSettings);
    std::string bytes;
    ok = ok && two.Build(&bytes) && Write(root / "container_fuzz" / "seed-two-entries.qzp", bytes);
    OC50::TAssetPackWriter empty;
    ok = ok && empty.Build(&bytes) && Write(root / "container_fuzz" / "seed-empty.qzp", bytes);

    ok = ok && OC50::TAssetPackWriter::CompressXml(kSettings, &bytes) &&
         Write(root / "zxml_fuzz" / "seed-settings.zxml", bytes);
    ok = ok && Write(root / "zxml_fuzz" / "seed-settings.xml", kSettings);
    // Far deeper than the reader takes: refused before TinyXML's recursive parser sees it.
    std::string deep = "<?xml version=\"1.0\" ?>\n";
    // Each level adds 3 bytes here and 4 below, so 40000 levels give about 280 KB. Every tag is
    // closed, which leaves the depth as the only unusual thing about the document.
    for (int i = 0; i < 40000; ++i)
        deep += "<a>";
    for (int i = 0; i < 40000; ++i)
        deep += "</a>";
    ok = ok && Write(root / "zxml_fuzz" / "seed-deep-nesting.xml", deep);
    ok = ok && OC50::TAssetPackWriter::CompressXml(deep, &bytes) &&
         Write(root / "zxml_fuzz" / "seed-deep-nesting.zxml", bytes);
    // A three-pass chain: a textured 2D effect, a plain effect, a 2D effect in another mode.
    auto first = OC50::T2dEffect::Create();
    first->SetAddressU(1);
    auto second = std::make_shared<OC50::TEffect>();
    second->SetDefaults();
    auto third = OC50::T2dEffect::Create();
    third->SetBlendMode(3);
    // The links come before WriteMessage, because the message is filled from the effects as they
    // stand at that call.
    first->SetNext(second);
    second->SetNext(third);
    OcProtoBuf::Effect chain;
    first->WriteMessage(chain);
    // The name goes straight into the message's field, so no wood.png has to exist when the seeds
    // are written.
    chain.mutable_basic_effect()->set_texture("wood.png");
    ok = ok && Write(root / "effect_fuzz" / "seed-chain.bin", chain.SerializeAsString());

    if (!ok) {
        std::fprintf(stderr, "fuzz_seeds: cannot write the seeds below %s\n", root.c_str());
        return 1;
    }
    return 0;
}

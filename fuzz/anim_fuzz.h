#pragma once
// Shared by the animation description harnesses: the input becomes a file of the user folder,
// which a fresh animated texture reads as its description.
#include "core/foundation/file_map.h"
#include "core/shell/TSettings.h"
#include "core/sprites/TAnimatedTexture.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <string>

inline int ReadAnimationDescription(const std::uint8_t* data, std::size_t size, const char* extension) {
    static const std::string folder = [] {
        char pattern[] = "/tmp/qzanimfuzzXXXXXX";
        const char* made = mkdtemp(pattern);
        const std::string path = made != nullptr ? made : "/tmp";
        OC50::SetUserDataFolder(OC50::TString(path.c_str()));
        OC50::TSettings::SetSetting(OC50::TString("animreadoldscript"), OC50::TString("1"));
        return path;
    }();
    if (size > (1u << 20)) return 0;
    const std::string file = std::string("anim") + extension;
    {
        std::ofstream out(folder + "/" + file, std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
    }
    auto texture = std::make_shared<OC50::TAnimatedTexture>(OC50::TString(("user:" + file).c_str()));
    if (texture->ReadDescription(OC50::TString(), OC50::TString())) {
        const OC50::TAnimatedTextureData& read = texture->GetData();
        // Walk what was read, so the fuzzer sees every record it made.
        std::size_t anchors = 0;
        for (const OC50::TAnimatedTextureFrame& frame : read.frames) anchors += frame.anchors.size();
        (void)anchors;
    }
    return 0;
}

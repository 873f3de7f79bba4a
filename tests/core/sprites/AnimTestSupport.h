#pragma once
// Shared by the animated-texture tests: ".anm" files built field by field, and the setting that
// opens the old form.
#include "core/shell/TSettings.h"
#include "core/sprites/TAnimatedTexture.h"

#include <cstdint>
#include <cstring>
#include <string>

namespace spritetest {

class AnmBytes {
public:
    AnmBytes& Tag(const char* tag) {
        bytes.append(tag, 4);
        return *this;
    }
    AnmBytes& Int(int32_t value) {
        const auto u = static_cast<uint32_t>(value);
        for (int i = 0; i < 4; ++i) bytes.push_back(static_cast<char>((u >> (8 * i)) & 0xFF));
        return *this;
    }
    AnmBytes& Float(float value) {
        int32_t bits;
        std::memcpy(&bits, &value, 4);
        return Int(bits);
    }
    AnmBytes& Text(const std::string& text) {
        Int(static_cast<int32_t>(text.size()));
        bytes += text;
        return *this;
    }
    std::string bytes;
};

struct AnmFrame {
    int32_t regx, regy, x, y, w, h;
    float alpha;
    std::string name;
    int anchors = 0;
};

// A whole file of the version: header, image record, frames, and a script record when asked.
inline std::string MakeAnm(int version, const std::vector<AnmFrame>& frames, const char* script = nullptr,
                           const std::string& image = "sheet.png") {
    AnmBytes b;
    b.Tag("ANIM").Int(0).Int(version).Text("seq").Text("src");
    b.Tag("IMGN").Int(1).Int(2).Int(64).Int(32);
    if (version == 1)
        for (int i = 0; i < 4; ++i) b.Float(0.5f);
    b.Text(image).Text("");
    b.Tag("FRMS").Int(static_cast<int32_t>(frames.size()));
    for (const AnmFrame& f : frames) {
        b.Int(f.regx).Int(f.regy).Int(f.x).Int(f.y).Int(f.w).Int(f.h);
        if (version >= 2) b.Float(f.alpha);
        b.Float(-10000000.0f).Float(0).Float(0).Float(0).Float(0).Float(0);
        b.Text(f.name).Int(f.anchors);
        for (int a = 0; a < f.anchors; ++a) b.Int(a).Int(a + 1).Text("anchor");
    }
    if (script != nullptr) b.Tag("SCRP").Text(script);
    return b.bytes;
}

// Sets "animreadoldscript" for the reads that follow; puts it back at the end.
class OldScriptSetting {
public:
    explicit OldScriptSetting(bool on) {
        OC50::TSettings::SetSetting(OC50::TString("animreadoldscript"), OC50::TString(on ? "1" : "0"));
        OC50::TAnimatedTexture::ForgetReadOldScript();
    }
    ~OldScriptSetting() {
        OC50::TSettings::SetSetting(OC50::TString("animreadoldscript"), OC50::TString("0"));
        OC50::TAnimatedTexture::ForgetReadOldScript();
    }
};

}  // namespace spritetest

#pragma once
// Shared by the animation description harnesses: the input becomes a file of the user folder,
// which a fresh animated texture reads as its description; then every timeline it holds is
// played for a bounded simulated time, so each update has to end.
#include "core/foundation/TClock.h"
#include "core/foundation/file_map.h"
#include "core/shell/TSettings.h"
#include "core/sprites/T2dAnimationInstance.h"
#include "core/sprites/TAnimatedTexture.h"
#include "platform/os/os_clock.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <string>

// Two simulated seconds of each timeline at 16 ms updates, with a pause and a resume halfway; the
// first kPlayedTimelines of them, so that an input of thousands of timelines whose jumps cycle
// (each update runs up to the keyframe allowance) still runs in well under a second. Every
// timeline is read all the same.
constexpr int kPlayedTimelines = 16;

inline void PlayEveryTimeline(OC50::TAnimatedTexture& texture) {
    static std::uint64_t now = 1000;
    static const bool installed = [] {
        qzos::SetMonotonicSource([] { return now; });
        return true;
    }();
    (void)installed;
    // Read by the harness itself: switches between its timelines find them.
    texture.SetLoadState(OC50::TAsset::kLoaded);
    const auto clock = OC50::TClock::Create();
    clock->Resume();
    int played = 0;
    for (const auto& [name, animation] : texture.GetData().animations) {
        if (++played > kPlayedTimelines) break;
        const auto instance = OC50::T2dAnimationInstance::Create(animation, clock);
        for (int update = 0; update < 125; ++update) {
            now += 16;
            instance->Update();
            if (update == 60) instance->SetPaused(true);
            if (update == 62) instance->SetPaused(false);
            (void)instance->TakePendingTexture();
        }
    }
}

inline int ReadAnimationDescription(const std::uint8_t* data, std::size_t size, const char* extension) {
    static const std::string folder = [] {
        char pattern[] = "/tmp/qzanimfuzzXXXXXX";
        const char* made = mkdtemp(pattern);
        const std::string path = made != nullptr ? made : "/tmp";
        OC50::SetUserDataFolder(OC50::TString(path.c_str()));
        OC50::TSettings::SetSetting(OC50::TString("animreadoldscript"), OC50::TString("1"));
        return path;
    }();
    // Reading is linear in the input; past 256 KB an input only repeats records a smaller one
    // holds, and under the sanitizers it would take seconds a unit.
    if (size > (256u << 10)) return 0;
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
        PlayEveryTimeline(*texture);
    }
    return 0;
}

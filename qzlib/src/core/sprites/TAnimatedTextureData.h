#pragma once
// What an animated texture holds: the description's records, its frames and their textures,
// the page image and the timelines.
#include "core/foundation/TString.h"
#include "core/render/TTexture.h"

#include <cstdint>
#include <map>
#include <memory>
#include <vector>

namespace OC50 {

class TAnimation;

struct TFrameAnchor {
    TString name;
    int32_t x = 0;
    int32_t y = 0;
};

struct TAnimatedTextureFrame {
    static constexpr float kNoTransform = -10000000.0f;

    TString name;
    int32_t x = 0, y = 0, w = 0, h = 0;
    int32_t regx = 0, regy = 0;
    std::vector<TFrameAnchor> anchors;
    float xform[6] = {kNoTransform, 0, 0, 0, 0, 0};  // a b c d tx ty
    float alpha = 1.0f;

    bool HasTransform() const { return xform[0] != kNoTransform; }
};

struct TAnimatedTextureData {
    TString descriptionName;
    TString descriptionSource;
    TString assetName;
    TString imageName;
    TString maskName;
    TString folder;
    TString script;
    // Where the description was read (its file, and for the XML form its root and the root's
    // text), for a line about a name it lacks; empty until a description was read.
    TString place;
    int32_t imageRegX = 0, imageRegY = 0;
    int32_t imageW = 0, imageH = 0;
    int32_t currentFrame = 0;
    std::vector<TAnimatedTextureFrame> frames;
    std::vector<TTexturePtr> frameTextures;
    bool hasAlpha = false;
    bool noRotate = false;
    bool keepSurface = false;
    TTexturePtr pageTexture;
    std::map<TString, std::shared_ptr<TAnimation>> animations;
};

}  // namespace OC50

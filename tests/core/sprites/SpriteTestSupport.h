#pragma once
// Shared by the sprite tests: a texture that records each draw it is asked for, and a sprite whose
// own drawing runs a hook (as a game sprite or a keyframe may change the tree while it draws).
#include "core/render/TTexture.h"
#include "core/sprites/TSprite.h"

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace spritetest {

// The draw state at the tree's root: no offset, unit scale and alpha, depth 0.
inline OC50::TDrawSpec Root() { return OC50::TDrawSpec(OC50::TVec2(0, 0), 1.0f, 1.0f, 0); }

struct DrawRecord {
    std::string name;
    OC50::TDrawSpec drawState;
};
using DrawLog = std::vector<DrawRecord>;

class RecordingTexture : public OC50::TTexture {
public:
    RecordingTexture(std::string name, DrawLog& log, uint32_t width = 10, uint32_t height = 10)
        : mName(std::move(name)), mLog(log), mWidth(width), mHeight(height) {}

    void Draw(const OC50::TDrawSpec& drawState) override { mLog.push_back({mName, drawState}); }
    uint32_t GetWidth() override { return mWidth; }
    uint32_t GetHeight() override { return mHeight; }
    bool IsSlow() override { return false; }
    bool IsRenderTarget() override { return false; }
    bool GetSourceRect(OC50::TTextureSourceRect*, bool*) override { return false; }

private:
    std::string mName;
    DrawLog& mLog;
    uint32_t mWidth, mHeight;
};

// Names of the draws, in order.
inline std::vector<std::string> Names(const DrawLog& log) {
    std::vector<std::string> out;
    for (const DrawRecord& r : log) out.push_back(r.name);
    return out;
}

class HookSprite : public OC50::TSprite {
public:
    explicit HookSprite(int32_t layer) : TSprite(layer) {}
    static std::shared_ptr<HookSprite> Make(int32_t layer, std::shared_ptr<OC50::TTexture> texture = nullptr) {
        auto sprite = std::make_shared<HookSprite>(layer);
        if (texture) sprite->SetTexture(std::move(texture));
        return sprite;
    }
    void DrawSelf(const OC50::TDrawSpec& drawState) override {
        TSprite::DrawSelf(drawState);
        if (hook) {
            // Runs once, and the hook may free what holds it.
            std::function<void()> run = std::move(hook);
            hook = nullptr;
            run();
        }
    }
    size_t ChildCount() const { return GetChildren().Size(); }

    std::function<void()> hook;
};

}  // namespace spritetest

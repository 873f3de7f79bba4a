#include "testgame_callbacks.h"

#include "core/3d/scene/T3dEffect.h"
#include "core/3d/scene/TCamera.h"
#include "core/3d/scene/TInkingEffect.h"
#include "core/3d/scene/TModel.h"
#include "core/3d/scene/TToonShadingEffect.h"
#include "core/foundation/TAsset.h"
#include "core/foundation/TAssetManager.h"
#include "core/foundation/TClock.h"
#include "core/foundation/TColor.h"
#include "core/foundation/TColor32.h"
#include "core/foundation/log.h"
#include "core/render/TRenderer.h"
#include "core/render/TRendererImpl.h"
#include "core/render/TSurfaceTexture.h"
#include "core/render/TTextureData.h"
#include "core/render/TTexture.h"
#include "core/render/TTextGraphic.h"
#include "core/shell/TGameState.h"
#include "core/shell/TPlatform.h"
#include "core/shell/TPlatformData.h"
#include "core/shell/TSettings.h"
#include "core/shell/TStringTable.h"
#include "core/engine/TDisplay.h"
#include "core/engine/TWindowMessages.h"
#include "core/engine/display_mode.h"
#include "core/engine/engine_main.h"
#include "core/render/TTexture.h"
#include "core/sound/TSoundManager.h"
#include "core/sprites/T2dAnimationInstance.h"
#include "core/sprites/TAnimation.h"
#include "core/sprites/TAnimationInstance.h"
#include "core/sprites/TAnimatedSprite.h"
#include "core/sprites/TAnimatedTexture.h"
#include "core/sprites/TSprite.h"
#include "core/sprites/TTextSprite.h"
#include "core/windows/TButton.h"
#include "core/windows/TFlashHost.h"
#include "core/windows/TModalWindow.h"
#include "core/windows/TScreen.h"
#include "core/windows/TImage.h"
#include "core/windows/TSlider.h"
#include "core/windows/TText.h"
#include "core/windows/TWindowManager.h"
#include "core/windows/TWindowScript.h"
#include "platform/window/window_main.h"

#include <lua.hpp>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <chrono>
#include <cinttypes>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace qztestgame {

using namespace OC50;

namespace {

constexpr uint32_t kWidth = 1024;
constexpr uint32_t kHeight = 768;
// Frames between two scripted steps, so that queued events and mode changes have landed.
constexpr int kStepFrames = 8;
// A scripted run that waits for the splash's still ("still") holds it until a key: a day, for the
// three seconds a player's run shows it, however slowly a loaded machine draws its frames.
constexpr int kHeldStillMs = 24 * 3600 * 1000;
// The sample tree's image the game draws, and where its centre goes.
constexpr const char* kImage = "testgame/badge.png";
constexpr float kImageX = 160.0f;
constexpr float kImageY = 160.0f;

// The sample model file's figure ("figure" step): where it is drawn, three times, and the moment
// of its waving animation it is posed at.
constexpr const char* kFigureFile = "testgame/models/figure.o3d";
const TRect kFigureArea(630, 250, 1010, 490);
constexpr uint32_t kFigureMs = 600;

void Log(const std::string& text) { WriteLog(TString(("testgame: " + text).c_str())); }

// Hears the device go and come back through the asset manager, as every device-bound asset does.
class DeviceWatch : public TAsset {
public:
    void Release() override {
        Log("device lost (renderer state " + std::to_string(State()) + ")");
        m_lost = true;
    }
    void Restore() override {
        if (!m_lost)
            return;
        Log("device reset (renderer state " + std::to_string(State()) + ")");
        m_resetPending = true;
    }
    // After the reset: the renderer is ready again.
    bool TakeRestored() {
        if (!m_resetPending || State() != TRendererImpl::kStateRestored)
            return false;
        m_resetPending = false;
        m_lost = false;
        return true;
    }

private:
    static int State() {
        TRendererImpl* impl = TRendererImpl::GetInstance();
        return impl ? impl->GetDeviceState() : -1;
    }
    bool m_lost = false;
    bool m_resetPending = false;
};

struct Game {
    TColor background{0.0f, 0.0f, 0.0f, 1.0f};
    // Whether the window script's last start ran "scripts/mainloop.lua".
    bool scriptStarted = false;
    std::shared_ptr<DeviceWatch> watch;
    std::vector<std::string> steps;
    size_t nextStep = 0;
    int framesToWait = kStepFrames;
    // "run=": frames go on, and the next step waits, until this moment.
    std::chrono::steady_clock::time_point runUntil{};
    // A waiting step: frames go on, and the next step waits, until this holds; the run's one
    // time bound is its test's.
    std::function<bool()> waitFor;
    std::string waitingStep;
    bool waitingForFullScreen = false;
    bool waitingForRestore = false;
    // Whether a movie host was there, and playing, when last looked at.
    bool movieShown = false;
    bool moviePlaying = false;
    std::string shotPath;
    bool soundButtonShown = false;
    TTexturePtr image;
    std::unique_ptr<TTextGraphic> caption;
    // A small sprite tree of the sample images with a caption in the sample font; the star turns.
    TSpritePtr sprites;
    TSpritePtr star;
    float seconds = 0.0f;
    // The sample frame sheet as an animated sprite right of the game's box: it loops "main",
    // a click on it plays "wave", whose Lua keyframe counts the waves and goes back to "main".
    std::shared_ptr<TAnimatedTexture> swimmerTexture;
    TAnimatedSpritePtr swimmer;
    int swimmerWaves = 0;
    // "figure": the model of the sample model file, posed by its animation on a clock that stands
    // still, with its parts drawn lit, toon-shaded, and toon-shaded and inked.
    std::shared_ptr<TAsset> figureFile;
    std::shared_ptr<TModel> figure;
    TModel::TInstanceList figurePose;
    TMat4 figureView;
    TModel::TMeshList figureLit;
    TModel::TMeshList figureToon;
    TModel::TMeshList figureInked;
};

Game* gGame = nullptr;

TPlatformData* Data() {
    TPlatform* platform = TPlatform::GetInstance();
    return platform ? platform->GetData() : nullptr;
}

TSpritePtr ImageSprite(const char* name, int32_t layer, float x, float y) {
    TSpritePtr sprite = TSprite::Create(layer, TTexture::Get(TString(name)));
    sprite->GetDrawSpec().matrix[2] = TVec3(x, y, 1);
    return sprite;
}

// A crate with a ball behind it and a star in front, left of the game's box, and its caption.
void MakeSprites() {
    TSpritePtr root = TSprite::Create(0);
    TSpritePtr crate = ImageSprite("testgame/crate.png", 0, 220, 240);
    crate->AddChild(ImageSprite("testgame/ball.png", -1, 40, -28));
    gGame->star = ImageSprite("testgame/star.png", 1, -34, 30);
    gGame->star->GetDrawSpec().alpha = 0.85f;
    crate->AddChild(gGame->star);
    root->AddChild(crate);
    TTextSpritePtr caption = TTextSprite::Create(240, 40, TTextSprite::kAlignCenter, TString("fonts/default.mvec"), 22,
                                                 TColor(1, 1, 1, 1), 0);
    caption->SetText(TString("Sprites"));
    caption->GetDrawSpec().matrix[2] = TVec3(220, 300, 1);
    root->AddChild(caption);
    gGame->sprites = root;
    Log("sprite tree of " + std::to_string(TSprite::GetLiveCount()) + " sprites");
}

void MakeSwimmer() {
    gGame->swimmerTexture = TAnimatedTexture::Get(TString("testgame/anim/swimmer"), true);
    if (!gGame->swimmerTexture || gGame->swimmerTexture->GetFrameCount() == 0) {
        Log("no animated texture testgame/anim/swimmer");
        return;
    }
    gGame->swimmer = TAnimatedSprite::Create(0);
    gGame->swimmer->SetTexture(gGame->swimmerTexture);
    gGame->swimmer->GetDrawSpec().matrix[2] = TVec3(880, 200, 1);
    Log("animated texture testgame/anim/swimmer of " + std::to_string(gGame->swimmerTexture->GetFrameCount()) +
        " frames");
    gGame->swimmer->Play(TString("main"));
    if (gGame->swimmer->GetInstance())
        Log(std::string("swimmer plays ") + gGame->swimmer->GetInstance()->GetFullName().CStr());
}

// A left click on the swimmer plays its "wave".
void ClickSwimmer(const TWindowEvent& event) {
    if (event.kind != TWindowEvent::LeftDown || !gGame->swimmer ||
        !gGame->swimmer->HitTest(event.point, TDrawSpec(TVec2(0, 0), 1.0f, 1.0f, 0), -1, 0))
        return;
    gGame->swimmer->Play(TString("wave"));
    if (gGame->swimmer->GetInstance())
        Log(std::string("swimmer plays ") + gGame->swimmer->GetInstance()->GetFullName().CStr());
}

// The waves the swimmer's Lua keyframe counted in gSwimmerWaves; logged when they change.
void WatchSwimmer() {
    TWindowManager* manager = TPlatform::GetInstance()->GetWindowManager();
    lua_State* L = manager && manager->GetScript() ? manager->GetScript()->GetOwnState() : nullptr;
    if (!L || !gGame->swimmer)
        return;
    lua_getglobal(L, "gSwimmerWaves");
    const int waves = lua_isnumber(L, -1) ? static_cast<int>(lua_tointeger(L, -1)) : 0;
    lua_pop(L, 1);
    if (waves == gGame->swimmerWaves)
        return;
    gGame->swimmerWaves = waves;
    const auto instance = gGame->swimmer->GetInstance();
    Log("swimmer waved " + std::to_string(waves) + ", now on " +
        (instance ? instance->GetFullName().CStr() : std::string("nothing")));
}

// A texture of one colour per pixel, made at once.
TTexturePtr FilledTexture(uint32_t width, uint32_t height, TColor32 (*pixel)(uint32_t x)) {
    auto texture = TSurfaceTexture::Create(width, height, true, 0, true, true);
    if (!texture)
        return nullptr;
    std::vector<TColor32> pixels;
    for (uint32_t y = 0; y < height; ++y)
        for (uint32_t x = 0; x < width; ++x)
            pixels.push_back(pixel(x));
    if (!texture->GetData()->UploadPixels(width, height, pixels.data()))
        return nullptr;
    return texture;
}

// The toon path looks the light up along the ramp's diagonal: shade, middle and light bands.
TColor32 FigureRamp(uint32_t x) { return TColor32(x < 11 ? 0xFF505A78u : x < 22 ? 0xFFB0B4C8u : 0xFFFFFFFFu); }
TColor32 FigureWhite(uint32_t) { return TColor32(0xFFFFFFFFu); }

// From the upper left, in front of the figure.
TLight FigureLight() {
    TLight light;
    light.type = 0;
    TVec3 direction(1, -1, 1.5f);
    direction.Normalize();
    light.direction = direction;
    light.diffuse = TColor(1, 1, 1, 1);
    light.specular = TColor(1, 1, 1, 1);
    return light;
}

// Row-vector perspective, depth 0..1, over the figure's area.
TMat4 FigureProjection() {
    const float ys = 1.0f / std::tan(0.35f);
    const float aspect = static_cast<float>(kFigureArea.GetWidth()) / static_cast<float>(kFigureArea.GetHeight());
    const float zNear = 0.5f, zFar = 20.0f, q = zFar / (zFar - zNear);
    return TMat4(ys / aspect, 0, 0, 0, 0, ys, 0, 0, 0, 0, q, 1, 0, 0, -zNear * q, 0);
}

// Each part three times: with its own lit effect given a light, with a toon effect of the same
// colour, and with that toon effect followed by ink.
void MakeFigureLooks() {
    const TTexturePtr ramp = FilledTexture(32, 32, FigureRamp);
    const TTexturePtr white = FilledTexture(4, 4, FigureWhite);
    const TModel::TMeshList& parts = gGame->figure->GetMeshes();
    const TModel::TMeshList::TIterator end = parts.End();
    for (TModel::TMeshList::TIterator it = parts.Begin(); !it->Equals(*end); it->Next()) {
        TModel::TModelMeshData part = *it->Get();
        std::shared_ptr<T3dEffect> lit =
            part.effect ? std::dynamic_pointer_cast<T3dEffect>(part.effect->Clone()) : std::shared_ptr<T3dEffect>();
        if (!lit)
            lit = T3dEffect::Create();
        lit->SetLight(0, FigureLight());
        part.effect = lit;
        gGame->figureLit.PushBack(part);

        auto toon = TToonShadingEffect::Create();
        toon->SetTexture(white);
        toon->SetToonTexture(ramp);
        toon->SetMaterial(lit->GetMaterial());
        toon->SetLight(0, FigureLight());
        part.effect = toon;
        gGame->figureToon.PushBack(part);

        std::shared_ptr<TEffect> inked = toon->Clone();
        inked->SetNext(TInkingEffect::Create());
        part.effect = inked;
        gGame->figureInked.PushBack(part);
    }
}

// Loads the sample model file by its asset name and its objects by theirs.
void LoadFigure() {
    TAssetManager* assets = TPlatform::GetInstance()->GetAssetManager();
    const std::string base = std::string(kFigureFile).substr(0, std::strlen(kFigureFile) - 4);
    gGame->figureFile = assets->LoadAsset(TString(kFigureFile), true, false);
    auto object = [&](const char* name) {
        return assets->LoadAsset(TString((base + "<" + name + ">").c_str()), true, false);
    };
    gGame->figure = std::dynamic_pointer_cast<TModel>(object("Figure"));
    const auto wave = std::dynamic_pointer_cast<TAnimation>(object("Wave"));
    const auto front = std::dynamic_pointer_cast<TCamera>(object("Front"));
    if (!gGame->figureFile || !gGame->figure || !wave || !front) {
        Log(std::string("no figure in ") + kFigureFile);
        gGame->figure.reset();
        return;
    }
    // Created on a standing clock, then moved on: the pose of that moment, every frame.
    const auto clock = TClock::Create();
    gGame->figurePose.push_back(std::make_shared<TAnimationInstance>(wave, clock));
    clock->SetTime(kFigureMs);
    gGame->figureView = front->GetMatrix();
    MakeFigureLooks();
    char line[160];
    std::snprintf(line, sizeof line, "figure %s: model %s of %zu parts, animation %s of %.2f s, posed at %.2f s",
                  kFigureFile, gGame->figure->GetName().CStr(), static_cast<size_t>(gGame->figure->GetMeshes().Size()),
                  wave->GetName().CStr(), static_cast<double>(wave->GetDuration()), kFigureMs / 1000.0);
    Log(line);
}

// Over a plain panel right of the game's box, left to right: lit, toon-shaded, inked.
void DrawFigures(TRenderer& renderer) {
    if (!gGame->figure)
        return;
    renderer.FillRect(kFigureArea, TColor(0.93f, 0.9f, 0.8f, 1));
    renderer.PushViewport(kFigureArea);
    if (renderer.Begin3d()) {
        renderer.ClearZBuffer(1.0f);
        renderer.SetViewMatrix(gGame->figureView);
        renderer.SetProjectionMatrix(FigureProjection());
        const TModel::TMeshList* looks[] = {&gGame->figureLit, &gGame->figureToon, &gGame->figureInked};
        for (int i = 0; i < 3; ++i) {
            TMat4 world;
            world[3] = TVec4(1.25f * static_cast<float>(i - 1) - 0.15f, 0, 0, 1);
            gGame->figure->Draw(*looks[i], gGame->figurePose, world);
        }
        renderer.End3d();
    }
    renderer.PopViewport();
}

void Send(const qzwin::Event& event) { TWindowMessages::MsgProc(Data(), event); }

qzwin::Event Make(qzwin::EventKind kind) {
    qzwin::Event event;
    event.kind = kind;
    return event;
}

void SendKey(int virtualKey, uint32_t modifiers, bool down) {
    qzwin::Event event = Make(down ? qzwin::EventKind::KeyDown : qzwin::EventKind::KeyUp);
    event.virtualKey = virtualKey;
    event.modifiers = modifiers;
    Send(event);
}

// A dialog with one button that clicks when pressed; made on first use.
void ClickSoundButton() {
    TWindowManager* manager = TPlatform::GetInstance()->GetWindowManager();
    if (!manager)
        return;
    if (!gGame->soundButtonShown) {
        auto* dialog = new TModalWindow();
        dialog->SetName("sounddialog");
        dialog->SetPosition(0, 0);
        dialog->SetSize(kWidth, kHeight);
        manager->PushModal(dialog);
        auto* button = new TButton();
        button->SetName("soundbutton");
        button->SetPosition(400, 300);
        button->SetSize(100, 40);
        button->SetSound("audio/sfx/buttonclick", TButton::kPressed);
        dialog->AddChild(button, true);
        gGame->soundButtonShown = true;
    }
    for (const qzwin::EventKind kind : {qzwin::EventKind::ButtonDown, qzwin::EventKind::ButtonUp}) {
        qzwin::Event event = Make(kind);
        event.button = qzwin::kButtonLeft;
        event.x = 450;
        event.y = 320;
        Send(event);
    }
}

void SendMouse(qzwin::EventKind kind, int x, int y) {
    qzwin::Event event = Make(kind);
    event.button = qzwin::kButtonLeft;
    event.x = x;
    event.y = y;
    Send(event);
}

// What the sample dialog's script heard from its slider (gSampleDialogHeard), joined by ",".
std::string HeardBySampleDialog() {
    TWindowManager* manager = TPlatform::GetInstance()->GetWindowManager();
    lua_State* L = manager && manager->GetScript() ? manager->GetScript()->GetOwnState() : nullptr;
    if (!L)
        return std::string();
    std::string heard;
    lua_getglobal(L, "gSampleDialogHeard");
    for (int i = 1; lua_istable(L, -1); ++i) {
        lua_rawgeti(L, -1, i);
        const char* entry = lua_tostring(L, -1);
        lua_pop(L, 1);
        if (!entry)
            break;
        heard += (heard.empty() ? "" : ",") + std::string(entry);
    }
    lua_pop(L, 1);
    return heard;
}

// Drags the sample dialog's volume thumb past the rail's right end, then clicks the rail at its
// left end; logs the value after each and what the dialog's script heard.
void DragVolume() {
    TWindowManager* manager = TPlatform::GetInstance()->GetWindowManager();
    TModalWindow* top = manager ? manager->GetTopModal() : nullptr;
    TWindow* found = top ? top->FindChild("volume", -1) : nullptr;
    auto* slider = found && found->IsKindOf(TSlider::ClassId()) ? static_cast<TSlider*>(found) : nullptr;
    if (!slider || !slider->GetThumb()) {
        Log("no volume slider");
        return;
    }
    const TRect thumb = slider->GetThumb()->GetGlobalRect();
    const TRect rail = slider->GetGlobalRect();
    const int x = (thumb.left + thumb.right) / 2;
    const int y = (thumb.top + thumb.bottom) / 2;
    char value[32];
    std::snprintf(value, sizeof value, "%.3f", slider->GetValue());
    Log(std::string("volume ") + value + " before the drag");
    SendMouse(qzwin::EventKind::ButtonDown, x, y);
    SendMouse(qzwin::EventKind::Move, x + 20, y);
    SendMouse(qzwin::EventKind::Move, rail.right + 100, y + 40);
    SendMouse(qzwin::EventKind::ButtonUp, rail.right + 100, y + 40);
    std::snprintf(value, sizeof value, "%.3f", slider->GetValue());
    Log(std::string("volume ") + value + " after the drag");
    SendMouse(qzwin::EventKind::ButtonDown, rail.left + 2, y);
    SendMouse(qzwin::EventKind::ButtonUp, rail.left + 2, y);
    std::snprintf(value, sizeof value, "%.3f", slider->GetValue());
    Log(std::string("volume ") + value + " after a page click");
    Log("the dialog heard " + HeardBySampleDialog());
}

// Logs the texts the sample dialog shows: its title and its buttons' labels.
// The sample dialog when it is the top modal (its "title" is up).
TModalWindow* SampleDialog() {
    TWindowManager* manager = TPlatform::GetInstance()->GetWindowManager();
    TModalWindow* top = manager ? manager->GetTopModal() : nullptr;
    return top && top->FindChild("title", -1) ? top : nullptr;
}

void LogDialogTexts() {
    TWindowManager* manager = TPlatform::GetInstance()->GetWindowManager();
    TModalWindow* top = manager ? manager->GetTopModal() : nullptr;
    std::string texts = "dialog texts";
    for (const char* name : {"title", "ok", "cancel"}) {
        TWindow* window = top ? top->FindChild(name, -1) : nullptr;
        TString text;
        if (TButton* button = CastToButton(window))
            text = button->GetLabel();
        else if (TText* label = CastToText(window))
            text = label->GetText();
        texts += std::string(" '") + text.CStr() + "'";
    }
    Log(texts);
}

// The bytes the disk audio driver has written so far; 0 without its file.
uintmax_t CaptureSize() {
    const char* capture = std::getenv("SDL_DISKAUDIOFILE");
    if (!capture)
        return 0;
    std::error_code error;
    const uintmax_t size = std::filesystem::file_size(capture, error);
    return error ? 0 : size;
}

void WaitFor(const std::string& step, std::function<bool()> condition) {
    gGame->waitFor = std::move(condition);
    gGame->waitingStep = step;
}

// The splash's still (its image, loaded) is up on the top modal.
bool StillShown() {
    TWindowManager* manager = TPlatform::GetInstance()->GetWindowManager();
    TModalWindow* top = manager ? manager->GetTopModal() : nullptr;
    TImage* still = top ? CastToImage(top->FindChild("splashimage", -1)) : nullptr;
    return still && still->GetTexture() && still->IsEnabledAndVisible();
}

// The sound capture read from an offset on: how many bytes it holds from its first loud sample.
class LoudSince {
public:
    explicit LoudSince(uintmax_t from) : m_read(from & ~uintmax_t{3}) {}
    uintmax_t Bytes() {
        const uintmax_t size = CaptureSize();
        if (m_loudAt == kNone && size > m_read) {
            std::ifstream in(std::getenv("SDL_DISKAUDIOFILE"), std::ios::binary);
            in.seekg(static_cast<std::streamoff>(m_read));
            char frame[4];
            while (m_read + 4 <= size && in.read(frame, 4)) {
                const int left = static_cast<int16_t>(static_cast<uint8_t>(frame[0]) | static_cast<uint8_t>(frame[1]) << 8);
                if (std::abs(left) > kLoud) {
                    m_loudAt = m_read;
                    break;
                }
                m_read += 4;
            }
        }
        return m_loudAt == kNone || size < m_loudAt ? 0 : size - m_loudAt;
    }

private:
    static constexpr uintmax_t kNone = ~uintmax_t{0};
    static constexpr int kLoud = 1000;
    uintmax_t m_read;
    uintmax_t m_loudAt = kNone;
};

void RunStep(const std::string& step) {
    Log("step " + step);
    // Where the capture stood before the step too: what a step lets sound again (an unmute, the
    // focus back) may reach the capture before its "after" line is written.
    if (std::getenv("SDL_DISKAUDIOFILE"))
        Log("capture at " + std::to_string(CaptureSize()) + " before " + step);
    if (step == "button") {
        ClickSoundButton();
    } else if (step == "dragvolume") {
        DragVolume();
    } else if (step == "dialogtexts") {
        LogDialogTexts();
    } else if (step == "figure") {
        LoadFigure();
    } else if (step == "swimmer") {
        // A click on the swimmer, at its middle.
        SendMouse(qzwin::EventKind::ButtonDown, 880, 180);
        SendMouse(qzwin::EventKind::ButtonUp, 880, 180);
    } else if (step == "focusloss" || step == "focusgain") {
        qzwin::Event event = Make(qzwin::EventKind::Activate);
        event.active = step == "focusgain";
        Send(event);
    } else if (step.rfind("heard=", 0) == 0) {
        // As "run=", but for as much sound as the disk driver writes in that time: a loaded
        // machine writes it later.
        const uintmax_t until = CaptureSize() + std::strtoumax(step.c_str() + 6, nullptr, 10);
        WaitFor(step, [until] { return CaptureSize() >= until; });
    } else if (step.rfind("tone=", 0) == 0) {
        // Until the capture holds this many bytes after its first loud sample: sound a loaded
        // machine mixes late is waited for, and sound it mixed ahead of the frames (before the
        // step) counts.
        WaitFor(step, [heard = std::make_shared<LoudSince>(0), bytes = std::strtoumax(step.c_str() + 5, nullptr, 10)] {
            return heard->Bytes() >= bytes;
        });
    } else if (step == "dialog") {
        // Until the sample dialog is up.
        WaitFor(step, [] { return SampleDialog() != nullptr; });
    } else if (step.rfind("waved=", 0) == 0) {
        // Until the swimmer has waved this many times.
        const int waves = std::atoi(step.c_str() + 6);
        WaitFor(step, [waves] { return gGame->swimmerWaves >= waves; });
    } else if (step.rfind("run=", 0) == 0) {
        // Frames keep coming for that long: timelines see the time pass as a player would.
        gGame->runUntil = std::chrono::steady_clock::now() + std::chrono::milliseconds(std::atoi(step.c_str() + 4));
    } else if (step == "click") {
        for (const qzwin::EventKind kind : {qzwin::EventKind::ButtonDown, qzwin::EventKind::ButtonUp}) {
            qzwin::Event event = Make(kind);
            event.button = qzwin::kButtonLeft;
            event.x = 100;
            event.y = 120;
            Send(event);
        }
    } else if (step == "key") {
        SendKey('A', 0, true);
        qzwin::Event typed = Make(qzwin::EventKind::Char);
        typed.codePoint = 'a';
        Send(typed);
        SendKey('A', 0, false);
    } else if (step == "enter" || step == "escape") {
        // A key that types a character: down, the character, up.
        const int key = step == "enter" ? 13 : 27;
        SendKey(key, 0, true);
        qzwin::Event typed = Make(qzwin::EventKind::Char);
        typed.codePoint = static_cast<uint32_t>(key);
        Send(typed);
        SendKey(key, 0, false);
    } else if (step == "altenter") {
        gGame->waitingForFullScreen = true;
        SendKey(13, qzwin::kModAlt, true);
        SendKey(13, qzwin::kModAlt, false);
    } else if (step == "deviceloss") {
        TDisplay* display = TDisplay::GetInstance();
        if (display && display->GetDevice()) {
            gGame->waitingForRestore = true;
            display->GetDevice()->InjectDeviceLoss(2);
        } else {
            Log("no device to lose");
        }
    } else if (step.rfind("shot=", 0) == 0) {
        gGame->shotPath = step.substr(5);
    } else if (step.rfind("state=", 0) == 0) {
        // "state=name:value": a game-state change as the game's scripts make them.
        const std::string change = step.substr(6);
        const size_t colon = change.find(':');
        if (TGameState* state = TGameState::GetInstance())
            state->SetState(change.substr(0, colon).c_str(),
                            colon == std::string::npos ? "" : change.substr(colon + 1).c_str());
    } else if (step == "silent") {
        // Until no sound instance plays (with no device, a sound still lasts its length).
        WaitFor(step, [] {
            TSoundManager* sound = TSoundManager::GetInstance();
            return !sound || sound->GetPlayingCount() == 0;
        });
    } else if (step == "stopped") {
        // Until no movie plays.
        WaitFor(step, [] { return !gGame->movieShown; });
    } else if (step == "still") {
        // Until the splash shows its still, which the run holds until a key (gTestGameStillMs).
        WaitFor(step, StillShown);
    } else if (step == "splash") {
        // Read before the main-loop script ran (gTestGameSplash).
    } else if (step == "close") {
        Send(Make(qzwin::EventKind::Close));
    } else {
        Log("unknown step " + step);
    }
    if (TSoundManager* sound = TSoundManager::GetInstance())
        Log("sound instances " + std::to_string(sound->GetPlayingCount()) + " after " + step);
    // Where the sound capture stood when the step ran, to find its effect in the capture.
    if (std::getenv("SDL_DISKAUDIOFILE"))
        Log("capture at " + std::to_string(CaptureSize()) + " after " + step);
}

void RunScript() {
    if (gGame->waitingForFullScreen || gGame->waitingForRestore || !gGame->shotPath.empty())
        return;
    if (gGame->waitFor) {
        if (!gGame->waitFor())
            return;
        gGame->waitFor = nullptr;
    }
    if (gGame->nextStep >= gGame->steps.size() || --gGame->framesToWait > 0 ||
        std::chrono::steady_clock::now() < gGame->runUntil)
        return;
    gGame->framesToWait = kStepFrames;
    RunStep(gGame->steps[gGame->nextStep++]);
}

// The back buffer as it stands before the present, into a binary PPM.
void TakeScreenshot(const std::string& path) {
    TDisplay* display = TDisplay::GetInstance();
    TPlatformData* data = Data();
    if (!display || !display->GetDevice() || !data)
        return;
    const uint32_t width = data->m_backBufferWidth;
    const uint32_t height = data->m_backBufferHeight;
    std::vector<uint32_t> pixels(static_cast<size_t>(width) * height);
    const qzgpu::Rect area{0, 0, static_cast<int32_t>(width), static_cast<int32_t>(height)};
    const qzgpu::Result result = display->GetDevice()->ReadPixels(nullptr, area, pixels.data(), width * 4);
    if (qzgpu::Failed(result)) {
        Log(std::string("screenshot failed: ") + DXErrorLine(result, "testgame", __LINE__).CStr());
        return;
    }
    std::set<uint32_t> colours;
    std::string bytes;
    bytes.reserve(pixels.size() * 3);
    for (const uint32_t argb : pixels) {
        colours.insert(argb & 0xFFFFFFu);
        bytes.push_back(static_cast<char>((argb >> 16) & 0xFF));
        bytes.push_back(static_cast<char>((argb >> 8) & 0xFF));
        bytes.push_back(static_cast<char>(argb & 0xFF));
    }
    if (FILE* file = std::fopen(path.c_str(), "wb")) {
        std::fprintf(file, "P6\n%u %u\n255\n", width, height);
        std::fwrite(bytes.data(), 1, bytes.size(), file);
        std::fclose(file);
    }
    Log("screenshot " + path + " " + std::to_string(width) + "x" + std::to_string(height) + " colours " +
        std::to_string(colours.size()));
}

// The colour "scripts/mainloop.lua" left in gBackgroundColor (three numbers from 0 to 1).
bool ReadBackground(lua_State* L, TColor& colour) {
    lua_getfield(L, LUA_GLOBALSINDEX, "gBackgroundColor");
    bool ok = lua_istable(L, -1);
    float parts[3] = {0, 0, 0};
    for (int i = 0; ok && i < 3; ++i) {
        lua_rawgeti(L, -1, i + 1);
        ok = lua_isnumber(L, -1) != 0;
        parts[i] = static_cast<float>(lua_tonumber(L, -1));
        lua_pop(L, 1);
    }
    lua_pop(L, 1);
    if (ok)
        colour = TColor(parts[0], parts[1], parts[2], 1.0f);
    return ok;
}

// The script's start, at start-up and whenever the engine starts the window script again: the
// main loop brings up the sample dialog.
bool StartScript(TWindowScript& script) {
    lua_State* L = script.GetOwnState();
    if (!L)
        return false;
    // A scripted run shows the splash only when its script has the step "splash" (which does
    // nothing itself); a run without a script is a player's and shows it.
    const bool splash = gGame->steps.empty() ||
                        std::find(gGame->steps.begin(), gGame->steps.end(), "splash") != gGame->steps.end();
    lua_pushboolean(L, splash ? 1 : 0);
    lua_setglobal(L, "gTestGameSplash");
    // A run that waits for the splash's still holds it until a key (nil: a player's three seconds).
    if (std::find(gGame->steps.begin(), gGame->steps.end(), "still") != gGame->steps.end()) {
        lua_pushinteger(L, kHeldStillMs);
        lua_setglobal(L, "gTestGameStillMs");
    }
    return script.DoLuaFile("scripts/mainloop.lua") && ReadBackground(L, gGame->background);
}

// The scripts' drawing inside the frame: the window script's global DrawOverlay, when one is
// defined, runs on the script's own state (never on the waiting dialog coroutine).
void DrawScriptOverlay(TWindowScript* script) {
    lua_State* L = script ? script->GetOwnState() : nullptr;
    if (!L)
        return;
    const int top = lua_gettop(L);
    lua_getglobal(L, "DrawOverlay");
    if (lua_isfunction(L, -1) && lua_pcall(L, 0, 0, 0) != 0)
        Log(std::string("DrawOverlay failed: ") + (lua_tostring(L, -1) ? lua_tostring(L, -1) : "?"));
    lua_settop(L, top);
}

// The game's own drawing, as the screen's rearmost child: the screen clears first, then this
// paints the script's colour, a box in the middle, the sample badge and the scripts' overlay,
// and the modals above the screen draw over it.
class Backdrop : public TWindow {
public:
    Backdrop() { SetName("testgame_backdrop"); }

    void Draw() override {
        TRenderer* renderer = TRenderer::PeekInstance();
        if (!gGame || !renderer)
            return;
        const TRect& viewport = renderer->GetViewport();
        renderer->FillRect(TRect(0, 0, viewport.GetWidth(), viewport.GetHeight()), gGame->background);
        const TRect box(viewport.GetWidth() / 2 - 100, viewport.GetHeight() / 2 - 100, viewport.GetWidth() / 2 + 100,
                        viewport.GetHeight() / 2 + 100);
        renderer->FillRect(box, TColor(TColor32(0xFFFFCC33u)));
        if (gGame->sprites && renderer->Begin2d()) {
            gGame->sprites->Draw(TDrawSpec(TVec2(0, 0), 1.0f, 1.0f, 0), -1);
            if (gGame->swimmer)
                gGame->swimmer->Draw(TDrawSpec(TVec2(0, 0), 1.0f, 1.0f, 0), -1);
            renderer->End2d();
        }
        // Drawing loads it again when a device reset queued it.
        if (gGame->image && renderer->Begin2d()) {
            gGame->image->Draw(TDrawSpec(TVec2(kImageX, kImageY), 1.0f, 1.0f, 0));
            renderer->End2d();
        }
        if (gGame->caption && renderer->Begin2d()) {
            gGame->caption->Draw(TVec2(24, 700), 768, 1.0f, 1.0f, nullptr);
            renderer->End2d();
        }
        DrawFigures(*renderer);
        if (TWindowManager* manager = TPlatform::GetInstance()->GetWindowManager())
            DrawScriptOverlay(manager->GetScript());
    }
};

} // namespace

void SetGameSettings() {
    TSettings::SetSetting("publisher", "qzgames");
    if (TSettings::GetSetting("gamename").IsEmpty())
        TSettings::SetSetting("gamename", "qztestgame");
}

bool GameInit(const char* commandLine) {
    Log(std::string("init with \"") + (commandLine ? commandLine : "") + "\"");
    gGame = new Game;
    if (const char* script = std::getenv("QZ_TESTGAME_SCRIPT")) {
        std::stringstream words(script);
        std::string word;
        while (std::getline(words, word, ','))
            if (!word.empty())
                gGame->steps.push_back(word);
    }

    TPlatform* platform = TPlatform::GetInstance();
    TStringTable* strings = platform->GetStringTable();
    if (strings && strings->Size() > 0)
        TSettings::SetSetting("windowtitle", strings->GetString("IDS_WINDOWTITLE", "", "", "", "", ""));

    if (!SetDisplayMode(kWidth, kHeight, false, false, 0)) {
        Log("no display");
        return false;
    }
    TDisplay* display = TDisplay::GetInstance();
    TPlatformData* data = platform->GetData();
    Log("window " + std::to_string(data->m_backBufferWidth) + "x" + std::to_string(data->m_backBufferHeight) +
        (display->IsFullscreen() ? " full screen" : " windowed"));

    if (TWindowManager* manager = platform->GetWindowManager(); manager && manager->GetRootWindow()) {
        TScreen* screen = manager->GetRootWindow();
        auto* backdrop = new Backdrop();
        backdrop->SetSize(screen->GetWidth(), screen->GetHeight());
        if (!screen->AddChild(backdrop, true))
            Log("no backdrop");
    }

    // Looked up by name as the game's art is; its size is known once it has loaded.
    gGame->image = TTexture::Get(TString(kImage));
    if (gGame->image && gGame->image->GetWidth() > 0)
        Log(std::string("image ") + kImage + " " + std::to_string(gGame->image->GetWidth()) + "x" +
            std::to_string(gGame->image->GetHeight()) + (gGame->image->HasAlpha() ? " with alpha" : ""));
    else
        Log(std::string("no image ") + kImage);
    // Text through the glyph drawer, which the display set-up has calibrated.
    const TColor white(1, 1, 1, 1);
    gGame->caption.reset(TTextGraphic::Create(
        TString("Test game: <b>bold</b>, <i>italic</i>, <u>underlined</u> and "
                "<outline color='#202020' size='2'>outlined</outline> text. Alt+F1 shows the statistics."),
        900, 40, 0, TString(), 20, &white));

    MakeSprites();
    MakeSwimmer();
    // A player's run shows the figure from the start; a scripted one when its script says so.
    if (gGame->steps.empty())
        LoadFigure();
    gGame->watch = std::make_shared<DeviceWatch>();
    gGame->watch->SetLoadState(TAsset::kLoaded);
    platform->GetAssetManager()->RegisterAsset("testgame/devicewatch", gGame->watch, false);

    TWindowManager* manager = platform->GetWindowManager();
    if (manager)
        manager->StartScript([](TWindowScript& script) {
            if (gGame)
                gGame->scriptStarted = StartScript(script);
        });
    if (!gGame->scriptStarted) {
        Log("scripts/mainloop.lua did not run");
        return false;
    }
    Log("scripts/mainloop.lua ran");
    return true;
}

bool GameMessageHook(const TWindowEvent* event) {
    if (!event || !gGame)
        return true;
    ClickSwimmer(*event);
    switch (event->kind) {
    case TWindowEvent::Close:
        Log("close");
        TPlatform::GetInstance()->PostQuitMessage(0);
        return true;
    case TWindowEvent::FullScreen:
        Log("full screen " + std::to_string(event->code));
        gGame->waitingForFullScreen = false;
        return true;
    case TWindowEvent::Move:
    case TWindowEvent::Hover:
    case TWindowEvent::Leave:
        break;
    default:
        Log("event " + std::to_string(event->kind) + " code " + std::to_string(event->code) + " at " +
            std::to_string(event->point.x) + "," + std::to_string(event->point.y) + " modifiers " +
            std::to_string(event->modifiers));
        break;
    }
    if (TWindowManager* manager = TPlatform::GetInstance()->GetWindowManager())
        manager->HandleEvent(*event);
    return true;
}

void GameDraw() {
    TPlatform* platform = TPlatform::GetInstance();
    TDisplay* display = TDisplay::GetInstance();
    TWindowManager* manager = platform ? platform->GetWindowManager() : nullptr;
    if (!gGame || !manager || !display || !display->GetDevice() || !platform->IsDeviceAvailable())
        return;
    // The engine's own frame: the screen clears, the backdrop and the modals draw over it.
    manager->Draw();
    if (!gGame->shotPath.empty()) {
        TakeScreenshot(gGame->shotPath);
        gGame->shotPath.clear();
    }
}

// The movie host of the window script, looked at before and after the window manager's update and
// after a scripted step: the look that finds the host gone logs "movie stopped while playing" (a
// key or a close ended it) or "movie stopped after its end", and where the sound capture stood
// then, so a test reads the sound after the stop from the stop itself, however many frames that
// took.
void WatchMovie(TWindowManager* manager) {
    TWindowScript* script = manager ? manager->GetScript() : nullptr;
    TFlashHost* host = script ? script->GetMovieHost() : nullptr;
    if (host) {
        gGame->movieShown = true;
        gGame->moviePlaying = host->IsPlaying();
        return;
    }
    if (!gGame->movieShown)
        return;
    gGame->movieShown = false;
    const std::string stop = gGame->moviePlaying ? "movie stopped while playing" : "movie stopped after its end";
    Log(stop);
    if (std::getenv("SDL_DISKAUDIOFILE"))
        Log("capture at " + std::to_string(CaptureSize()) + " after " + stop);
}

void GameUpdate(float seconds) {
    if (!gGame)
        return;
    if (gGame->star) {
        gGame->seconds += seconds;
        TDrawSpec& drawState = gGame->star->GetDrawSpec();
        const TVec3 place = drawState.matrix[2];
        drawState.matrix = MakeRotation2d(gGame->seconds * 0.8f);
        drawState.matrix[2] = place;
    }
    WatchSwimmer();
    if (gGame->watch && gGame->watch->TakeRestored()) {
        Log("device restored");
        gGame->waitingForRestore = false;
    }
    TWindowManager* manager = TPlatform::GetInstance()->GetWindowManager();
    WatchMovie(manager);
    if (manager)
        manager->Update(seconds);
    WatchMovie(manager);
    RunScript();
    WatchMovie(manager);
}

void GameShutdown() {
    Log("shut down");
    if (gGame) {
        gGame->image.reset();
        gGame->swimmer.reset();
        gGame->swimmerTexture.reset();
        gGame->figure.reset();
        gGame->figureFile.reset();
    }
    delete gGame;
    gGame = nullptr;
}

int RunTestGame(int argc, char** argv) {
    std::string commandLine;
    for (int i = 1; i < argc; ++i) {
        if (i > 1)
            commandLine += ' ';
        commandLine += argv[i];
    }
    EnginePreInit();
    SetGameSettings();
    return EngineMain(commandLine.c_str(), &GameInit, &GameMessageHook, &GameDraw, &GameUpdate, &GameShutdown, false);
}

} // namespace qztestgame

/*
 * Carries the game from one part to the next. Init prepares the part's assets and the bar, each
 * timer step loads a slice and asks for a redraw, and the step that finds the progress full runs
 * the part's Lua text from the table. Drawing only reads the progress; it never moves the loading
 * on.
 */
#include "game/core/screens/TCustomLoader.h"

#include "core/foundation/TColor.h"
#include "core/foundation/TRect.h"
#include "core/render/TDrawSpec.h"
#include "core/render/TRenderer.h"
#include "core/render/TTexture.h"
#include "core/sprites/TSprite.h"
#include "core/windows/TWindowManager.h"
#include "core/windows/TWindowScript.h"
#include "core/windows/TWindowStyle.h"
#include "game/core/runtime/TGlobals.h"
#include "game/core/data/TResourceManager.h"
#include "game/core/data/game_utils.h"

using OC50::TString;

namespace {

constexpr int kLoadStepPeriodMs = 10;
constexpr int32_t kProgressLayer = 10;
constexpr int kScreenWidth = 1024;
constexpr int kScreenHeight = 768;

// Indexed by the game part's number, so the order matters. Parts 0 and 1 both open the main menu.
constexpr const char* kGamePartScripts[] = {
    "SwapToModal('scripts/menu/mainmenu.lua');",
    "SwapToModal('scripts/menu/mainmenu.lua');",
    "SwapToModal('scripts/game/game.lua');SetFocus('thegame');",
    "SwapToModal('scripts/game/store.lua');SetFocus('storewindow');",
    "SwapToModal('scripts/menu/metamap.lua');SetFocus('metamap');",
    "SwapToModal('scripts/minigame/minigame.lua');SetFocus('minigame');",
    "SwapToModal('scripts/menu/cutscene.lua');SetFocus('cutscene');",
};

float CurrentProgress() {
    const TResourceManager* resources = TResourceManager::GetInstance();
    // Without a resource manager loading counts as finished, so the loader goes on instead of
    // waiting for ever.
    return resources ? resources->GetProgress() : 1.0f;
}

} // namespace

// The true makes the loader its dialog's default focus, which TScreenWindow::Init sets.
TCustomLoader::TCustomLoader() : TGameWindowType(kLoadStepPeriodMs, true) {}

TCustomLoader::~TCustomLoader() { m_progressSprite.reset(); }

const char* TCustomLoader::GetClassName() const { return "TCustomLoader"; }

void TCustomLoader::Init(OC50::TWindowStyle& style) {
    TScreenWindow::Init(style);
    if (TResourceManager* resources = TResourceManager::GetInstance())
        resources->PrepareGamePart();
    // Not a data file: the engine's scripts set window styles.
    const OC50::TVec2 position = ParseVec2(style.GetString("progress_pos", ""));

    m_progressSprite = OC50::TSprite::Create(kProgressLayer);
    OC50::TDrawSpec& drawState = m_progressSprite->GetDrawSpec();
    drawState.blendMode = 0;
    m_progressSprite->SetTexture(OC50::TTexture::Get("surfaces/loading_progress"));
    drawState.matrix[2].x = position.x;
    drawState.matrix[2].y = position.y;
    drawState.flags |= OC50::TDrawSpec::kDrawPivotOffset | OC50::TDrawSpec::kDrawSourceRect;
}

void TCustomLoader::Draw() {
    OC50::TRenderer* renderer = OC50::TRenderer::GetInstance();
    // A Begin2d that fails returns before End2d, so the two stay paired.
    if (!renderer || !renderer->Begin2d())
        return;
    renderer->FillRect(OC50::TRect(0, 0, kScreenWidth, kScreenHeight), OC50::TColor(0.0f, 0.0f, 0.0f, 1.0f));
    renderer->End2d();
}

void TCustomLoader::PostDraw() {
    OC50::TRenderer* renderer = OC50::TRenderer::GetInstance();
    if (!renderer || !m_progressSprite || !renderer->Begin2d())
        return;
    // Set afresh at each draw from the current progress, so the loader keeps no copy that could
    // fall behind.
    SetSpriteProgress(m_progressSprite, CurrentProgress(), true);
    m_progressSprite->Draw(OC50::TDrawSpec(OC50::TVec2(0.0f, 0.0f), 1.0f, 1.0f, 0), -1);
    renderer->End2d();
}

bool TCustomLoader::OnTimer() {
    if (m_swapped)
        return true;
    if (TResourceManager* resources = TResourceManager::GetInstance())
        resources->LoadStep();
    // Read after the load step, so the step that finishes the loading also swaps. The comparison
    // is exact: 0.999 goes on loading.
    if (CurrentProgress() == 1.0f) {
        // Set before the script runs, so a timer step that came in meanwhile would return at the
        // top. The rest of this step uses no member.
        m_swapped = true;
        SwapToGamePart();
    }
    if (OC50::TWindowManager* manager = OC50::TWindowManager::Instance())
        manager->Invalidate();
    return true;
}

const char* TCustomLoader::GetGamePartScript(int32_t part) {
    // The table has seven entries: 6 gives the cut scene, while -1 and 7 give null.
    if (part < 0 || part >= int32_t(std::size(kGamePartScripts)))
        return nullptr;
    return kGamePartScripts[part];
}

void TCustomLoader::SwapToGamePart() {
    const char* script = GetGamePartScript(TGlobals::GetInstance()->GetGamePart());
    OC50::TWindowManager* manager = OC50::TWindowManager::Instance();
    OC50::TWindowScript* lua = manager ? manager->GetScript() : nullptr;
    if (script && lua)
        lua->DoLuaString(script, -1);
}

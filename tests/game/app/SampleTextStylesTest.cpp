// The sample menu and pause dialog through the running game: every text window takes the face,
// size and alignment of its style, and every face names a font file the game can open (a face
// that opens nothing falls back silently to the body font).
#include "core/foundation/TFile.h"
#include "core/render/TTextGraphic.h"
#include "core/shell/TPlatform.h"
#include "core/windows/TModalWindow.h"
#include "core/windows/TText.h"
#include "core/windows/TWindowManager.h"
#include "game/GameRun.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using namespace qzgametest;

OC50::TModalWindow* TopModal() { return OC50::TPlatform::GetInstance()->GetWindowManager()->GetTopModal(); }

// "face size alignment" of a text window found by a path of names under the top modal.
std::string TextLook(const std::vector<const char*>& path) {
    OC50::TWindow* window = TopModal();
    for (const char* name : path)
        window = window ? window->FindChild(name, -1) : nullptr;
    auto* text = dynamic_cast<OC50::TText*>(window);
    OC50::TTextGraphic* graphic = text ? text->GetTextGraphic() : nullptr;
    if (!graphic)
        return std::string(path.back()) + ": no text";
    const OC50::TString face = graphic->GetFontName();
    OC50::TFile* file = OC50::FileOpen(face, OC50::FileModeRead);
    const bool opens = file != nullptr;
    OC50::FileClose(file);
    return Str(face) + (opens ? "" : " (missing)") + " " + std::to_string(graphic->GetFontSize()) + " " +
           std::to_string(graphic->GetAlignment());
}

class SampleTextStylesTest : public GameRun {};

TEST_F(SampleTextStylesTest, MenuAndPauseTextsTakeTheirStylesFaces) {
    Probe probe;
    probe.closes = 0;
    std::vector<std::string> menu;
    std::string pauseTitle;
    probe.steps.push_back([] { return TopModal() && TopModal()->FindChild("mainmenu", -1); });
    probe.steps.push_back([&] {
        for (const char* name : {"title", "welcome", "maxlevel"})
            menu.push_back(TextLook({name}));
        for (const char* button : {"play", "quit"})
            menu.push_back(TextLook({button, "label"}));
        SendActivate(false);
        return true;
    });
    probe.steps.push_back([&, frames = 0]() mutable {
        if (!TopModal() || !TopModal()->FindChild("pause", -1))
            return ++frames > 100;
        pauseTitle = TextLook({"pause", "title"});
        return true;
    });
    AddQuitSteps(probe);
    EXPECT_EQ(0, Run(probe));
    EXPECT_EQ((std::vector<std::string>{
                  "fonts/title.mvec 48 1",
                  "fonts/bold.mvec 26 5",
                  "fonts/bold.mvec 26 5",
                  "fonts/bold.mvec 22 5",
                  "fonts/bold.mvec 22 5",
              }),
              menu);
    EXPECT_EQ("fonts/title.mvec 48 1", pauseTitle);
}

} // namespace

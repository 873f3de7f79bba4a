// Every tutorial bubble of the sample, made by the running game from its hint files: its text,
// laid out in the bubble's text box, fits the box whole. The box clips what does not fit, so a
// line too many never shows, and the player reads half a sentence.
#include "core/render/TTextGraphic.h"
#include "core/sprites/TTextSprite.h"
#include "game/DrawnSprites.h"
#include "game/GameRun.h"
#include "game/screens/hints/TPanelHint.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>
#include <tinyxml.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

namespace {

using namespace qzgametest;

// Each <panel> under the element, at any depth, in document order.
void CollectPanels(const TiXmlElement* element, std::vector<const TiXmlElement*>& panels) {
    for (const TiXmlElement* child = element->FirstChildElement(); child; child = child->NextSiblingElement()) {
        if (child->ValueStr() == "panel")
            panels.push_back(child);
        else
            CollectPanels(child, panels);
    }
}

class HintTextContentTest : public GameRun {};

TEST_F(HintTextContentTest, EveryBubblesTextFitsItsBox) {
    namespace fs = std::filesystem;
    std::vector<std::string> files;
    for (const fs::directory_entry& entry : fs::directory_iterator(std::string(QZ_STAGE_DIR) + "/assets/config/hints"))
        if (entry.path().extension() == ".xml")
            files.push_back(entry.path().string());
    std::sort(files.begin(), files.end());
    ASSERT_FALSE(files.empty());

    std::vector<std::string> problems;
    int checked = 0;
    Probe probe;
    probe.closes = 0;
    // Once the menu is up, the strings and the bubbles' look are the game's own.
    probe.steps.push_back([] { return TopModalChild("mainmenu") != nullptr; });
    probe.steps.push_back([&] {
        for (const std::string& path : files) {
            TiXmlDocument document;
            const std::string text = qztest::ReadFile(path);
            document.Parse(text.c_str());
            if (!document.RootElement()) {
                problems.push_back(path + ": unreadable");
                continue;
            }
            std::vector<const TiXmlElement*> panels;
            CollectPanels(document.RootElement(), panels);
            for (const TiXmlElement* element : panels) {
                const char* label = element->Attribute("label");
                const std::string where = fs::path(path).filename().string() + " " + (label ? label : "(no label)");
                TPanelHint panel(element);
                const OC50::TTextSpritePtr sprite = qzgametest::DrawnChildOf<OC50::TTextSprite>(panel.GetPanelSprite());
                const OC50::TTextGraphic* graphic = sprite ? sprite->GetTextGraphic() : nullptr;
                if (!graphic) {
                    problems.push_back(where + ": no text");
                    continue;
                }
                ++checked;
                if (graphic->GetText().IsEmpty())
                    problems.push_back(where + ": empty");
                else if (graphic->GetBottomScrollLine(1.0f) != 0)
                    problems.push_back(where + ": " + std::to_string(graphic->GetLineCount()) + " lines in a box of " +
                                       std::to_string(graphic->GetHeight()) + " px");
            }
        }
        return true;
    });
    AddQuitSteps(probe);
    EXPECT_EQ(0, Run(probe));
    EXPECT_EQ(std::vector<std::string>(), problems);
    EXPECT_GE(checked, 12);
}

} // namespace

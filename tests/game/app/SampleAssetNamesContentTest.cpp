// The staged sample tree against the names its own XML and Lua give: every asset name (a quoted
// Lua string or an XML attribute or text shaped like a path, "{world}" standing for world01)
// names a staged file, as the engine finds it (with or without one of the extensions it tries,
// from the asset folder or from the naming file's folder); every animation's image lies beside
// it; and no XML but an animation's shares its base name with an image, which would make the
// resource manager take it for one.
#include "core/foundation/TAssetManager.h"
#include "platform/gpu/golden_image.h"

#include <gtest/gtest.h>
#include <tinyxml.h>

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <fstream>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

std::string Lower(std::string text) {
    std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return char(std::tolower(c)); });
    return text;
}

// What looks like an asset path: at least one '/', only the characters names are made of, and
// nothing of a sentence or an address (blanks, ':').
bool IsPathShaped(const std::string& text) {
    if (text.find('/') == std::string::npos || text[0] == '/')
        return false;
    return std::all_of(text.begin(), text.end(), [](unsigned char c) {
        return std::isalnum(c) || c == '_' || c == '.' || c == '/' || c == '-' || c == '{' || c == '}';
    });
}

// The quoted strings of Lua source, comments left out.
std::vector<std::string> LuaStrings(const std::string& source) {
    std::vector<std::string> strings;
    const auto longBracket = [&source](size_t at, size_t* level) {
        // "[[", "[=[" ...: answers whether one starts at `at`.
        if (at >= source.size() || source[at] != '[')
            return false;
        size_t i = at + 1;
        while (i < source.size() && source[i] == '=')
            ++i;
        *level = i - at - 1;
        return i < source.size() && source[i] == '[';
    };
    const auto skipLong = [&source](size_t at, size_t level) {
        const std::string close = "]" + std::string(level, '=') + "]";
        const size_t end = source.find(close, at);
        return end == std::string::npos ? source.size() : end + close.size();
    };
    size_t i = 0;
    while (i < source.size()) {
        const char c = source[i];
        size_t level = 0;
        if (c == '-' && i + 1 < source.size() && source[i + 1] == '-') {
            if (longBracket(i + 2, &level))
                i = skipLong(i + 2, level);
            else
                i = std::min(source.size(), source.find('\n', i) == std::string::npos ? source.size() : source.find('\n', i));
        } else if (c == '\'' || c == '"') {
            std::string text;
            for (++i; i < source.size() && source[i] != c && source[i] != '\n'; ++i) {
                if (source[i] == '\\' && i + 1 < source.size())
                    ++i;
                text += source[i];
            }
            ++i;
            strings.push_back(text);
        } else if (longBracket(i, &level)) {
            i = skipLong(i, level);
        } else {
            ++i;
        }
    }
    return strings;
}

void CollectXmlValues(const TiXmlNode* node, std::vector<std::string>& out) {
    for (const TiXmlNode* child = node->FirstChild(); child; child = child->NextSibling()) {
        if (const TiXmlElement* element = child->ToElement()) {
            for (const TiXmlAttribute* a = element->FirstAttribute(); a; a = a->Next())
                out.push_back(a->Value());
            CollectXmlValues(element, out);
        } else if (const TiXmlText* text = child->ToText()) {
            out.push_back(text->Value());
        }
    }
}

// The root of an animation's description: an "img" and a list of frames.
const TiXmlElement* AnimationImage(const TiXmlDocument& document) {
    const TiXmlElement* root = document.RootElement();
    const TiXmlElement* img = root ? root->FirstChildElement("img") : nullptr;
    const TiXmlElement* frames = root ? root->FirstChildElement("framelist") : nullptr;
    if (!img || !frames || !frames->FirstChildElement("frame"))
        return nullptr;
    return img;
}

class SampleAssetNamesContentTest : public testing::Test {
protected:
    void SetUp() override {
        m_root = fs::path(QZ_STAGE_DIR) / "assets";
        for (const fs::directory_entry& entry : fs::recursive_directory_iterator(m_root)) {
            const std::string relative = Lower(fs::relative(entry.path(), m_root).generic_string());
            (entry.is_directory() ? m_folders : m_files).insert(relative);
        }
    }

    bool Resolves(std::string name, const std::string& namingFolder) const {
        name = Lower(name);
        for (size_t at = name.find("{world}"); at != std::string::npos; at = name.find("{world}"))
            name.replace(at, 7, "world01");
        for (const std::string& base : {std::string(), namingFolder.empty() ? std::string() : namingFolder + "/"}) {
            const std::string path = base + name;
            if (!path.empty() && path.back() == '/') {
                if (m_folders.count(path.substr(0, path.size() - 1)))
                    return true;
                continue;
            }
            if (m_files.count(path))
                return true;
            for (const char* extension : OC50::TAssetManager::kProbeExtensions)
                if (m_files.count(path + extension))
                    return true;
        }
        return false;
    }

    fs::path m_root;
    std::set<std::string> m_files;
    std::set<std::string> m_folders;
};

TEST_F(SampleAssetNamesContentTest, EveryAssetNameOfTheStagedXmlAndLuaResolves) {
    std::vector<std::string> unresolved;
    int names = 0;
    int luaFiles = 0;
    int xmlFiles = 0;
    for (const std::string& file : m_files) {
        const std::string extension = fs::path(file).extension().string();
        // The player's texts are no asset names, even where they hold a '/'.
        if ((extension != ".lua" && extension != ".xml") || file == "strings.xml")
            continue;
        const std::string folder = fs::path(file).parent_path().generic_string();
        std::vector<std::string> values;
        if (extension == ".lua") {
            ++luaFiles;
            std::ifstream in(m_root / file, std::ios::binary);
            std::ostringstream source;
            source << in.rdbuf();
            values = LuaStrings(source.str());
        } else {
            ++xmlFiles;
            TiXmlDocument document;
            if (!document.LoadFile((m_root / file).string().c_str())) {
                unresolved.push_back(file + ": does not parse");
                continue;
            }
            CollectXmlValues(&document, values);
            if (const TiXmlElement* img = AnimationImage(document))
                for (const char* attribute : {"name", "mask"})
                    if (const char* image = img->Attribute(attribute); image && *image) {
                        ++names;
                        if (!m_files.count(Lower((folder.empty() ? "" : folder + "/") + image)))
                            unresolved.push_back(file + ": animation image " + image);
                    }
        }
        for (const std::string& value : values)
            if (IsPathShaped(value)) {
                ++names;
                if (!Resolves(value, folder))
                    unresolved.push_back(file + ": " + value);
            }
    }
    EXPECT_EQ(std::vector<std::string>(), unresolved);
    // The tree holds scripts, configuration and names at all: the walk saw them.
    EXPECT_GT(luaFiles, 10);
    EXPECT_GT(xmlFiles, 10);
    EXPECT_GT(names, 40);
}

TEST_F(SampleAssetNamesContentTest, NoXmlButAnAnimationsSharesItsBaseNameWithAnImage) {
    std::vector<std::string> clashes;
    int animations = 0;
    for (const std::string& file : m_files) {
        const fs::path path(file);
        if (path.extension() != ".xml")
            continue;
        const std::string base = fs::path(path).replace_extension().generic_string();
        if (!m_files.count(base + ".png") && !m_files.count(base + ".jpg"))
            continue;
        TiXmlDocument document;
        if (document.LoadFile((m_root / file).string().c_str()) && AnimationImage(document))
            ++animations;
        else
            clashes.push_back(file);
    }
    EXPECT_EQ(std::vector<std::string>(), clashes);
    EXPECT_GE(animations, 2) << "the sample's frame sheets";
}

// A generated image that draws nothing (a shape walked the wrong way round once left the cursor
// fully transparent) is a staged file like any other, so the name checks cannot see it.
TEST_F(SampleAssetNamesContentTest, EveryStagedPngShowsSomething) {
    std::vector<std::string> empty;
    int images = 0;
    for (const fs::directory_entry& entry : fs::recursive_directory_iterator(m_root)) {
        if (Lower(entry.path().extension().string()) != ".png")
            continue;
        const std::string file = fs::relative(entry.path(), m_root).generic_string();
        qztest::Image image;
        ASSERT_TRUE(qztest::ReadPng(entry.path().string(), image)) << file;
        ++images;
        if (std::none_of(image.pixels.begin(), image.pixels.end(), [](uint32_t argb) { return (argb >> 24) != 0; }))
            empty.push_back(file);
    }
    EXPECT_EQ(std::vector<std::string>(), empty);
    EXPECT_GT(images, 20);
}

// Every string label the scripts ask for by name ("GetStringXML( 'label' ...") and every label,
// "text_label" and "text_description" of the XML configuration is a row of strings.xml, whose
// first cell is the label: a label in the wrong cell reads "#####" on the screen.
TEST_F(SampleAssetNamesContentTest, EveryStringLabelTheScriptsAndConfigurationNameIsARow) {
    std::set<std::string> labels;
    {
        std::ifstream in(m_root / "strings.xml", std::ios::binary);
        std::ostringstream text;
        text << in.rdbuf();
        const std::string sheet = text.str();
        const std::regex row("<Row>([\\s\\S]*?)</Row>");
        const std::regex cell("<Data[^>]*>([^<]*)</Data>");
        for (std::sregex_iterator r(sheet.begin(), sheet.end(), row), end; r != end; ++r) {
            const std::string body = (*r)[1];
            std::smatch first;
            if (std::regex_search(body, first, cell))
                labels.insert(first[1]);
        }
    }
    ASSERT_GT(labels.size(), 100u);
    const std::regex luaLabel("GetStringXML\\(\\s*'([^']*)'\\s*[,)]");
    const std::regex xmlLabel("\\b(?:text_label|text_description|label)=\"([^\"]*)\"");
    std::vector<std::string> missing;
    int named = 0;
    for (const std::string& file : m_files) {
        const std::string extension = fs::path(file).extension().string();
        const bool lua = extension == ".lua";
        if ((!lua && extension != ".xml") || file == "strings.xml")
            continue;
        std::ifstream in(m_root / file, std::ios::binary);
        std::ostringstream text;
        text << in.rdbuf();
        const std::string source = text.str();
        for (std::sregex_iterator m(source.begin(), source.end(), lua ? luaLabel : xmlLabel), end; m != end; ++m) {
            ++named;
            if (!labels.count((*m)[1]))
                missing.push_back(file + ": " + std::string((*m)[1]));
        }
    }
    EXPECT_EQ(std::vector<std::string>(), missing);
    EXPECT_GT(named, 50);
}

// The checks themselves on a few names, so that a rule that stopped matching cannot pass a tree.
TEST(SampleAssetNamesRules, PathShapesAndLuaStrings) {
    EXPECT_TRUE(IsPathShaped("surfaces/menu_background"));
    EXPECT_TRUE(IsPathShaped("game/{world}/bar.png"));
    EXPECT_TRUE(IsPathShaped("buttons/"));
    EXPECT_FALSE(IsPathShaped("https://example.com/games"));
    EXPECT_FALSE(IsPathShaped("Sound on/off"));
    EXPECT_FALSE(IsPathShaped("config/hints/level%02d.xml"));
    EXPECT_FALSE(IsPathShaped("/etc/passwd"));
    EXPECT_FALSE(IsPathShaped("level_panel"));
    EXPECT_EQ((std::vector<std::string>{"a/b", "c\"d", "e/f", "g"}),
              LuaStrings("x = 'a/b' -- 'not/this'\n--[[ 'nor/this' ]] y = \"c\\\"d\" --[==[ ]] ]==] z = { 'e/f', [[h/i]], \"g\" }"));
}

}  // namespace

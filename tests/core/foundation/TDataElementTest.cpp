// The data element hands out an attribute's text only through a reader that says what the text
// is, and numbers only through the range readers: what it no longer offers does not compile, and
// each named reader reads the file's text as it stands and counts the name as asked.
#include "core/foundation/TDataElement.h"
#include "core/foundation/TXmlDocument.h"
#include "core/foundation/data_ranges.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace OC50;

namespace {

// No text that is only "the attribute's", nor the element's enclosed text as such, nor the range
// readers' own way to the text.
template <class T>
concept HandsOutAttributeText = requires(const T& e) { e.Attribute("x"); };
template <class T>
concept HandsOutEnclosedText = requires(const T& e) { e.GetText(); };
template <class T>
concept HandsOutRawText = requires(const T& e) { e.RawAttribute("x"); };
template <class T>
concept HandsOutValue = requires(const T& a) { a.Value(); };
static_assert(!HandsOutAttributeText<TDataElement>);
static_assert(!HandsOutEnclosedText<TDataElement>);
static_assert(!HandsOutRawText<TDataElement>);
static_assert(!HandsOutValue<TDataAttribute>);
// What stays: the element's name, and an attribute's name as a reader goes through them all.
static_assert(HandsOutValue<TDataElement>);
static_assert(requires(const TDataAttribute& a) { a.Name(); });

TEST(TDataElement, EachNamedReaderReadsTheTextAsTheFileHasItAndAsksTheName) {
    TXmlDocument document;
    document.Parse(R"(<look image="hud/clock.png" label="hint_01" list="1,2;3,4" lua="gActive = true;"
                           empty="" misspelt="x">print("enclosed")</look>)");
    TDataReading reading;
    const TDataElement look(document.RootElement());
    using TReader = TString (TDataElement::*)(const char*) const;
    const struct {
        TReader read;
        const char* name;
        const char* text;
    } rows[] = {
        {&TDataElement::FileText, "image", "hud/clock.png"},
        {&TDataElement::KeyText, "label", "hint_01"},
        {&TDataElement::ListText, "list", "1,2;3,4"},
        {&TDataElement::ScriptText, "lua", "gActive = true;"},
        {&TDataElement::QuotedText, "empty", ""},
        {&TDataElement::KeyText, "missing", ""},
    };
    for (const auto& row : rows)
        EXPECT_STREQ(row.text, (look.*row.read)(row.name).CStr()) << row.name;
    EXPECT_STREQ("print(\"enclosed\")", look.ScriptText().CStr());
    // Given (an empty text too), and given with a text.
    EXPECT_TRUE(look.Has("empty"));
    EXPECT_FALSE(look.HasText("empty"));
    EXPECT_TRUE(look.HasText("image"));
    EXPECT_FALSE(look.Has("absent"));
    EXPECT_FALSE(look.HasText("absent"));
    // Every name read, asked for, is known: only the one no reader asked is left.
    std::vector<std::string> unknown;
    for (const TDataReading::TUnknown& u : reading.Unknown(look))
        unknown.push_back(u.name.CStr());
    EXPECT_EQ(unknown, std::vector<std::string>{"misspelt"});
    // No element: every reader reads nothing.
    const TDataElement none;
    EXPECT_STREQ("", none.KeyText("image").CStr());
    EXPECT_STREQ("", none.ScriptText().CStr());
    EXPECT_FALSE(none.Has("image"));
}

} // namespace

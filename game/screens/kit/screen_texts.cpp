/*
 * Formats the names, layout keys and Lua texts from which a screen has its widgets made or a
 * script function called; nothing is run here. Most dialog texts take their arguments into the Lua
 * source as they stand, so a caller must pass values that fit the quotes or the expression around
 * them. The names in the player choice are the exception and go through LuaStringLiteral first.
 */
#include "game/screens/kit/screen_texts.h"

#include <cstdio>
#include <string>

using OC50::TString;

// The format must take two integers, the world and then the number: "w%d_lvl_%.02d_x" with 2 and 7
// gives "w2_lvl_07_x".
TString MetaMapKey(const char* format, int world, int number) { return TString::Format(format, world, number); }

TString MetaMapLevelButtonName(int level) { return TString::Format("lvl_btn_%d", level); }

TString MetaMapPhotoName(int photo) { return TString::Format("photo_%02d", photo); }

// The label is what shows and the level is what a click selects. Graphics and font go in without
// quotes, as Lua names that must already be defined, and font and label are passed twice because
// the Text child needs them too.
TString MetaMapLevelButtonText(const TString& name, int x, int y, const TString& graphics, const TString& font,
                               int label, int level) {
    // The button draws no label of its own: the number is its "label" child, in the look's font.
    return TString::Format("MakeDialog{  \nSetStyle(MetaMapLevelButtonStyle),    Button{  \n"
                           "          name='%s',x=%d,y=%d,type=kRadio,graphics=%s,font=%s,"
                           "          label='#'..'%d',          command= function() SelectLevel(%d); end, "
                           "          Text{ name='label', x=0, y=0, w=64, h=64, font=%s, label='%d' }"
                           "          }; \n} \n",
                           name, x, y, graphics, font, label, level, font, label);
}

TString MetaMapPhotoText(const TString& name, int x, int y, const TString& image) {
    return TString::Format("MakeDialog{  \n    Bitmap{  \n          name='%s',x=%d,y=%d,          image='%s',"
                           "          }; \n} \n",
                           name, x, y, image);
}

TString TrophyOkButtonText(int x, int y) {
    return TString::Format("MakeDialog{  \nSetStyle(TrophyButtonStyle),    Button{  \n"
                           "          name='trophy_ok',x=%d,y=%d,"
                           "          command=function() TrophyButtonOkClick(); end          }; \n} \n",
                           x, y);
}

TString HintButtonText(int x, int y, const TString& action) {
    return TString::Format("MakeDialog{  \nSetStyle(HintButtonStyle),    Button{  \n"
                           "          name='hint_button',x=%d,y=%d,"
                           "          command= function() %s; end          }; \n} \n",
                           x, y, action);
}

TString LuaStringLiteral(const TString& text) {
    std::string out = "\"";
    for (const char ch : OC50::ToStdString(text)) {
        // Unsigned, since a signed byte from 128 up would be negative and fall under the test for
        // control characters; this way it passes through unchanged.
        const auto byte = static_cast<unsigned char>(ch);
        switch (byte) {
        case '"': out += "\\\""; break;
        case '\\': out += "\\\\"; break;
        case '\n': out += "\\n"; break;
        case '\r': out += "\\r"; break;
        default:
            if (byte < 32 || byte == 127) {
                // Three digits, so that a digit after it is not read into the escape.
                char escape[8];
                // Lua reads this escape as decimal: a tab, byte 9, becomes \009.
                std::snprintf(escape, sizeof escape, "\\%03u", static_cast<unsigned>(byte));
                out += escape;
            } else {
                out += ch;
            }
        }
    }
    out += '"';
    return TString(out.c_str(), static_cast<int>(out.size()));
}

TString UpdatePlayerChoicesText(int current, int count, const std::vector<TString>& names) {
    std::string table = "{";
    // Every name is followed by a comma, the last one too, which Lua allows in a table: A and B
    // give {"A","B",} and no names give {}.
    for (const TString& name : names)
        table += OC50::ToStdString(LuaStringLiteral(name)) + ",";
    table += "}";
    // The table is an argument and not part of the format, so a percent sign in a name stays plain
    // text.
    return TString::Format("UpdatePlayerChoices( %d, %d, %s )", current, count, TString(table.c_str()));
}

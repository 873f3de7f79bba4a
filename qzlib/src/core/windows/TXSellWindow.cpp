/*
 * Fills a cross-sell panel from an XML file and opens the pages it names. Init stores the file's
 * path, SetupXSell reads the file, writes texts into the child windows, remembers the links and
 * hides children without an entry, and LaunchGameLink later hands a remembered link to the
 * platform. Both of the latter are bound for Lua in the constructor. Until SetupXSell has read a
 * file, the links are empty texts, so it has to run before a launch can lead anywhere.
 */
#include "core/windows/TXSellWindow.h"

#include "core/foundation/TXmlDocument.h"
#include "core/foundation/log.h"
#include "core/shell/TPlatform.h"
#include "core/windows/TText.h"
#include "core/windows/TWindowManager.h"
#include "core/windows/TWindowScript.h"
#include "core/windows/TWindowStyle.h"

#include <cctype>

namespace OC50 {

namespace {

// A text of the cross-sell document, shown or followed as it stands; "" when missing.
TString InfoText(const TiXmlElement* element, const char* name) {
    const char* value = element ? element->Attribute(name) : nullptr;
    return value ? TString(value) : TString();
}

// Six hexadecimal digits, or the usual blue: nothing else may reach the mark-up's quotes.
TString LinkColour(const TString& colour) {
    // The length test comes first, so the loop reads exactly the six bytes that exist. "00ff7f"
    // passes; "#00ff7f" has seven bytes and "00ff7g" a non-digit, so both give the default, as
    // does a missing attribute.
    if (colour.ByteLength() != 6) return "003cff";
    const char* p = colour.CStr();
    for (int i = 0; i < 6; ++i)
        if (!std::isxdigit(static_cast<unsigned char>(p[i]))) return "003cff";
    return colour;
}

void Hide(TWindow* window) {
    if (window) window->SetVisible(false);
}

} // namespace

TWindow* TXSellWindow::Create() {
    return new TXSellWindow();
}

TClassId TXSellWindow::ClassId() {
    // The address of Create serves both as the class's identity in IsKindOf and as the creator
    // that TWindowScript registers under a name.
    return reinterpret_cast<TClassId>(&TXSellWindow::Create);
}

TXSellWindow::TXSellWindow() {
    TWindowManager* manager = TWindowManager::Instance();
    TWindowScript* script = manager ? manager->GetScript() : nullptr;
    // Without a manager, script or state the panel is still built, only with nothing bound.
    if (lua_State* L = script ? script->GetOwnState() : nullptr) {
        LuaBindMember(L, "SetupXSell", this, &TXSellWindow::SetupXSell);
        LuaBindMember(L, "LaunchGameLink", this, &TXSellWindow::LaunchGameLink);
    }
}

const char* TXSellWindow::GetClassName() const {
    return "TXSellWindow";
}

bool TXSellWindow::IsKindOf(TClassId id) const {
    return id == ClassId() || TWindow::IsKindOf(id);
}

bool TXSellWindow::IsA(TClassId id) const {
    return IsKindOf(id);
}

void TXSellWindow::Init(TWindowStyle& style) {
    TWindow::Init(style);
    mConfigPath = style.GetString("config", "xsell/xsell.xml");
    mAutoExpand = style.GetBool("autoexpand", false);
}

void TXSellWindow::SetupXSell() {
    TXmlDocument document;
    // A file that fails to load or has no "xsell" root leaves n at 0, so the loop further down
    // hides every numbered child.
    const TiXmlElement* root = document.LoadFile(mConfigPath) ? document.FirstChildElement("xsell") : nullptr;
    int n = 0;
    if (root) {
        for (const TiXmlElement* info = root->FirstChildElement("gameinfo"); info;
             info = info->NextSiblingElement("gameinfo")) {
            // Tested before counting, so n never exceeds kEntries and the index n - 1 stays inside
            // mGameLinks.
            if (n == kEntries) {
                WriteLog(TString::Format(
                    "Warning: TXSellWindow: %s has more than %d gameinfo entries; the rest are ignored", mConfigPath,
                    kEntries));
                break;
            }
            ++n;
            const TString button = TString::FormatPrintf("xsellbutton%d", n);
            if (TText* text = CastToText(FindChild(TString::FormatPrintf("descrip%d", n), -1))) {
                TString shown = InfoText(info, "description");
                const TString linkText = InfoText(info, "linktext");
                // The anchor's id is the name of the entry's button, such as "xsellbutton3" for
                // the third.
                if (linkText.IsNotEmpty())
                    shown += TString(" <u><font color=\"") + LinkColour(InfoText(info, "color")) + "\"><a id='" +
                             button + "'>" + linkText + "</a></font></u>";
                text->SetText(shown);
            }
            mGameLinks[static_cast<size_t>(n - 1)] = InfoText(info, "link");
        }
        if (const TiXmlElement* site = root->FirstChildElement("sitelink"))
            mSiteLink = InfoText(site, "link");
        else
            Hide(FindChild("gamesite", -1));
        if (const TiXmlElement* centre = root->FirstChildElement("centertext")) {
            if (TText* text = CastToText(FindChild("centertext1", -1))) text->SetText(InfoText(centre, "text1"));
            if (TText* text = CastToText(FindChild("centertext2", -1))) text->SetText(InfoText(centre, "text2"));
        }
    }
    // Runs one past kEntries, which Hide allows since it ignores a null window. With three entries
    // it hides numbers 4 to 8.
    for (int i = n + 1; i <= kEntries + 1; ++i) {
        Hide(FindChild(TString::FormatPrintf("descrip%d", i), -1));
        Hide(FindChild(TString::FormatPrintf("xsellbutton%d", i), -1));
    }

    std::vector<TString> names;
    for (int i = 1; i <= kEntries; ++i) names.push_back(TString::FormatPrintf("xsellbutton%d", i));
    for (const char* name : {"sitelogo", "quazeltonlogo", "gamesite"}) names.emplace_back(name);
    for (const TString& name : names) {
        TWindow* window = FindChild(name, -1);
        if (!window) continue;
        TRect r = window->GetGlobalRect();
        if (mAutoExpand && window->GetParent()) {
            TPoint topLeft(r.left, r.top), bottomRight(r.right, r.bottom);
            window->GetParent()->ScreenToClient(topLeft);
            window->GetParent()->ScreenToClient(bottomRight);
            r = TRect(topLeft.x, topLeft.y, bottomRight.x, bottomRight.y);
        }
        // Shifts the window by half its size, so its centre lands on its former top left corner:
        // left 100 and right 180 give 60.
        window->SetPosition(r.left - (r.right - r.left) / 2, r.top - (r.bottom - r.top) / 2);
    }
}

void TXSellWindow::LaunchGameLink(int entry) {
    TPlatform* platform = TPlatform::GetInstance();
    if (!platform) return;
    // The range check guards the array, as the number comes from Lua.
    if (entry == 0)
        platform->OpenUrl(mSiteLink);
    else if (entry >= 1 && entry <= kEntries)
        platform->OpenUrl(mGameLinks[static_cast<size_t>(entry - 1)]);
}

} // namespace OC50

#pragma once

#include "core/windows/TWindow.h"
#include "core/windows/lua_binding.h"

#include <array>

namespace OC50 {

// A panel advertising other games: its children ("descrip1".."descrip7", "xsellbutton1"..,
// "gamesite", the logos, "centertext1/2") are described in Lua; what they say comes from an
// XML configuration. Lua fills it with "SetupXSell" and opens a page with "LaunchGameLink".
class TXSellWindow : public TWindow, public TLuaBindable {
public:
    static constexpr int kEntries = 7;

    static TWindow* Create();
    static TClassId ClassId();

    // Binds "SetupXSell" and "LaunchGameLink" to this panel in the window manager's script.
    TXSellWindow();

    const char* GetClassName() const override;
    bool IsKindOf(TClassId id) const override;
    bool IsA(TClassId id) const override;
    // "config" (default "xsell/xsell.xml") and "autoexpand".
    void Init(TWindowStyle& style) override;

    void SetupXSell();
    // 0 opens the site, 1 to 7 that entry's game; any other number opens nothing.
    void LaunchGameLink(int entry);

    const TString& GetGameLink(int entry) const { return mGameLinks[static_cast<size_t>(entry - 1)]; }
    const TString& GetSiteLink() const { return mSiteLink; }

private:
    std::array<TString, kEntries> mGameLinks;
    TString mSiteLink;
    TString mConfigPath = "xsell/xsell.xml";
    bool mAutoExpand = false;
};

} // namespace OC50

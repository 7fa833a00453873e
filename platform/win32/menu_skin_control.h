// The menu-skin control: a unit with no window of its own that owner-draws its
// window's menu bar and popups in the skin's colours and font.
#pragma once

#include "platform/menu_skin.h"
#include "platform/win32/gdi.h"
#include "platform/win32/unit.h"

#include <map>
#include <optional>
#include <string>

namespace qelvora::win32 {

// The version of Windows the program runs on, as the kernel reports it.
WindowsVersion runningWindowsVersion();

class MenuSkinControl : public Unit {
public:
    static constexpr int kPopupItemHeight = 22;
    static constexpr int kSeparatorHeight = 5;
    static constexpr int kTextIndent = 8;  // from the icon column in popups, from each side on the bar
    static constexpr int kShadowWidth = 3;

    MenuSkinControl(const MenuSkinSettings& settings, const WindowsVersion& version);
    HWND unitWindow() const override { return nullptr; }

    // Takes over the window's menu: the entries the skin owns become owner-drawn.
    void attach(HWND window);
    // After the system has painted the window's frame: the bar colour right of
    // the last entry, for systems that fill the bar in their own colour and
    // ignore the menu's background brush.
    void paintBarBeyondEntries() const;

    // Answers for the skin's own entries only; false or nothing for the others.
    bool measure(MEASUREITEMSTRUCT& item) const;
    bool draw(const DRAWITEMSTRUCT& item) const;
    // Owner-drawn entries have no mnemonics of the system's: Alt with a
    // marked letter finds its entry here.
    std::optional<LRESULT> menuChar(wchar_t key, HMENU menu) const;

private:
    struct Entry {
        std::wstring text;
        bool onBar = false;
        bool separator = false;
    };

    void takeOver(HMENU menu, bool bar);
    SIZE textSize(HDC dc, const std::wstring& text) const;
    void drawBarEntry(HDC dc, const RECT& rect, const Entry& entry, UINT state) const;
    void drawPopupItem(HDC dc, const RECT& rect, const Entry& entry, UINT state) const;
    void drawText(HDC dc, RECT rect, const Entry& entry, UINT state, UINT format) const;

    MenuSkin skin_;
    GdiObject<HFONT> font_;
    GdiObject<HBRUSH> barBrush_;
    GdiObject<HBRUSH> popupBrush_;
    HWND window_ = nullptr;
    std::map<UINT, Entry> entries_;  // by command number
};

}  // namespace qelvora::win32

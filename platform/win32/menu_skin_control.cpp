#include "platform/win32/menu_skin_control.h"

#include <cstddef>

namespace qelvora::win32 {

namespace {

TRIVERTEX vertex(LONG x, LONG y, const Colour& colour) {
    // GradientFill takes 16 bits a channel.
    return {x, y, static_cast<COLOR16>(colour.red << 8), static_cast<COLOR16>(colour.green << 8),
            static_cast<COLOR16>(colour.blue << 8), 0};
}

void fillGradient(HDC dc, const RECT& rect, const Gradient& gradient) {
    TRIVERTEX corners[2] = {vertex(rect.left, rect.top, gradient.from), vertex(rect.right, rect.bottom, gradient.to)};
    GRADIENT_RECT span{0, 1};
    GradientFill(dc, corners, 2, &span, 1, gradient.vertical ? GRADIENT_FILL_RECT_V : GRADIENT_FILL_RECT_H);
}

void frame(HDC dc, const RECT& rect, const Colour& colour) {
    GdiObject<HBRUSH> brush(CreateSolidBrush(colourRef(colour)));
    FrameRect(dc, &rect, brush.get());
}

// `colour` laid over what the rectangle shows, at `opacity` of 255.
void blendOver(HDC dc, const RECT& rect, const Colour& colour, int opacity) {
    BITMAPINFO info{};
    info.bmiHeader.biSize = sizeof(info.bmiHeader);
    info.bmiHeader.biWidth = 1;
    info.bmiHeader.biHeight = 1;
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    info.bmiHeader.biCompression = BI_RGB;
    void* bits = nullptr;
    GdiObject<HBITMAP> pixel(CreateDIBSection(dc, &info, DIB_RGB_COLORS, &bits, nullptr, 0));
    if (!pixel) return;
    *static_cast<DWORD*>(bits) = static_cast<DWORD>(colour.red) << 16 | colour.green << 8 | colour.blue;
    const HDC source = CreateCompatibleDC(dc);
    {
        Selection selected(source, pixel.get());
        const BLENDFUNCTION blend{AC_SRC_OVER, 0, static_cast<BYTE>(opacity), 0};
        AlphaBlend(dc, rect.left, rect.top, rect.right - rect.left, rect.bottom - rect.top, source, 0, 0, 1, 1, blend);
    }
    DeleteDC(source);
}

// CharUpper takes a single character in the low word of its pointer argument.
wchar_t upperCase(wchar_t c) {
    return static_cast<wchar_t>(
        reinterpret_cast<UINT_PTR>(CharUpperW(reinterpret_cast<LPWSTR>(static_cast<UINT_PTR>(c)))));
}

// The letter after the first single ampersand, upper-cased; 0 if none.
wchar_t mnemonicOf(const std::wstring& text) {
    for (std::size_t i = 0; i + 1 < text.size(); ++i) {
        if (text[i] != L'&') continue;
        if (text[i + 1] != L'&') return upperCase(text[i + 1]);
        ++i;  // "&&" is a plain ampersand
    }
    return 0;
}

GdiObject<HFONT> menuFont(const MenuSkinSettings& settings, const WindowsVersion& version) {
    if (MenuSkin::fontFor(version) == MenuFontChoice::Stored) return createFont(settings.font, DEFAULT_QUALITY);
    NONCLIENTMETRICSW metrics{};
    // The size without the field added in Vista, which every version accepts.
    metrics.cbSize = offsetof(NONCLIENTMETRICSW, iPaddedBorderWidth);
    if (!SystemParametersInfoW(SPI_GETNONCLIENTMETRICS, metrics.cbSize, &metrics, 0)) return nullptr;
    return GdiObject<HFONT>(CreateFontIndirectW(&metrics.lfMenuFont));
}

}  // namespace

WindowsVersion runningWindowsVersion() {
    // GetVersionEx is told to lie to programs without a compatibility manifest; the kernel's own call is not.
    using RtlGetVersionFunction = LONG(WINAPI*)(OSVERSIONINFOW*);
    OSVERSIONINFOW version{};
    version.dwOSVersionInfoSize = sizeof(version);
    const HMODULE ntdll = GetModuleHandleW(L"ntdll.dll");
    const auto rtlGetVersion =
        ntdll != nullptr ? reinterpret_cast<RtlGetVersionFunction>(
                               reinterpret_cast<void*>(GetProcAddress(ntdll, "RtlGetVersion")))
                         : nullptr;
    if (rtlGetVersion == nullptr || rtlGetVersion(&version) != 0) GetVersionExW(&version);
    return {version.dwPlatformId == VER_PLATFORM_WIN32_NT, static_cast<int>(version.dwMajorVersion),
            static_cast<int>(version.dwMinorVersion)};
}

MenuSkinControl::MenuSkinControl(const MenuSkinSettings& settings, const WindowsVersion& version)
    : skin_(settings),
      font_(menuFont(settings, version)),
      barBrush_(CreateSolidBrush(colourRef(skin_.barBackground()))),
      popupBrush_(CreateSolidBrush(colourRef(skin_.popupBackground()))) {}

void MenuSkinControl::attach(HWND window) {
    const HMENU bar = GetMenu(window);
    if (bar == nullptr) return;
    window_ = window;
    takeOver(bar, true);
    DrawMenuBar(window);
}

void MenuSkinControl::takeOver(HMENU menu, bool bar) {
    // The bar colour reaches right of the last entry only as the menu's own background.
    MENUINFO background{};
    background.cbSize = sizeof(background);
    background.fMask = MIM_BACKGROUND;
    background.hbrBack = bar ? barBrush_.get() : popupBrush_.get();
    SetMenuInfo(menu, &background);

    const int count = GetMenuItemCount(menu);
    for (int position = 0; position < count; ++position) {
        wchar_t text[256] = {};
        MENUITEMINFOW item{};
        item.cbSize = sizeof(item);
        item.fMask = MIIM_ID | MIIM_FTYPE | MIIM_STRING | MIIM_SUBMENU;
        item.dwTypeData = text;
        item.cch = static_cast<UINT>(std::size(text));
        if (!GetMenuItemInfoW(menu, static_cast<UINT>(position), TRUE, &item)) continue;
        if (item.hSubMenu != nullptr) takeOver(item.hSubMenu, false);
        if (!MenuSkin::ownsEntry(static_cast<int>(item.wID))) continue;
        entries_[item.wID] = Entry{text, bar, (item.fType & MFT_SEPARATOR) != 0};

        MENUITEMINFOW ownerDrawn{};
        ownerDrawn.cbSize = sizeof(ownerDrawn);
        ownerDrawn.fMask = MIIM_FTYPE;
        ownerDrawn.fType = item.fType | MFT_OWNERDRAW;
        SetMenuItemInfoW(menu, static_cast<UINT>(position), TRUE, &ownerDrawn);
    }
}

void MenuSkinControl::paintBarBeyondEntries() const {
    const HMENU bar = window_ != nullptr ? GetMenu(window_) : nullptr;
    const int count = bar != nullptr ? GetMenuItemCount(bar) : 0;
    if (count <= 0) return;
    MENUBARINFO info{};
    info.cbSize = sizeof(info);
    RECT lastEntry;
    RECT frame;
    if (!GetMenuBarInfo(window_, OBJID_MENU, 0, &info) || !GetMenuItemRect(window_, bar, count - 1, &lastEntry) ||
        !GetWindowRect(window_, &frame))
        return;
    // Screen coordinates to those of the window's own device context.
    RECT beyond{lastEntry.right, info.rcBar.top, info.rcBar.right, info.rcBar.bottom};
    OffsetRect(&beyond, -frame.left, -frame.top);
    if (beyond.left >= beyond.right) return;
    const HDC dc = GetWindowDC(window_);
    fillRect(dc, beyond, colourRef(skin_.barBackground()));
    ReleaseDC(window_, dc);
}

SIZE MenuSkinControl::textSize(HDC dc, const std::wstring& text) const {
    Selection selected(dc, font_ ? static_cast<HGDIOBJ>(font_.get()) : GetStockObject(DEFAULT_GUI_FONT));
    RECT bounds{};
    DrawTextW(dc, text.c_str(), static_cast<int>(text.size()), &bounds, DT_SINGLELINE | DT_CALCRECT);
    return {bounds.right - bounds.left, bounds.bottom - bounds.top};
}

bool MenuSkinControl::measure(MEASUREITEMSTRUCT& item) const {
    if (item.CtlType != ODT_MENU) return false;
    const auto found = entries_.find(item.itemID);
    if (found == entries_.end()) return false;
    const Entry& entry = found->second;
    const HDC dc = GetDC(window_);
    const SIZE text = textSize(dc, entry.text);
    ReleaseDC(window_, dc);
    if (entry.onBar) {
        item.itemWidth = static_cast<UINT>(text.cx + 2 * kTextIndent);
        item.itemHeight = static_cast<UINT>(GetSystemMetrics(SM_CYMENUSIZE));
    } else if (entry.separator) {
        item.itemWidth = static_cast<UINT>(MenuSkin::kIconColumnWidth);
        item.itemHeight = kSeparatorHeight;
    } else {
        item.itemWidth = static_cast<UINT>(MenuSkin::kIconColumnWidth + 3 * kTextIndent + text.cx);
        item.itemHeight = kPopupItemHeight;
    }
    return true;
}

bool MenuSkinControl::draw(const DRAWITEMSTRUCT& item) const {
    if (item.CtlType != ODT_MENU) return false;
    const auto found = entries_.find(item.itemID);
    if (found == entries_.end()) return false;
    if (found->second.onBar) {
        drawBarEntry(item.hDC, item.rcItem, found->second, item.itemState);
    } else {
        drawPopupItem(item.hDC, item.rcItem, found->second, item.itemState);
    }
    return true;
}

void MenuSkinControl::drawBarEntry(HDC dc, const RECT& rect, const Entry& entry, UINT state) const {
    if (state & ODS_SELECTED) {
        // Its popup is open: the column colours, a lightened frame and a shadow fading into the bar.
        RECT body = rect;
        body.right -= kShadowWidth;
        fillGradient(dc, body, skin_.openBarEntry());
        frame(dc, body, skin_.openBarEntryFrame());
        const auto shades = skin_.openBarEntryShadow();
        for (int i = 0; i < kShadowWidth; ++i) {
            const RECT line{body.right + i, rect.top, body.right + i + 1, rect.bottom};
            fillRect(dc, line, colourRef(shades[static_cast<std::size_t>(i)]));
        }
    } else if (state & ODS_HOTLIGHT) {
        fillGradient(dc, rect, skin_.hotBarEntry());
        frame(dc, rect, skin_.hotBarEntryFrame());
    } else {
        fillRect(dc, rect, colourRef(skin_.barBackground()));
    }
    drawText(dc, rect, entry, state, DT_CENTER);
}

void MenuSkinControl::drawPopupItem(HDC dc, const RECT& rect, const Entry& entry, UINT state) const {
    fillRect(dc, rect, colourRef(skin_.popupBackground()));
    RECT column = rect;
    column.right = rect.left + MenuSkin::kIconColumnWidth;
    fillGradient(dc, column, skin_.iconColumn());
    if (entry.separator) {
        const int middle = (rect.top + rect.bottom) / 2;
        const RECT line{column.right, middle, rect.right, middle + 1};
        fillRect(dc, line, colourRef(skin_.separatorLine()));
        return;
    }
    if (state & ODS_SELECTED) {
        blendOver(dc, rect, skin_.settings().selection, MenuSkin::kSelectionOpacity);
        frame(dc, rect, skin_.highlightedItemFrame());
    }
    RECT text = rect;
    text.left = column.right + kTextIndent;
    drawText(dc, text, entry, state, DT_LEFT);
}

void MenuSkinControl::drawText(HDC dc, RECT rect, const Entry& entry, UINT state, UINT format) const {
    Selection selected(dc, font_ ? static_cast<HGDIOBJ>(font_.get()) : GetStockObject(DEFAULT_GUI_FONT));
    SetBkMode(dc, TRANSPARENT);
    SetTextColor(dc, colourRef(skin_.text((state & (ODS_DISABLED | ODS_GRAYED)) != 0)));
    // The mnemonic is always underlined, whatever the keyboard cues setting says.
    DrawTextW(dc, entry.text.c_str(), static_cast<int>(entry.text.size()), &rect, DT_SINGLELINE | DT_VCENTER | format);
}

std::optional<LRESULT> MenuSkinControl::menuChar(wchar_t key, HMENU menu) const {
    const wchar_t wanted = upperCase(key);
    const int count = GetMenuItemCount(menu);
    for (int position = 0; position < count; ++position) {
        MENUITEMINFOW item{};
        item.cbSize = sizeof(item);
        item.fMask = MIIM_ID;
        if (!GetMenuItemInfoW(menu, static_cast<UINT>(position), TRUE, &item)) continue;
        const auto found = entries_.find(item.wID);
        if (found != entries_.end() && mnemonicOf(found->second.text) == wanted)
            return MAKELRESULT(position, MNC_EXECUTE);
    }
    return std::nullopt;
}

}  // namespace qelvora::win32

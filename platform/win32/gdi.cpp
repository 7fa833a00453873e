#include "platform/win32/gdi.h"

#include "platform/win32/text_conversion.h"

#include <string>

namespace qelvora::win32 {

COLORREF colourRef(const Colour& colour) {
    if (colour.isDefault) return GetSysColor(COLOR_BTNFACE);
    return RGB(colour.red, colour.green, colour.blue);
}

GdiObject<HFONT> createFont(const FontSettings& font, BYTE quality) {
    LOGFONTW description{};
    description.lfHeight = -font.pixelHeight;
    description.lfWeight = static_cast<LONG>(font.weight);
    description.lfItalic = font.italic;
    description.lfUnderline = font.underline;
    description.lfStrikeOut = font.strikeOut;
    description.lfCharSet = DEFAULT_CHARSET;
    description.lfOutPrecision = OUT_DEFAULT_PRECIS;
    description.lfClipPrecision = CLIP_DEFAULT_PRECIS;
    description.lfQuality = quality;
    description.lfPitchAndFamily = DEFAULT_PITCH | FF_DONTCARE;
    const std::wstring face = widen(font.face);
    face.copy(description.lfFaceName, LF_FACESIZE - 1);
    return GdiObject<HFONT>(CreateFontIndirectW(&description));
}

void fillRect(HDC dc, const RECT& rect, COLORREF colour) {
    // ExtTextOut with an opaque rectangle fills without creating a brush.
    const COLORREF previous = SetBkColor(dc, colour);
    ExtTextOutW(dc, 0, 0, ETO_OPAQUE, &rect, nullptr, 0, nullptr);
    SetBkColor(dc, previous);
}

}  // namespace qelvora::win32

// Small GDI helpers shared by the control kinds and the menu skin.
#pragma once

#include "platform/window_definition.h"

#include <windows.h>

#include <memory>
#include <type_traits>

namespace qelvora::win32 {

// The stored colour, with "default" meaning the system's button face.
COLORREF colourRef(const Colour& colour);

struct GdiObjectDeleter {
    void operator()(HGDIOBJ object) const { DeleteObject(object); }
};
template <typename Handle>
using GdiObject = std::unique_ptr<std::remove_pointer_t<Handle>, GdiObjectDeleter>;

// A font from its stored description, with the character set, pitch and
// precisions left to their defaults.
GdiObject<HFONT> createFont(const FontSettings& font, BYTE quality);

// Selects an object into a device context for the lifetime of this value.
class Selection {
public:
    Selection(HDC dc, HGDIOBJ object) : dc_(dc), previous_(SelectObject(dc, object)) {}
    Selection(const Selection&) = delete;
    Selection& operator=(const Selection&) = delete;
    ~Selection() { SelectObject(dc_, previous_); }

private:
    HDC dc_;
    HGDIOBJ previous_;
};

void fillRect(HDC dc, const RECT& rect, COLORREF colour);

}  // namespace qelvora::win32

// A memory bitmap to paint into and read back pixel by pixel.
#pragma once

#include "platform/window_definition.h"

#include <windows.h>

#include <cstdint>
#include <ostream>

namespace qelvora::win32::testing {

class Canvas {
public:
    Canvas(int width, int height) : width_(width), height_(height) {
        BITMAPINFO info{};
        info.bmiHeader.biSize = sizeof(info.bmiHeader);
        info.bmiHeader.biWidth = width;
        info.bmiHeader.biHeight = -height;  // top-down rows
        info.bmiHeader.biPlanes = 1;
        info.bmiHeader.biBitCount = 32;
        info.bmiHeader.biCompression = BI_RGB;
        dc_ = CreateCompatibleDC(nullptr);
        bitmap_ = CreateDIBSection(dc_, &info, DIB_RGB_COLORS, reinterpret_cast<void**>(&bits_), nullptr, 0);
        previous_ = SelectObject(dc_, bitmap_);
    }
    Canvas(const Canvas&) = delete;
    Canvas& operator=(const Canvas&) = delete;
    ~Canvas() {
        SelectObject(dc_, previous_);
        DeleteObject(bitmap_);
        DeleteDC(dc_);
    }

    HDC dc() const { return dc_; }
    int width() const { return width_; }
    int height() const { return height_; }
    RECT rect() const { return {0, 0, width_, height_}; }

    Colour pixel(int x, int y) const {
        GdiFlush();
        const std::uint32_t value = bits_[static_cast<std::size_t>(y) * width_ + x];
        return Colour::rgb(static_cast<std::uint8_t>(value >> 16), static_cast<std::uint8_t>(value >> 8),
                           static_cast<std::uint8_t>(value));
    }

    int count(const Colour& colour) const {
        int found = 0;
        for (int y = 0; y < height_; ++y)
            for (int x = 0; x < width_; ++x) found += pixel(x, y) == colour;
        return found;
    }

private:
    int width_;
    int height_;
    HDC dc_ = nullptr;
    HBITMAP bitmap_ = nullptr;
    HGDIOBJ previous_ = nullptr;
    std::uint32_t* bits_ = nullptr;
};

// The system's button face, the background of the About window's controls.
inline Colour buttonFace() {
    const COLORREF face = GetSysColor(COLOR_BTNFACE);
    return Colour::rgb(GetRValue(face), GetGValue(face), GetBValue(face));
}

// Each channel within `tolerance` of the other's.
inline bool closeTo(const Colour& a, const Colour& b, int tolerance) {
    auto close = [tolerance](int x, int y) { return x - y <= tolerance && y - x <= tolerance; };
    return close(a.red, b.red) && close(a.green, b.green) && close(a.blue, b.blue);
}

// `from` to `to` at `fraction` of the way.
inline Colour between(const Colour& from, const Colour& to, double fraction) {
    auto channel = [fraction](int a, int b) { return static_cast<std::uint8_t>(a + (b - a) * fraction + 0.5); };
    return Colour::rgb(channel(from.red, to.red), channel(from.green, to.green), channel(from.blue, to.blue));
}

}  // namespace qelvora::win32::testing

namespace qelvora {

inline void PrintTo(const Colour& colour, std::ostream* out) {
    *out << "rgb(" << int{colour.red} << ", " << int{colour.green} << ", " << int{colour.blue} << ")";
}

}  // namespace qelvora

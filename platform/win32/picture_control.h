// The picture box kind: the program icon's file, of which the box shows the
// image the portable rules choose, stretched over its client area.
#pragma once

#include "platform/win32/own_window.h"
#include "platform/win32/unit.h"

#include <cstdint>
#include <span>

namespace qelvora::win32 {

class PictureControl : public OwnWindow, public Unit {
public:
    // `iconFile` must outlive the control; an unreadable file shows only the background.
    PictureControl(PictureSettings settings, std::span<const std::uint8_t> iconFile);
    ~PictureControl() override;
    bool create(HWND parent, const UnitDefinition& unit, const Rect& place, int id);
    HWND unitWindow() const override { return hwnd(); }

private:
    LRESULT handleMessage(UINT message, WPARAM wParam, LPARAM lParam) override;
    void paint(HDC dc);

    PictureSettings settings_;
    HICON icon_ = nullptr;
};

}  // namespace qelvora::win32

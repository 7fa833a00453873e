// The picture box kind: the program icon's file, of which the box shows the
// image the portable rules choose, stretched over its client area.
#pragma once

#include "platform/win32/painted_control.h"

#include <cstdint>
#include <span>

namespace qelvora::win32 {

class PictureControl : public PaintedControl {
public:
    // `iconFile` must outlive the control; an unreadable file shows only the background.
    PictureControl(PictureSettings settings, std::span<const std::uint8_t> iconFile);
    ~PictureControl() override;

private:
    void paint(HDC dc) override;

    PictureSettings settings_;
    HICON icon_ = nullptr;
};

}  // namespace qelvora::win32

// The push button kind: the system's "BUTTON" class.
#pragma once

#include "platform/win32/gdi.h"
#include "platform/win32/unit.h"

#include <string>

namespace qelvora::win32 {

class PushButton : public Unit {
public:
    explicit PushButton(PushButtonSettings settings);
    ~PushButton() override;
    bool create(HWND parent, const UnitDefinition& unit, const Rect& place, int id);

    HWND unitWindow() const override { return hwnd_; }
    bool isDefaultButton() const override { return settings_.isDefault; }
    void click() override;

private:
    PushButtonSettings settings_;
    GdiObject<HFONT> storedFont_;  // null: the default GUI font
    HWND hwnd_ = nullptr;
};

}  // namespace qelvora::win32

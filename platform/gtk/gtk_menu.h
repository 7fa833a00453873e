// The menu bar of a window on GTK, and the menu skin's look of it in CSS.
#pragma once

#include "platform/window_definition.h"
#include "platform/window_toolkit.h"

#include <gtk/gtk.h>

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace qelvora::gtk {

// A menu text with its ampersand mnemonic written the GTK way: "&F" becomes
// "_F", "&&" a plain "&", and a plain "_" stays plain.
struct MnemonicText {
    std::string label;
    std::optional<std::size_t> letter;  // byte offset of the mnemonic letter in the text shown
};
MnemonicText mnemonicLabel(std::string_view text);

// Bar entries with popups of the items after them; `selected` gets the id of
// each chosen item.
GtkWidget* createMenuBar(const std::vector<MenuCommand>& menu, std::function<void(int commandId)> selected);

// Draws `menuBar` and its popups in the skin's colours; the style lasts as
// long as the returned provider stays on the screen (removeMenuSkin).
GtkCssProvider* applyMenuSkin(GtkWidget* menuBar, const MenuSkinSettings& settings, const std::string& styleClass);
void removeMenuSkin(GtkCssProvider* provider);

}  // namespace qelvora::gtk

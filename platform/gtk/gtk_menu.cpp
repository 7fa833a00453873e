#include "platform/gtk/gtk_menu.h"

#include "platform/gtk/gtk_object_data.h"
#include "platform/gtk/gtk_style.h"
#include "platform/menu_skin.h"

#include <memory>

namespace qelvora::gtk {

namespace {

using Selected = std::function<void(int)>;

constexpr const char* kSelectedKey = "qelvora-menu-selected";
constexpr const char* kCommandIdKey = "qelvora-command-id";
// The class of a bar entry under the pointer while no popup is open: GTK
// itself marks a bar entry only once its popup opens.
constexpr const char* kHotClass = "qelvora-hot";

void onItemActivate(GtkMenuItem* item, gpointer menuBar) {
    auto* selected = static_cast<Selected*>(g_object_get_data(G_OBJECT(menuBar), kSelectedKey));
    (*selected)(GPOINTER_TO_INT(g_object_get_data(G_OBJECT(item), kCommandIdKey)));
}

gboolean onBarEntryEnter(GtkWidget* entry, GdkEventCrossing*, gpointer menuBar) {
    if (gtk_menu_shell_get_selected_item(GTK_MENU_SHELL(menuBar)) == nullptr)
        gtk_style_context_add_class(gtk_widget_get_style_context(entry), kHotClass);
    return FALSE;
}

gboolean onBarEntryLeave(GtkWidget* entry, GdkEventCrossing*, gpointer) {
    gtk_style_context_remove_class(gtk_widget_get_style_context(entry), kHotClass);
    return FALSE;
}

void onBarEntrySelect(GtkMenuItem* entry, gpointer) {
    gtk_style_context_remove_class(gtk_widget_get_style_context(GTK_WIDGET(entry)), kHotClass);
}

std::string gradient(const Gradient& fill) {
    return "linear-gradient(to " + std::string(fill.vertical ? "bottom" : "right") + ", " + cssColour(fill.from) +
           ", " + cssColour(fill.to) + ")";
}

std::string pixels(int count) { return std::to_string(count) + "px"; }

// The skin's look, for the bar and popups that carry `styleClass`.
std::string skinStyleSheet(const MenuSkin& skin, const std::string& styleClass) {
    const std::string bar = "menubar." + styleClass;
    const std::string popup = "menu." + styleClass;
    const std::string text = cssColour(skin.text(false));
    const std::string disabledText = cssColour(skin.text(true));
    const Gradient column = skin.iconColumn();
    const Gradient highlightedColumn{skin.highlightedItem(column.from), skin.highlightedItem(column.to), false};
    const auto shadow = skin.openBarEntryShadow();
    const std::string columnWidth = pixels(MenuSkin::kIconColumnWidth);
    // Every entry keeps a transparent frame so that framing it moves nothing.
    const std::string transparentFrame = "border: " + pixels(MenuSkin::kFrameWidth) + " solid transparent";

    std::string css;
    css += bar + " { background-color: " + cssColour(skin.barBackground()) +
           "; background-image: none; box-shadow: none; border: none; padding: 0; }\n";
    // The frame lies inside the text's indent, as where the skin draws it over the entry.
    css += bar + " > menuitem { color: " + text + "; background: none; box-shadow: none; " + transparentFrame +
           "; padding: " + pixels(MenuSkin::kBarTextPadding) + " " +
           pixels(MenuSkin::kTextIndent - MenuSkin::kFrameWidth) + "; }\n";
    css += bar + " > menuitem." + kHotClass + " { background-image: " + gradient(skin.hotBarEntry()) +
           "; border-color: " + cssColour(skin.hotBarEntryFrame()) + "; }\n";
    // Each shade is a copy of the entry moved right, overlapping those nearer
    // the entry; GTK paints the last of a list of shadows on top, so the
    // outermost comes first and each nearer one covers all but its last column.
    std::string shadows;
    for (int offset = MenuSkin::kShadowWidth; offset > 0; --offset) {
        if (!shadows.empty()) shadows += ", ";
        shadows += pixels(offset) + " 0 " + cssColour(shadow[static_cast<std::size_t>(offset - 1)]);
    }
    css += bar + " > menuitem:hover { color: " + text + "; background-image: " + gradient(skin.openBarEntry()) +
           "; border-color: " + cssColour(skin.openBarEntryFrame()) + "; box-shadow: " + shadows + "; }\n";
    css += bar + " > menuitem:disabled { color: " + disabledText + "; }\n";

    // Under a compositing window manager GTK gives a popup the theme's shadow,
    // in a margin of the popup's window that lies over the open entry's foot
    // and darkens its frame there; the skin's popups cast none, with or
    // without compositing.
    css += "window." + styleClass + " decoration { box-shadow: none; border-radius: 0; margin: 0; }\n";
    css += popup + " { background-color: " + cssColour(skin.popupBackground()) + "; padding: 0; }\n";
    css += popup + " menuitem { color: " + text + "; background-color: " + cssColour(skin.popupBackground()) +
           "; background-image: " + gradient(column) + "; background-size: " + columnWidth +
           " 100%; background-origin: border-box; background-repeat: no-repeat; " + transparentFrame +
           "; padding: " + pixels(MenuSkin::kPopupTextPadding) + " " + pixels(MenuSkin::kPopupTextTrail) + " " +
           pixels(MenuSkin::kPopupTextPadding) + " " + pixels(MenuSkin::kIconColumnWidth + MenuSkin::kTextIndent) +
           "; }\n";
    css += popup + " menuitem:hover { color: " + text +
           "; background-color: " + cssColour(skin.highlightedItem(skin.popupBackground())) +
           "; background-image: " + gradient(highlightedColumn) +
           "; border-color: " + cssColour(skin.highlightedItemFrame()) + "; }\n";
    css += popup + " menuitem:disabled { color: " + disabledText + "; }\n";
    // The line starts right at the icon column, on the separator's middle row.
    css += popup + " separator { margin: 0; min-height: " + pixels(MenuSkin::kSeparatorHeight) +
           "; background-color: " + cssColour(skin.popupBackground()) + "; background-image: " + gradient(column) +
           ", linear-gradient(" + cssColour(skin.separatorLine()) + ", " + cssColour(skin.separatorLine()) +
           "); background-size: " + columnWidth + " 100%, 100% 1px; background-position: 0 0, " + columnWidth + " " +
           pixels(MenuSkin::kSeparatorHeight / 2) +
           "; background-origin: border-box; background-repeat: no-repeat; }\n";
    return css;
}

// The mnemonic letter's line, with a row of pixels between it and the
// letter's foot: Pango's underline touches the foot, where at 1:1 it reads
// as part of the letter, F as E and T as 工, and its low underline lies only
// half a pixel lower.
gboolean drawMnemonicLine(GtkWidget* widget, cairo_t* cr, gpointer letterIndex) {
    GtkLabel* label = GTK_LABEL(widget);
    PangoLayout* layout = gtk_label_get_layout(label);
    PangoRectangle letter;
    pango_layout_index_to_pos(layout, GPOINTER_TO_INT(letterIndex), &letter);
    int layoutX = 0, layoutY = 0;
    gtk_label_get_layout_offsets(label, &layoutX, &layoutY);
    GtkAllocation allocation;
    gtk_widget_get_allocation(widget, &allocation);
    const int foot = layoutY - allocation.y + PANGO_PIXELS(pango_layout_get_baseline(layout));
    GtkStyleContext* style = gtk_widget_get_style_context(widget);
    GdkRGBA colour;
    gtk_style_context_get_color(style, gtk_style_context_get_state(style), &colour);
    gdk_cairo_set_source_rgba(cr, &colour);
    cairo_rectangle(cr, layoutX - allocation.x + PANGO_PIXELS(letter.x), foot + 1, PANGO_PIXELS(letter.width), 1);
    cairo_fill(cr);
    return FALSE;
}

// GTK underlines mnemonics only while Alt is held; the menu shows its
// letters underlined at all times, as the desktop it was made for does.
// GTK also matches a mnemonic by the key's place in each layout, so Alt+H
// opens 帮助 while a Cyrillic or Greek layout is in use.
GtkWidget* newMenuItem(const MenuCommand& command) {
    GtkWidget* item = gtk_menu_item_new_with_mnemonic(mnemonicLabel(command).c_str());
    if (command.mnemonic)
        g_signal_connect_after(gtk_bin_get_child(GTK_BIN(item)), "draw", G_CALLBACK(drawMnemonicLine),
                               GINT_TO_POINTER(static_cast<int>(command.mnemonic->offset)));
    return item;
}

}  // namespace

std::string mnemonicLabel(const MenuCommand& command) {
    std::string label;
    const std::string& shown = command.shownText;
    for (std::size_t i = 0; i < shown.size(); ++i) {
        if (command.mnemonic && command.mnemonic->offset == i) label += '_';
        label += shown[i];
        if (shown[i] == '_') label += '_';
    }
    return label;
}

GtkWidget* createMenuBar(const std::vector<MenuCommand>& menu, std::function<void(int commandId)> selected) {
    GtkWidget* menuBar = gtk_menu_bar_new();
    attachData(menuBar, kSelectedKey, std::make_unique<Selected>(std::move(selected)));
    GtkWidget* popup = nullptr;
    for (const MenuCommand& command : menu) {
        if (command.level == MenuLevel::Bar) {
            GtkWidget* entry = newMenuItem(command);
            popup = gtk_menu_new();
            gtk_menu_item_set_submenu(GTK_MENU_ITEM(entry), popup);
            gtk_menu_shell_append(GTK_MENU_SHELL(menuBar), entry);
            g_signal_connect(entry, "enter-notify-event", G_CALLBACK(onBarEntryEnter), menuBar);
            g_signal_connect(entry, "leave-notify-event", G_CALLBACK(onBarEntryLeave), nullptr);
            g_signal_connect(entry, "select", G_CALLBACK(onBarEntrySelect), nullptr);
            continue;
        }
        GtkWidget* item = nullptr;
        if (command.separator) {
            item = gtk_separator_menu_item_new();
        } else {
            item = newMenuItem(command);
            g_object_set_data(G_OBJECT(item), kCommandIdKey, GINT_TO_POINTER(command.id));
            g_signal_connect(item, "activate", G_CALLBACK(onItemActivate), menuBar);
        }
        gtk_menu_shell_append(GTK_MENU_SHELL(popup), item);
    }
    gtk_widget_show_all(menuBar);
    return menuBar;
}

GtkCssProvider* applyMenuSkin(GtkWidget* menuBar, const MenuSkinSettings& settings, const std::string& styleClass) {
    GtkCssProvider* provider = gtk_css_provider_new();
    gtk_css_provider_load_from_data(provider, skinStyleSheet(MenuSkin(settings), styleClass).c_str(), -1, nullptr);
    gtk_style_context_add_provider_for_screen(gtk_widget_get_screen(menuBar), GTK_STYLE_PROVIDER(provider),
                                              GTK_STYLE_PROVIDER_PRIORITY_APPLICATION);
    gtk_style_context_add_class(gtk_widget_get_style_context(menuBar), styleClass.c_str());
    GList* entries = gtk_container_get_children(GTK_CONTAINER(menuBar));
    for (GList* entry = entries; entry != nullptr; entry = entry->next) {
        if (GtkWidget* popup = gtk_menu_item_get_submenu(GTK_MENU_ITEM(entry->data))) {
            gtk_style_context_add_class(gtk_widget_get_style_context(popup), styleClass.c_str());
            gtk_style_context_add_class(gtk_widget_get_style_context(gtk_widget_get_toplevel(popup)),
                                        styleClass.c_str());
        }
    }
    g_list_free(entries);
    return provider;
}

void removeMenuSkin(GtkCssProvider* provider) {
    gtk_style_context_remove_provider_for_screen(gdk_screen_get_default(), GTK_STYLE_PROVIDER(provider));
    g_object_unref(provider);
}

}  // namespace qelvora::gtk

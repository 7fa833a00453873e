// The About window's control kinds on GTK: label, hyperlink label, picture box
// and push button. Their behaviour is the portable one (about/); this draws it.
#pragma once

#include "platform/window_definition.h"

#include <gtk/gtk.h>

#include <functional>
#include <string>

namespace qelvora::gtk {

GtkWidget* createLabel(const LabelSettings& settings, const std::string& text);
GtkWidget* createHyperlinkLabel(const HyperlinkSettings& settings, const std::string& caption);
GtkWidget* createPictureBox(const PictureSettings& settings);
GtkWidget* createPushButton(const PushButtonSettings& settings, const std::string& caption,
                            std::function<void()> clicked);

}  // namespace qelvora::gtk

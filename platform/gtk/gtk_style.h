// Colours and fonts of the stored definitions, the GTK way.
#pragma once

#include "platform/window_definition.h"

#include <gtk/gtk.h>

#include <optional>
#include <string>

namespace qelvora::gtk {

// A CSS colour; the button-face colour is the theme's window background.
std::string cssColour(const Colour& colour);

// The window as its definition says, or, when the texts it draws on the
// theme's button face in their stored colours could not be read there (a
// dark theme), with the face of the theme's light variant in place of
// "default": the stored colours were chosen for a light face.
WindowDefinition withReadableButtonFace(const WindowDefinition& window);

// A style sheet of the program's own, for the program's life.
GtkStyleProvider* styleSheet(const std::string& css);
// Puts `sheet` on top of the theme for `widget` alone: a sheet for the whole
// screen would make every widget's style lookup slower, the main window's
// start-up included.
void addStyleSheet(GtkWidget* widget, GtkStyleProvider* sheet);

// Fills the widget's rectangle; the button-face colour is taken from the theme.
void fillBackground(GtkWidget* widget, cairo_t* cr, const Colour& colour);
void setSourceColour(cairo_t* cr, const Colour& colour);

// A layout in the stored font, or without one in the default GUI font: the
// desktop's interface font at 12 pixels, the size the controls' places were
// made for. The caller unrefs it.
PangoLayout* createTextLayout(GtkWidget* widget, const std::optional<FontSettings>& font);
// The same font for a GtkLabel (a push button's caption).
void setLabelFont(GtkWidget* label, const std::optional<FontSettings>& font);

}  // namespace qelvora::gtk

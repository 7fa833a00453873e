#include "platform/gtk/gtk_style.h"

#include "platform/readable_colours.h"

#include <cmath>

namespace qelvora::gtk {

namespace {

constexpr int kDefaultGuiFontPixels = 12;
// Installed CJK faces that stand in for a stored face the machine lacks,
// such as 黑体 and 宋体 on a Linux desktop.
constexpr const char* kCjkFallbackFamilies = "WenQuanYi Micro Hei,Noto Sans CJK SC,sans-serif";

std::string interfaceFontFamily() {
    gchar* name = nullptr;
    g_object_get(gtk_settings_get_default(), "gtk-font-name", &name, nullptr);
    PangoFontDescription* description = pango_font_description_from_string(name != nullptr ? name : "Sans");
    const char* family = pango_font_description_get_family(description);
    std::string result = family != nullptr ? family : "Sans";
    pango_font_description_free(description);
    g_free(name);
    return result;
}

PangoAttrList* fontAttributes(const std::optional<FontSettings>& font) {
    PangoFontDescription* description = pango_font_description_new();
    if (font) {
        pango_font_description_set_family(description, (font->face + "," + kCjkFallbackFamilies).c_str());
        pango_font_description_set_absolute_size(description, font->pixelHeight * PANGO_SCALE);
        pango_font_description_set_weight(description, static_cast<PangoWeight>(font->weight));
        pango_font_description_set_style(description, font->italic ? PANGO_STYLE_ITALIC : PANGO_STYLE_NORMAL);
    } else {
        pango_font_description_set_family(description, (interfaceFontFamily() + "," + kCjkFallbackFamilies).c_str());
        pango_font_description_set_absolute_size(description, kDefaultGuiFontPixels * PANGO_SCALE);
    }
    PangoAttrList* attributes = pango_attr_list_new();
    pango_attr_list_insert(attributes, pango_attr_font_desc_new(description));
    pango_font_description_free(description);
    if (font && font->underline) pango_attr_list_insert(attributes, pango_attr_underline_new(PANGO_UNDERLINE_SINGLE));
    if (font && font->strikeOut) pango_attr_list_insert(attributes, pango_attr_strikethrough_new(TRUE));
    return attributes;
}

std::optional<Colour> namedColour(GtkStyleProvider* over, const char* name) {
    GtkStyleContext* context = gtk_style_context_new();
    if (over != nullptr) gtk_style_context_add_provider(context, over, GTK_STYLE_PROVIDER_PRIORITY_APPLICATION);
    GdkRGBA found;
    const bool known = gtk_style_context_lookup_color(context, name, &found);
    g_object_unref(context);
    if (!known) return std::nullopt;
    const auto channel = [](double c) { return static_cast<std::uint8_t>(std::lround(c * 255)); };
    return Colour::rgb(channel(found.red), channel(found.green), channel(found.blue));
}

// The theme GTK draws with: GTK_THEME, where set, overrides the setting and
// may name a variant after a colon.
std::string themeName() {
    if (const char* forced = g_getenv("GTK_THEME"); forced != nullptr && *forced != '\0') {
        const std::string name = forced;
        return name.substr(0, name.find(':'));
    }
    gchar* name = nullptr;
    g_object_get(gtk_settings_get_default(), "gtk-theme-name", &name, nullptr);
    std::string result = name != nullptr ? name : "Adwaita";
    g_free(name);
    return result;
}

}  // namespace

WindowDefinition withReadableButtonFace(const WindowDefinition& window) {
    const std::vector<Colour> texts = textColoursOnButtonFace(window);
    if (texts.empty()) return window;
    const std::optional<Colour> themeFace = namedColour(nullptr, "theme_bg_color");
    if (!themeFace || readableOn(*themeFace, texts)) return window;
    GtkCssProvider* lightVariant = gtk_css_provider_get_named(themeName().c_str(), nullptr);
    if (lightVariant == nullptr) return window;
    const std::optional<Colour> lightFace = namedColour(GTK_STYLE_PROVIDER(lightVariant), "theme_bg_color");
    if (!lightFace || !readableOn(*lightFace, texts)) return window;
    return withButtonFace(window, *lightFace);
}

GtkStyleProvider* styleSheet(const std::string& css) {
    GtkCssProvider* provider = gtk_css_provider_new();
    gtk_css_provider_load_from_data(provider, css.c_str(), -1, nullptr);
    return GTK_STYLE_PROVIDER(provider);
}

void addStyleSheet(GtkWidget* widget, GtkStyleProvider* sheet) {
    gtk_style_context_add_provider(gtk_widget_get_style_context(widget), sheet, GTK_STYLE_PROVIDER_PRIORITY_APPLICATION);
}

std::string cssColour(const Colour& colour) {
    if (colour.isDefault) return "@theme_bg_color";
    return "rgb(" + std::to_string(colour.red) + "," + std::to_string(colour.green) + "," +
           std::to_string(colour.blue) + ")";
}

void setSourceColour(cairo_t* cr, const Colour& colour) {
    cairo_set_source_rgb(cr, colour.red / 255.0, colour.green / 255.0, colour.blue / 255.0);
}

void fillBackground(GtkWidget* widget, cairo_t* cr, const Colour& colour) {
    if (colour.isDefault) {
        GdkRGBA face;
        if (!gtk_style_context_lookup_color(gtk_widget_get_style_context(widget), "theme_bg_color", &face)) return;
        gdk_cairo_set_source_rgba(cr, &face);
    } else {
        setSourceColour(cr, colour);
    }
    cairo_paint(cr);
}

PangoLayout* createTextLayout(GtkWidget* widget, const std::optional<FontSettings>& font) {
    PangoLayout* layout = gtk_widget_create_pango_layout(widget, nullptr);
    PangoAttrList* attributes = fontAttributes(font);
    pango_layout_set_attributes(layout, attributes);
    pango_attr_list_unref(attributes);
    return layout;
}

void setLabelFont(GtkWidget* label, const std::optional<FontSettings>& font) {
    PangoAttrList* attributes = fontAttributes(font);
    gtk_label_set_attributes(GTK_LABEL(label), attributes);
    pango_attr_list_unref(attributes);
}

}  // namespace qelvora::gtk

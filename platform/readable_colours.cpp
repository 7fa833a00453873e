#include "platform/readable_colours.h"

#include <algorithm>
#include <cmath>

namespace qelvora {

namespace {

double linearChannel(std::uint8_t channel) {
    const double c = channel / 255.0;
    return c <= 0.04045 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
}

double relativeLuminance(Colour colour) {
    return 0.2126 * linearChannel(colour.red) + 0.7152 * linearChannel(colour.green) +
           0.0722 * linearChannel(colour.blue);
}

void replaceDefault(Colour& colour, Colour face) {
    if (colour.isDefault) colour = face;
}

}  // namespace

double contrastRatio(Colour a, Colour b) {
    const double la = relativeLuminance(a);
    const double lb = relativeLuminance(b);
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

std::vector<Colour> textColoursOnButtonFace(const WindowDefinition& window) {
    std::vector<Colour> colours;
    for (const UnitDefinition& unit : window.units) {
        if (const auto* label = std::get_if<LabelSettings>(&unit.settings); label && label->background.isDefault) {
            colours.push_back(label->textColour);
        }
        if (const auto* link = std::get_if<HyperlinkSettings>(&unit.settings); link && link->background.isDefault) {
            colours.insert(colours.end(), {link->normalColour, link->visitedColour, link->hoverColour});
        }
    }
    return colours;
}

bool readableOn(Colour background, const std::vector<Colour>& texts) {
    return std::all_of(texts.begin(), texts.end(),
                       [&](Colour text) { return contrastRatio(text, background) >= kReadableContrast; });
}

WindowDefinition withButtonFace(WindowDefinition window, Colour face) {
    replaceDefault(window.background, face);
    for (UnitDefinition& unit : window.units) {
        std::visit(
            [face](auto& settings) {
                if constexpr (requires { settings.background; }) replaceDefault(settings.background, face);
            },
            unit.settings);
    }
    return window;
}

}  // namespace qelvora

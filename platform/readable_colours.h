// Whether texts in their stored colours can be read on the button face, the
// background a window and its controls take by default, and that face put
// in place of "default" where the platform's own would leave them unreadable.
#pragma once

#include "platform/window_definition.h"

#include <vector>

namespace qelvora {

// The contrast that ordinary text needs against its background to be read
// with ease (WCAG 2, level AA).
inline constexpr double kReadableContrast = 4.5;

// (L1 + 0.05) / (L2 + 0.05) of the colours' relative luminances, the lighter
// one above: from 1 (equal) to 21 (black and white).
double contrastRatio(Colour a, Colour b);

// The stored colours of the texts that the window's controls draw on the
// button face: those of every label and link whose background is "default".
std::vector<Colour> textColoursOnButtonFace(const WindowDefinition& window);

bool readableOn(Colour background, const std::vector<Colour>& texts);

// The window with `face` wherever its definition says "default" for a background.
WindowDefinition withButtonFace(WindowDefinition window, Colour face);

}  // namespace qelvora

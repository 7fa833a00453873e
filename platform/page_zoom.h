// The stops of the page zoom that Ctrl+plus, Ctrl+minus and Ctrl+wheel step
// through, one stop per key press or wheel notch; Ctrl+0 goes back to 1.
#pragma once

namespace qelvora {

inline constexpr double kUnzoomed = 1.0;

// The next stop above the zoom, or the zoom itself at the largest stop or beyond.
double zoomedIn(double zoom);
// The next stop below the zoom, or the zoom itself at the smallest stop or below.
double zoomedOut(double zoom);

}  // namespace qelvora

#include "platform/page_zoom.h"

#include <algorithm>
#include <array>

namespace qelvora {

namespace {

// From a third up to three times, finer near 1, where most steps are taken.
constexpr std::array kStops{0.3, 0.5, 0.67, 0.8, 0.9, 1.0, 1.1, 1.25, 1.5, 1.75, 2.0, 2.5, 3.0};
// A zoom read back from the engine may differ from the stop it was set to by a rounding.
constexpr double kSameStop = 0.001;

}  // namespace

double zoomedIn(double zoom) {
    const auto next =
        std::find_if(kStops.begin(), kStops.end(), [zoom](double stop) { return stop > zoom + kSameStop; });
    return next != kStops.end() ? *next : zoom;
}

double zoomedOut(double zoom) {
    const auto next =
        std::find_if(kStops.rbegin(), kStops.rend(), [zoom](double stop) { return stop < zoom - kSameStop; });
    return next != kStops.rend() ? *next : zoom;
}

}  // namespace qelvora

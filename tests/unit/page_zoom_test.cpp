#include "platform/page_zoom.h"

#include <gtest/gtest.h>

namespace qelvora {
namespace {

struct ZoomStep {
    double zoom;
    double in;
    double out;
};

class PageZoomTest : public ::testing::TestWithParam<ZoomStep> {};

TEST_P(PageZoomTest, StepsToTheNeighbouringStops) {
    EXPECT_DOUBLE_EQ(zoomedIn(GetParam().zoom), GetParam().in);
    EXPECT_DOUBLE_EQ(zoomedOut(GetParam().zoom), GetParam().out);
}

INSTANTIATE_TEST_SUITE_P(
    Stops, PageZoomTest,
    ::testing::Values(ZoomStep{kUnzoomed, 1.1, 0.9},
                      // A stop read back with a rounding error is still that stop.
                      ZoomStep{1.1000001, 1.25, 1.0}, ZoomStep{0.8999999, 1.0, 0.8},
                      // Between stops: the stops on either side.
                      ZoomStep{1.2, 1.25, 1.1},
                      // The ends hold, and a zoom beyond them goes no further out.
                      ZoomStep{3.0, 3.0, 2.5}, ZoomStep{0.3, 0.5, 0.3}, ZoomStep{5.0, 5.0, 3.0},
                      ZoomStep{0.1, 0.3, 0.1}));

}  // namespace
}  // namespace qelvora

// The ways the user ends the program, each ending it with exit code 0.
#include "qelvora_test.h"

namespace qelvora::e2e {
namespace {

enum class Ending { ExitCommand, CloseBox, CloseRequest, AltF4 };

struct WayToEnd {
    const char* name;
    Ending ending;
};

std::ostream& operator<<(std::ostream& out, const WayToEnd& value) { return out << value.name; }

class EndingTest : public QelvoraTest, public testing::WithParamInterface<WayToEnd> {};

TEST_P(EndingTest, EndsTheProgramWithExitCodeZero) {
    switch (GetParam().ending) {
        case Ending::ExitCommand:
            ASSERT_TRUE(choose(menu::kExit));
            break;
        case Ending::CloseBox: {
            const std::optional<Rect> box = x().closeBox(mainWindow());
            ASSERT_TRUE(box) << "no close box in the main window's frame";
            x().click(box->x + box->width / 2, box->y + box->height / 2);
            break;
        }
        case Ending::CloseRequest:
            x().requestClose(mainWindow());
            break;
        case Ending::AltF4:
            ASSERT_TRUE(becomesActive(mainWindow()));
            x().pressKeys({XK_Alt_L, XK_F4});
            break;
    }
    const std::optional<ExitStatus> status = program().waitForExit(kUiTimeout);
    ASSERT_TRUE(status) << "the program is still running";
    EXPECT_EQ(*status, 0);
}

INSTANTIATE_TEST_SUITE_P(Ways, EndingTest,
                         testing::Values(WayToEnd{"ExitCommand", Ending::ExitCommand},
                                         WayToEnd{"CloseBox", Ending::CloseBox},
                                         WayToEnd{"CloseRequest", Ending::CloseRequest},
                                         WayToEnd{"AltF4", Ending::AltF4}),
                         [](const testing::TestParamInfo<WayToEnd>& info) { return info.param.name; });

}  // namespace
}  // namespace qelvora::e2e

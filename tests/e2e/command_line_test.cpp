// The program takes no command line: GTK's own options given to it change
// nothing, neither the display it opens nor the modules GTK loads.
#include <fstream>
#include <sstream>

#include "qelvora_test.h"

namespace qelvora::e2e {
namespace {

struct IgnoredArguments {
    const char* name;
    std::vector<std::string> arguments;
};

std::ostream& operator<<(std::ostream& out, const IgnoredArguments& value) { return out << value.name; }

class CommandLineTest : public QelvoraTest, public testing::WithParamInterface<IgnoredArguments> {
protected:
    // Nothing of a start with arguments is left to the next test.
    void TearDown() override {
        QelvoraTest::TearDown();
        stopProgram();
    }
};

TEST_P(CommandLineTest, GtkOptionsAreIgnored) {
    const std::filesystem::path errors = desktop().scratch() / (std::string(GetParam().name) + ".stderr");
    ProgramStart start;
    start.arguments = GetParam().arguments;
    start.errorFile = errors;
    // Throws unless the window shows the start page on the tests' display.
    ASSERT_NO_THROW(startProgram(start));
    EXPECT_TRUE(program().running());
    stopProgram();
    std::ifstream in(errors);
    std::ostringstream stderrText;
    stderrText << in.rdbuf();
    EXPECT_EQ(stderrText.str().find("qelvora-no-such"), std::string::npos) << stderrText.str();
}

INSTANTIATE_TEST_SUITE_P(
    Arguments, CommandLineTest,
    testing::Values(IgnoredArguments{"DisplayOfNoServer", {"--display", ":4242"}},
                    IgnoredArguments{"GtkModule", {"--gtk-module", "qelvora-no-such-module"}}),
    [](const testing::TestParamInfo<IgnoredArguments>& info) { return info.param.name; });

}  // namespace
}  // namespace qelvora::e2e

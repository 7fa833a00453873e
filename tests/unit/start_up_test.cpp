// The program's start routine run whole on the recording platform, with the
// user's actions queued for its message loop.
#include "app/start.h"
#include "support/recording_toolkit.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace qelvora {
namespace {

using testing::ProcessExit;
using testing::RecordingToolkit;

class StartUpTest : public ::testing::Test {
protected:
    RecordingToolkit tk;

    int run() {
        try {
            return tk.runApplication(startQelvora);
        } catch (const ProcessExit& exit) {
            return exit.code;
        }
    }

    bool logged(const std::string& line) const { return std::find(tk.log.begin(), tk.log.end(), line) != tk.log.end(); }
};

TEST_F(StartUpTest, TheProgramsOwnDefinitionsAreSound) {
    EXPECT_EQ(definitionProblem(qelvoraWindows(), qelvoraHandlers()), "");
    ASSERT_FALSE(qelvoraWindows().empty());
    EXPECT_EQ(qelvoraWindows().front().name, "MainWindow");
}

TEST_F(StartUpTest, ClosingTheMainWindowEndsWithZeroWhateverPageIsShown) {
    tk.queue([this] { tk.userChoosesText("MainWindow", "淘宝排行"); });
    tk.queue([this] { tk.pageTitleChanges("MainWindow", "互联网浏览器1", "淘宝排行"); });
    tk.queue([this] { tk.userCloses("MainWindow"); });
    EXPECT_EQ(run(), 0);
    EXPECT_EQ(tk.window("MainWindow"), nullptr);
    EXPECT_EQ(tk.log.back(), "shutdown");
    EXPECT_EQ(tk.log.front(), "initialize");
    EXPECT_EQ(tk.currentDirectory, "/opt/qelvora/bin");
}

TEST_F(StartUpTest, ExitEndsAtOnceWithZeroAndNothingIsUpdatedAfter) {
    tk.queue([this] { tk.userChoosesText("MainWindow", "退出"); });
    tk.queue([this] { tk.pageTitleChanges("MainWindow", "互联网浏览器1", "too late"); });
    EXPECT_EQ(run(), 0);
    EXPECT_EQ(tk.log.back(), "exit 0");
    EXPECT_EQ(tk.window("MainWindow")->caption, "Qelvora");
}

TEST_F(StartUpTest, AStartWindowThatCannotBeCreatedShowsOnlyTheErrorBox) {
    tk.uncreatableWindows = {"MainWindow"};
    EXPECT_EQ(run(), -1);
    EXPECT_TRUE(logged("error-box 错误\n运行时出错!\r\n\r\n错误信息：载入启动窗口失败\r\n"));
    EXPECT_FALSE(std::any_of(tk.log.begin(), tk.log.end(), [](const std::string& line) {
        return line.starts_with("show ") || line.starts_with("shutdown");
    }));
}

TEST_F(StartUpTest, AFatalErrorInAHandlerEndsWithMinusOne) {
    tk.largestAllocation = 64;
    tk.queue([this] { tk.pageTitleChanges("MainWindow", "互联网浏览器1", std::string(100, 'x')); });
    EXPECT_EQ(run(), -1);
    EXPECT_TRUE(logged("error-box 错误\n运行时出错!\r\n\r\n错误信息：分配 114 字节内存失败!\r\n"));
    EXPECT_FALSE(logged("shutdown")) << "the clean-up of an orderly end ran";
}

}  // namespace
}  // namespace qelvora

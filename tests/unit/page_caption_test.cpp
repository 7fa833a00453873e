#include "support/recording_toolkit.h"
#include "unit/running_qelvora.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace qelvora::testing {
namespace {

void titleChanges(RecordingToolkit& toolkit, const std::string& title) {
    toolkit.pageTitleChanges("MainWindow", "互联网浏览器1", title);
}

TEST_F(RunningQelvora, CaptionIsTheProductNameUntilAPageReportsItsTitle) { EXPECT_EQ(mainCaption(), "Qelvora"); }

TEST_F(RunningQelvora, CaptionNamesTheLastTitleReported) {
    struct Case {
        const char* what;
        std::vector<std::string> titles;
        std::string caption;
    };
    const Case cases[] = {
        {"empty title", {""}, "Qelvora  - []"},
        {"plain title", {"abc"}, "Qelvora  - [abc]"},
        {"two in a row", {"化妆品品牌大全", "淘宝排行"}, "Qelvora  - [淘宝排行]"},
        {"brackets kept", {"[新品] 排行 [2024]"}, "Qelvora  - [[新品] 排行 [2024]]"},
        {"characters GBK lacks", {"𝄞 乐谱 😀 ₿"}, "Qelvora  - [𝄞 乐谱 😀 ₿]"},
        {"blanks kept", {"  a  b  "}, "Qelvora  - [  a  b  ]"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::size_t start = toolkit.log.size();
        for (const std::string& title : c.titles) titleChanges(toolkit, title);
        EXPECT_EQ(mainCaption(), c.caption);
        EXPECT_EQ(toolkit.logSince(start).size(), c.titles.size());  // one caption write a title
        EXPECT_EQ(toolkit.liveAllocations, 0u);
    }
}

TEST_F(RunningQelvora, CaptionKeepsEveryByteOfAHugeTitle) {
    std::string title;
    while (title.size() < (1u << 20)) title += "淘宝😀abc[] ";
    titleChanges(toolkit, title);
    EXPECT_EQ(mainCaption(), "Qelvora  - [" + title + "]");
    EXPECT_EQ(toolkit.liveAllocations, 0u);
}

TEST_F(RunningQelvora, CaptionWithoutMemoryIsAFatalError) {
    // "Qelvora  - [" 12 bytes, "淘宝" 6, "]" 1 and the terminating zero.
    toolkit.largestAllocation = 19;
    const std::size_t start = toolkit.log.size();
    EXPECT_EQ(exitCodeOf([&] { titleChanges(toolkit, "淘宝"); }), -1);
    EXPECT_EQ(toolkit.logSince(start), (std::vector<std::string>{
                                           "error-box 错误\n运行时出错!\r\n\r\n错误信息：分配 20 字节内存失败!\r\n",
                                           "exit -1",
                                       }));
    EXPECT_EQ(mainCaption(), "Qelvora");
}

}  // namespace
}  // namespace qelvora::testing

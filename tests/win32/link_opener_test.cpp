// The command line that runs the program registered for ".htm" files.
#include "platform/win32/link_opener.h"

#include <gtest/gtest.h>

#include <windows.h>
#include <shellapi.h>

namespace qelvora::win32 {
namespace {

struct CommandCase {
    const wchar_t* registered;
    const wchar_t* expected;
};
void PrintTo(const CommandCase& command, std::ostream* out) {
    *out << ::testing::PrintToString(std::wstring(command.registered));
}

class RegisteredCommand : public ::testing::TestWithParam<CommandCase> {};

TEST_P(RegisteredCommand, IsCutBeforeItsPlaceholderAndTakesTheTargetAsItsOwnArgument) {
    EXPECT_EQ(commandLineFor(GetParam().registered, L"https://www.qelvora.com"), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(
    HtmOpenCommands, RegisteredCommand,
    ::testing::Values(
        CommandCase{LR"("C:\Program Files\Internet Explorer\iexplore.exe" %1)",
                    LR"("C:\Program Files\Internet Explorer\iexplore.exe" "https://www.qelvora.com")"},
        // A quoted placeholder is cut before its opening quote.
        CommandCase{LR"("C:\Browser\browser.exe" -nohome "%1")",
                    LR"("C:\Browser\browser.exe" -nohome "https://www.qelvora.com")"},
        // Whatever follows the placeholder goes with it.
        CommandCase{LR"(C:\Browser\browser.exe "%1" -new)", LR"(C:\Browser\browser.exe "https://www.qelvora.com")"},
        // Without a placeholder the target follows the whole command.
        CommandCase{LR"(C:\Browser\browser.exe)", LR"(C:\Browser\browser.exe "https://www.qelvora.com")"}));

// Whatever the target holds, the started program reads it back as one argument, unchanged.
class QuotedArgument : public ::testing::TestWithParam<const wchar_t*> {};

TEST_P(QuotedArgument, ReadsBackAsOneArgumentUnchanged) {
    const std::wstring commandLine = L"program.exe " + quotedArgument(GetParam());
    int count = 0;
    LPWSTR* arguments = CommandLineToArgvW(commandLine.c_str(), &count);
    ASSERT_NE(arguments, nullptr);
    ASSERT_EQ(count, 2);
    EXPECT_STREQ(arguments[1], GetParam());
    LocalFree(arguments);
}

INSTANTIATE_TEST_SUITE_P(Targets, QuotedArgument,
                         ::testing::Values(L"https://www.qelvora.com", L"http://a/b c", LR"(a"b)", LR"(a\"b)",
                                           LR"(a\)", LR"(a\\)", LR"(\\server\share)", L"", L"mailto:x@y.z"));

}  // namespace
}  // namespace qelvora::win32

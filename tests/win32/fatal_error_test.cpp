// The real box of a fatal run-time error, as the Win32 toolkit shows it: the
// probe beside this test starts like the program and stops at once with the
// message it is given. Its box is read and answered from here, another
// process, as a user's tool would; the probe then ends with exit code -1.
#include "platform/win32/text_conversion.h"
#include "support/fatal_messages.h"

#include <gtest/gtest.h>

#include <windows.h>

#include <chrono>
#include <string>
#include <thread>

namespace qelvora::win32 {
namespace {

using namespace std::chrono_literals;

constexpr DWORD kFatalExitCode = 0xFFFFFFFF;  // -1
// The static control of a message box that holds its text.
constexpr int kMessageTextId = 0xFFFF;
constexpr auto kBoxTimeout = 20s;
constexpr DWORD kExitTimeoutMilliseconds = 10000;
// How long the probe must go on waiting with its box up.
constexpr DWORD kQuietPeriodMilliseconds = 700;

struct Message {
    const char* name;
    std::string text;
};
void PrintTo(const Message& message, std::ostream* out) { *out << message.name; }

const Message kShortMessage{"Short", qelvora::kShortFatalMessage};
const Message kLongMessage{"TwoThousandCharacters", qelvora::longFatalMessage()};

std::wstring probePath() {
    std::wstring path(MAX_PATH, L'\0');
    path.resize(GetModuleFileNameW(nullptr, path.data(), MAX_PATH));
    return path.substr(0, path.find_last_of(L'\\') + 1) + widen(QELVORA_FATAL_PROBE_FILE);
}

struct BoxSearch {
    DWORD processId;
    HWND found;
};

BOOL CALLBACK matchBox(HWND window, LPARAM context) {
    auto* search = reinterpret_cast<BoxSearch*>(context);
    DWORD processId = 0;
    GetWindowThreadProcessId(window, &processId);
    wchar_t className[16] = {};
    GetClassNameW(window, className, 16);
    if (processId != search->processId || wcscmp(className, L"#32770") != 0 || !IsWindowVisible(window)) return TRUE;
    search->found = window;
    return FALSE;
}

std::wstring windowText(HWND window) {
    std::wstring text(static_cast<std::size_t>(GetWindowTextLengthW(window)) + 1, L'\0');
    text.resize(static_cast<std::size_t>(GetWindowTextW(window, text.data(), static_cast<int>(text.size()))));
    return text;
}

BOOL CALLBACK findIcon(HWND child, LPARAM context) {
    const LONG style = GetWindowLongW(child, GWL_STYLE);
    if ((style & SS_TYPEMASK) != SS_ICON || !IsWindowVisible(child) || SendMessageW(child, STM_GETICON, 0, 0) == 0)
        return TRUE;
    *reinterpret_cast<HWND*>(context) = child;
    return FALSE;
}

// The probe, ended if it is still running when the test ends.
class FatalErrorBox : public ::testing::Test {
protected:
    void TearDown() override {
        if (process_.hProcess == nullptr) return;
        if (WaitForSingleObject(process_.hProcess, 0) == WAIT_TIMEOUT) {
            TerminateProcess(process_.hProcess, 1);
            WaitForSingleObject(process_.hProcess, kExitTimeoutMilliseconds);
        }
        CloseHandle(process_.hThread);
        CloseHandle(process_.hProcess);
    }

    // Starts the probe and waits for its message box.
    void showBox(const std::string& message) {
        const std::wstring path = probePath();
        std::wstring commandLine = L"\"" + path + L"\" \"" + widen(message) + L"\"";
        STARTUPINFOW startup{};
        startup.cb = sizeof(startup);
        ASSERT_TRUE(CreateProcessW(path.c_str(), commandLine.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr,
                                   &startup, &process_))
            << "cannot start " << narrow(path) << ": error " << GetLastError();
        const auto deadline = std::chrono::steady_clock::now() + kBoxTimeout;
        BoxSearch search{process_.dwProcessId, nullptr};
        while (search.found == nullptr && std::chrono::steady_clock::now() < deadline &&
               WaitForSingleObject(process_.hProcess, 0) == WAIT_TIMEOUT) {
            EnumWindows(matchBox, reinterpret_cast<LPARAM>(&search));
            if (search.found == nullptr) std::this_thread::sleep_for(20ms);
        }
        box_ = search.found;
        ASSERT_NE(box_, nullptr) << "the probe showed no message box";
    }

    ::testing::AssertionResult endsWithTheFatalExitCode() {
        if (WaitForSingleObject(process_.hProcess, kExitTimeoutMilliseconds) != WAIT_OBJECT_0)
            return ::testing::AssertionFailure() << "the probe is still running";
        DWORD exitCode = 0;
        GetExitCodeProcess(process_.hProcess, &exitCode);
        if (exitCode == kFatalExitCode) return ::testing::AssertionSuccess();
        return ::testing::AssertionFailure() << "the probe ended with exit code " << exitCode;
    }

    PROCESS_INFORMATION process_{};
    HWND box_ = nullptr;
};

class FatalErrorBoxShows : public FatalErrorBox, public ::testing::WithParamInterface<Message> {};

TEST_P(FatalErrorBoxShows, TheCaptionTheWholeTextAndTheIconAndWaitsForTheUser) {
    ASSERT_NO_FATAL_FAILURE(showBox(GetParam().text));
    EXPECT_EQ(windowText(box_), L"错误");
    const HWND text = GetDlgItem(box_, kMessageTextId);
    ASSERT_NE(text, nullptr) << "the box has no text control";
    EXPECT_EQ(windowText(text), L"运行时出错!\r\n\r\n错误信息：" + widen(GetParam().text) + L"\r\n");
    HWND icon = nullptr;
    EnumChildWindows(box_, findIcon, reinterpret_cast<LPARAM>(&icon));
    EXPECT_NE(icon, nullptr) << "the box shows no icon";
    EXPECT_EQ(WaitForSingleObject(process_.hProcess, kQuietPeriodMilliseconds), static_cast<DWORD>(WAIT_TIMEOUT))
        << "the probe ended without an answer";
}

INSTANTIATE_TEST_SUITE_P(Messages, FatalErrorBoxShows, ::testing::Values(kShortMessage, kLongMessage),
                         [](const auto& info) { return std::string(info.param.name); });

struct WayToAnswer {
    const char* name;
    void (*answer)(HWND box);
};
void PrintTo(const WayToAnswer& way, std::ostream* out) { *out << way.name; }

class FatalErrorBoxAnswered : public FatalErrorBox, public ::testing::WithParamInterface<WayToAnswer> {};

TEST_P(FatalErrorBoxAnswered, EndsTheProcessWithExitCodeMinusOne) {
    ASSERT_NO_FATAL_FAILURE(showBox(kShortMessage.text));
    ASSERT_NE(GetDlgItem(box_, IDOK), nullptr) << "the box has no OK button";
    GetParam().answer(box_);
    EXPECT_TRUE(endsWithTheFatalExitCode());
}

INSTANTIATE_TEST_SUITE_P(
    Ways, FatalErrorBoxAnswered,
    ::testing::Values(
        WayToAnswer{"ClickOnOk", [](HWND box) { PostMessageW(GetDlgItem(box, IDOK), BM_CLICK, 0, 0); }},
        WayToAnswer{"EnterOnOk",
                    [](HWND box) {
                        PostMessageW(GetDlgItem(box, IDOK), WM_KEYDOWN, VK_RETURN, 1);
                        PostMessageW(GetDlgItem(box, IDOK), WM_KEYUP, VK_RETURN, 1 | 0xC0000000);
                    }},
        WayToAnswer{"CommandOk", [](HWND box) { PostMessageW(box, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), 0); }},
        WayToAnswer{"CloseBox", [](HWND box) { PostMessageW(box, WM_CLOSE, 0, 0); }}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace qelvora::win32

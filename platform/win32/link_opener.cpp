#include "platform/win32/link_opener.h"

#include "platform/win32/text_conversion.h"

#include <windows.h>
#include <shellapi.h>
#include <shlwapi.h>

namespace qelvora::win32 {

namespace {

std::wstring associatedString(ASSOCSTR which) {
    DWORD length = 0;
    if (AssocQueryStringW(ASSOCF_NOTRUNCATE, which, L".htm", L"open", nullptr, &length) != S_FALSE || length == 0)
        return {};
    std::wstring value(length, L'\0');
    if (FAILED(AssocQueryStringW(ASSOCF_NOTRUNCATE, which, L".htm", L"open", value.data(), &length))) return {};
    value.resize(length > 0 ? length - 1 : 0);  // the length counts the terminating zero
    return value;
}

bool runRegisteredHtmProgram(const std::wstring& target) {
    const std::wstring command = associatedString(ASSOCSTR_COMMAND);
    const std::wstring executable = associatedString(ASSOCSTR_EXECUTABLE);
    if (command.empty() || executable.empty()) return false;
    std::wstring commandLine = commandLineFor(command, target);
    STARTUPINFOW startup{};
    startup.cb = sizeof(startup);
    startup.dwFlags = STARTF_USESHOWWINDOW;
    startup.wShowWindow = SW_SHOW;
    PROCESS_INFORMATION process{};
    if (!CreateProcessW(executable.c_str(), commandLine.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup,
                        &process))
        return false;
    CloseHandle(process.hThread);
    CloseHandle(process.hProcess);
    return true;
}

}  // namespace

bool openInDefaultProgram(const std::string& target) {
    const std::wstring wideTarget = widen(target);
    const auto result = reinterpret_cast<INT_PTR>(
        ShellExecuteW(nullptr, L"open", wideTarget.c_str(), nullptr, nullptr, SW_SHOW));
    if (result > 32) return true;
    return runRegisteredHtmProgram(wideTarget);
}

std::wstring commandLineFor(std::wstring_view registeredCommand, std::wstring_view target) {
    std::wstring_view program = registeredCommand;
    if (const auto placeholder = registeredCommand.find(L"%1"); placeholder != std::wstring_view::npos) {
        const bool quoted = placeholder > 0 && registeredCommand[placeholder - 1] == L'"';
        program = registeredCommand.substr(0, quoted ? placeholder - 1 : placeholder);
    }
    while (!program.empty() && program.back() == L' ') program.remove_suffix(1);
    std::wstring commandLine(program);
    commandLine += L' ';
    commandLine += quotedArgument(target);
    return commandLine;
}

std::wstring quotedArgument(std::wstring_view argument) {
    std::wstring quoted = L"\"";
    std::size_t backslashes = 0;
    for (const wchar_t c : argument) {
        if (c == L'\\') {
            ++backslashes;
            continue;
        }
        // Backslashes are literal unless a quote follows them; then each is doubled and the quote escaped.
        quoted.append(c == L'"' ? backslashes * 2 + 1 : backslashes, L'\\');
        backslashes = 0;
        quoted += c;
    }
    quoted.append(backslashes * 2, L'\\');  // before the closing quote
    quoted += L'"';
    return quoted;
}

}  // namespace qelvora::win32

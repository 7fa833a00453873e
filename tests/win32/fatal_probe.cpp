// Starts like the program, on the Win32 toolkit, then stops at once with a
// fatal run-time error carrying the message given as the argument: what the
// tests see is the real error box.
#include "app/start.h"
#include "platform/native_toolkit.h"
#include "platform/win32/text_conversion.h"

#include <windows.h>
#include <shellapi.h>

#include <string>

int main(int argc, char** argv) {
    // The argument as UTF-16 from the command line: the narrow argv has it in the ANSI code page.
    int count = 0;
    LPWSTR* arguments = CommandLineToArgvW(GetCommandLineW(), &count);
    const std::string message = arguments != nullptr && count > 1 ? qelvora::win32::narrow(arguments[1]) : "";
    LocalFree(arguments);
    return qelvora::createNativeToolkit(argc, argv)->runApplication([&message](qelvora::WindowToolkit& toolkit) {
        toolkit.initialize(qelvora::qelvoraWindows(), qelvora::qelvoraHandlers());
        toolkit.fatalError(message);
        return 0;
    });
}

// Opening a link's target outside the program, in the user's default program
// for web addresses.
#pragma once

#include <string>
#include <string_view>

namespace qelvora::win32 {

// The shell's "open" verb; if the shell fails, the program registered to open
// ".htm" files. False when neither could start.
bool openInDefaultProgram(const std::string& target);

// The command line that runs a file type's registered command for `target`:
// the command cut before its "%1" placeholder (before the opening quote of a
// quoted one), then the target as an argument of its own.
std::wstring commandLineFor(std::wstring_view registeredCommand, std::wstring_view target);

// One argument as the C runtime's command-line parser reads it back unchanged.
std::wstring quotedArgument(std::wstring_view argument);

}  // namespace qelvora::win32

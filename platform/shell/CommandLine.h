// The program's command line as the Windows programs saw it, and module paths.
#pragma once

#include <optional>
#include <string>

namespace plat {

// The arguments after the program name joined with single blanks ("-option", "-install"),
// from /proc/self/cmdline (UTF-8) unless a test set one.
std::u16string commandLine();
// Sets the text commandLine() returns; nullopt returns to the real command line (tests).
void overrideCommandLine(std::optional<std::u16string> text);

// The file of the loaded library (or program) that holds `address` (a function or
// variable of it), as a Windows path; "" when unknown. What a library learns of itself.
std::u16string moduleFileNameOf(const void* address);

}  // namespace plat

// pnxhost: what a host program does with a component library. It registers and
// unregisters libraries, creates a class by its program identifier or class identifier,
// calls methods by name (late-bound, as a script does) and lists a class's methods from
// its type information.
//
//   pnxhost register LIBRARY
//   pnxhost unregister LIBRARY
//   pnxhost call CLASS METHOD [ARG]... [-- METHOD [ARG]...]...
//   pnxhost methods CLASS
//
// One object serves all calls of a "call" command; each result goes to its own output
// line (UTF-8). An argument is a text, unless it is written "int:N", "real:X",
// "bool:true" / "bool:false", "empty:" or "null:" (a value of that kind, as a script's
// literal would be); "str:TEXT" is the text TEXT.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "platform/pxcom/Types.h"

namespace pnxhost {

// The value an argument stands for; nothing for a malformed typed argument.
std::optional<pxcom::Variant> ParseArgument(const std::string& text);

// Runs one command line (without the program name). Returns the exit status: 0 done,
// 1 a call or registration failed (what failed goes to `err`), 2 bad usage.
int Run(const std::vector<std::string>& args, std::string* out, std::string* err);

}  // namespace pnxhost

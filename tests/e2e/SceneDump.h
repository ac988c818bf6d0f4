// Reading the scene dumps of whole runs (the script verb "dump": one node a line,
// "  NAME (X, Y) WxH visible ...").
#pragma once

#include <cstdio>
#include <string>
#include <utility>

namespace e2e {

// The script's steps from the title screen into the game session, past the session's notice.
inline const std::string kEnterSession =
    "waitnode Login 60\n"
    "clicknode Login\n"
    "waitnode labCom 60\n"
    "clicknode ComOk*\n"
    "waitgone CommonDialog* 10\n";

inline bool Has(const std::string& text, const std::string& part) {
  return text.find(part) != std::string::npos;
}

// The screen position of the first node of that name in a dump; (-1, -1) when none.
inline std::pair<int, int> Position(const std::string& dump, const std::string& node) {
  const std::string key = " " + node + " (";
  size_t at = dump.find(key);
  while (at != std::string::npos && dump.find_first_not_of(' ', dump.rfind('\n', at) + 1) != at + 1)
    at = dump.find(key, at + 1);
  if (at == std::string::npos) return {-1, -1};
  int x = 0, y = 0;
  if (std::sscanf(dump.c_str() + at + key.size(), "%d, %d", &x, &y) != 2) return {-1, -1};
  return {x, y};
}

}  // namespace e2e

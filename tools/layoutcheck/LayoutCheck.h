// The layout data check: loads every layout of a program folder (packaged in cvn.dat
// and cvn.idx, or loose under "\UI\") on a software device at 800 x 600, 1024 x 768
// and 1280 x 960 and lists each error the loader would show, one line per error with
// the file and the element: attribute boxes, unreadable layouts and fragments,
// duplicate names, missing files, language references LNG(KEY) whose key no language
// table holds. Fragments (root "Include") are checked where they
// are included; list item templates are only parsed.
#pragma once

#include <ostream>
#include <string>
#include <vector>

namespace layoutcheck {

struct Resolution {
  int width, height;
};
inline const std::vector<Resolution> kResolutions = {{800, 600}, {1024, 768}, {1280, 960}};

// Checks the program folder (a host path); writes one line per problem and a closing
// count to out. Returns the number of problems (-1 when the folder cannot be used).
int CheckProgramFolder(const std::string& hostFolder, std::ostream& out);

}  // namespace layoutcheck

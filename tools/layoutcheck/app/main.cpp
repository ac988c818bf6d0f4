// cvn-layoutcheck PROGRAM_FOLDER: lists every error the layout loader would show for
// the layouts of an installation. Exit status 0 when there is none, 1 when there are
// errors, 2 when the folder cannot be checked.
#include <iostream>

#include "tools/layoutcheck/LayoutCheck.h"

int main(int argc, char** argv) {
  if (argc != 2) {
    std::cerr << "usage: cvn-layoutcheck PROGRAM_FOLDER\n";
    return 2;
  }
  const int problems = layoutcheck::CheckProgramFolder(argv[1], std::cout);
  if (problems < 0) return 2;
  return problems == 0 ? 0 : 1;
}

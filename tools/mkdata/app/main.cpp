// cvn-mkdata: builds the package pair from a folder tree, or a patch archive for one file.
#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "tools/mkdata/AnimationFiles.h"
#include "tools/mkdata/Installation.h"
#include "tools/mkdata/MkData.h"

namespace {

// Turns a command line into calls of the data builders and their result into an exit status: 0 for
// success, 1 for a failure with a message on stderr, 2 for bad usage. main tries the commands in
// turn and each checks its own argument count, so a known command with the wrong number of
// arguments ends at this usage text just as an unknown one does. The text is separate from those
// checks, so a change to a command's arguments has to be made in both places.
int Usage() {
  std::fprintf(
      stderr,
      "usage:\n"
      "  cvn-mkdata package <folder> <base>          writes <base>.dat and <base>.idx\n"
      "  cvn-mkdata patch <file> <package-name> <zip> writes a patch archive for one file\n"
      "                                             (package-name like \\UI\\Default\\x.xml)\n"
      "  cvn-mkdata samples <folder>                  writes the sample animations, scripted\n"
      "                                             sprites and particle effects into <folder>\n"
      "  cvn-mkdata install <data> <folder> [--webctrl <lib>] [<program>...]\n"
      "                                             a program folder from the installation data\n"
      "                                             (data/ of the repository): files, package,\n"
      "                                             the service panel's skins, its copy of the\n"
      "                                             web-control library <lib> when given, and\n"
      "                                             copies of the programs and libraries\n"
      "  cvn-mkdata site <data> <folder> [<variant>]  the update site for the HTTP fixture: the\n"
      "                                             update list and patches of the variant's files\n"
      "                                             (data/variants/<variant>/); none: nothing new\n");
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) return Usage();
  std::string cmd = argv[1];
  if (cmd == "package" && argc == 4) {
    if (mkdata::BuildPackage(argv[2], argv[3])) return 0;
    std::fprintf(stderr, "cvn-mkdata: cannot build the package %s from %s\n", argv[3], argv[2]);
    return 1;
  }
  if (cmd == "patch" && argc == 5) {
    std::ifstream in(argv[2], std::ios::binary);
    if (!in) {
      std::fprintf(stderr, "cvn-mkdata: cannot read %s\n", argv[2]);
      return 1;
    }
    // The extra parentheses around the first iterator keep this a variable; without them the line
    // would declare a function.
    mkdata::ByteBuffer content((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // The archive's path comes last on the command line but first in this call.
    if (mkdata::WritePatchArchive(argv[4], argv[3], content)) return 0;
    std::fprintf(stderr, "cvn-mkdata: cannot write %s\n", argv[4]);
    return 1;
  }
  if (cmd == "samples" && argc == 3) {
    if (mkdata::WriteAnimationSamples(argv[2])) return 0;
    std::fprintf(stderr, "cvn-mkdata: cannot write the samples into %s\n", argv[2]);
    return 1;
  }
  if (cmd == "install" && argc >= 4) {
    std::string error;
    int first = 4;
    std::string webCtrl;
    // The option is recognised just here, directly after the folder and followed by its value. For
    // "install data out --webctrl lib a b" argc is 8, first becomes 6 and the programs are a and
    // b.
    if (argc >= 6 && std::string(argv[4]) == "--webctrl") {
      webCtrl = argv[5];
      first = 6;
    }
    const std::vector<std::string> programs(argv + first, argv + argc);
    // The programs are copied after the installation is built, and a failed build skips the
    // copying, so error holds the message of the step that failed.
    if (mkdata::BuildInstallation(argv[2], argv[3], mkdata::GeneratedInstallationFiles(), error, webCtrl) &&
        mkdata::CopyPrograms(programs, argv[3], error))
      return 0;
    std::fprintf(stderr, "cvn-mkdata: %s\n", error.c_str());
    return 1;
  }
  if (cmd == "site" && (argc == 4 || argc == 5)) {
    std::string error;
    // A missing variant is passed as an empty text. The variant goes before the folder here, the
    // reverse of the command line.
    if (mkdata::BuildUpdateSite(argv[2], argc == 5 ? argv[4] : "", argv[3], error)) return 0;
    std::fprintf(stderr, "cvn-mkdata: %s\n", error.c_str());
    return 1;
  }
  return Usage();
}

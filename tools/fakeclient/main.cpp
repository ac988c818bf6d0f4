// cvn-fakeclient: a stand-in for the game client in the launcher's whole-program tests.
// Copied into an installation as "cvn.exe", it appends its arguments (joined with blanks)
// as one line to "fakeclient.log" beside itself and ends. A whole-program script handed
// down in CVN_SCRIPT is noted on the line too (a launcher must keep its script to itself).
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>

int main(int argc, char** argv) {
  char self[4096];
  const ssize_t n = ::readlink("/proc/self/exe", self, sizeof self - 1);
  if (n <= 0) return 1;
  std::string path(self, size_t(n));
  path = path.substr(0, path.rfind('/') + 1) + "fakeclient.log";
  std::string line;
  for (int i = 1; i < argc; ++i) line += (i > 1 ? " " : "") + std::string(argv[i]);
  if (const char* script = std::getenv("CVN_SCRIPT")) line += std::string(" [CVN_SCRIPT=") + script + "]";
  std::FILE* f = std::fopen(path.c_str(), "a");
  if (!f) return 1;
  std::fprintf(f, "%s\n", line.c_str());
  return std::fclose(f) == 0 ? 0 : 1;
}

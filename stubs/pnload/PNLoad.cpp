// Stand-in of the publisher's launcher plug-in "Launcher\PNLoad.dll" (built as
// "PNLoad.so"): it appends every call it gets to "PNLoad.log" beside itself, so tests
// see the line the launcher handed over and whether the plug-in was unloaded. The
// variant built with PNLOAD_NO_UNLOAD lacks "UnLoadPNPlugin".
#include <dlfcn.h>

#include <cstdint>
#include <cstdio>
#include <string>

namespace {

void Record(const std::string& line) {
  Dl_info info{};
  if (!::dladdr(reinterpret_cast<void*>(&Record), &info) || !info.dli_fname) return;
  std::string path = info.dli_fname;
  path = path.substr(0, path.rfind('/') + 1) + "PNLoad.log";
  if (std::FILE* f = std::fopen(path.c_str(), "a")) {
    std::fprintf(f, "%s\n", line.c_str());
    std::fclose(f);
  }
}

}  // namespace

extern "C" __attribute__((visibility("default"))) int32_t LoadPNPlugin(const char* line, int32_t length) {
  Record("LoadPNPlugin " + std::string(line ? line : "") + " " + std::to_string(length));
  return 1;
}

#ifndef PNLOAD_NO_UNLOAD
extern "C" __attribute__((visibility("default"))) void UnLoadPNPlugin() {
  Record("UnLoadPNPlugin");
}
#endif

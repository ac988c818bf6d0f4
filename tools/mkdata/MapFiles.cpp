// The star-system map's animations.
#include "tools/mkdata/MapFiles.h"

#include <string>

#include "tools/mkdata/AnimationFiles.h"

namespace mkdata {

// Builds one animation file in memory for each row of a small table and returns them as package
// files for the caller to store. Nothing is read from disk.
std::vector<PackageFile> MapAnimations() {
  std::vector<PackageFile> files;
  const struct {
    const char* name;
    const char* picture;
    int low, high;  // transparency range of the pulse
  } halos[] = {{"halo", "\\Map\\Planet\\halo_back.stx", 40, 80},
               {"halo1", "\\Map\\Planet\\halo1.stx", 0, 50},
               {"halo2", "\\Map\\Planet\\halo2.stx", 0, 50},
               {"halo3", "\\Map\\Planet\\halo3.stx", 0, 50}};
  for (const auto& h : halos) {
    XacAnime play{"Play", 0.08, {}};
    for (int i = 0; i < 12; ++i) {
      // Steps run 0 to 5 and back 5 to 0, so the loop closes without a jump. For "halo", frames 3
      // and 8 both get 40 + 40 * 3 / 5 = 64.
      const int step = i < 6 ? i : 11 - i;
      const int transparency = h.low + (h.high - h.low) * step / 5;
      play.frames.push_back(
          {XacOp{'C', 0, {{"a", std::to_string(transparency)}, {"r", "255"}, {"g", "255"}, {"b", "255"}}},
           XacOp{'S', 0, {}}});
    }
    const std::string xac = MakeXac(45, 45, {{h.picture}}, {play});
    files.push_back({std::string("\\Map\\Planet\\") + h.name + ".xac", ByteBuffer(xac.begin(), xac.end())});
  }
  return files;
}

}  // namespace mkdata

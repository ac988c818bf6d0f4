// The new-player guide's arrows.
#include "tools/mkdata/GuideFiles.h"

#include <string>
#include <tuple>

#include "tools/mkdata/AnimationFiles.h"

namespace mkdata {

std::vector<PackageFile> GuideArrows() {
  std::vector<PackageFile> files;
  for (const auto& [name, picture, direction] :
       {std::tuple{"\\Map\\Galaxy\\arrow.xac", "\\Map\\Galaxy\\arrow.stx", -1},
        std::tuple{"\\Map\\Galaxy\\arrowr.xac", "\\Map\\Galaxy\\arrowr.stx", 1}}) {
    // Eight frames of 0.08 s loop in 0.64 s. The list ends at 2 because the next loop starts at 0,
    // so neither end of the swing is held twice. For the left arrow, step 8 becomes x = -8.
    XacAnime nudge{"arrow", 0.08, {}};
    for (int step : {0, 2, 4, 6, 8, 6, 4, 2})
      nudge.frames.push_back({XacOp{'M', 0, {{"x", std::to_string(direction * step)}, {"y", "0"}}},
                              XacOp{'S', std::nullopt, {}}});
    const std::string xac = MakeXac(48, 32, {{picture}}, {nudge});
    files.push_back({name, ByteBuffer(xac.begin(), xac.end())});
  }
  return files;
}

}  // namespace mkdata

// The new-player guide's pointing arrows for the installation: "\Map\Galaxy\arrow.xac"
// (pointing left, its text to the right) and "\Map\Galaxy\arrowr.xac" (pointing right),
// each with the animation "arrow" that nudges the arrow towards its target. Their pictures
// are drawn from data/pictures.txt.
#pragma once

#include <vector>

#include "tools/mkdata/MkData.h"

namespace mkdata {

std::vector<PackageFile> GuideArrows();

}  // namespace mkdata

// The star-system map's animations for the installation: the planets' halos, a back halo
// "\Map\Planet\halo.xac" and the front halos "\Map\Planet\halo<n>.xac" for n = 1 to 3, each
// with the looping animation "Play" that makes its ring pulse. Their pictures are drawn
// from data/pictures.txt.
#pragma once

#include <vector>

#include "tools/mkdata/MkData.h"

namespace mkdata {

std::vector<PackageFile> MapAnimations();

}  // namespace mkdata

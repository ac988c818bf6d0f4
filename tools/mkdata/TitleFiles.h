// The title screen's animations for the installation: "\Pic\title\title.xac" (the title
// picture: "Logo" fades the emblem in over 72 frames, "Flash" makes it glow) and
// "\Pic\title\creator.xac" (the credits' backdrop: "show" and "hide"). Their pictures are
// drawn from data/pictures.txt.
#pragma once

#include <vector>

#include "tools/mkdata/MkData.h"

namespace mkdata {

std::vector<PackageFile> TitleAnimations();

}  // namespace mkdata

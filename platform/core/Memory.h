// Hints about memory the program is about to fill.
#pragma once

#include <cstddef>

namespace plat {

// Asks that the untouched pages of [p, p + n) be backed by large pages where the system
// offers them, so that filling a buffer of many megabytes takes a few page faults rather
// than one per page. Only a hint: nothing changes for the program when it is not taken.
void preferLargePages(void* p, size_t n);

}  // namespace plat

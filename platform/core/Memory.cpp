// Memory hints on Linux: transparent huge pages for the aligned part of a range.
#include "platform/core/Memory.h"

#include <sys/mman.h>

#include <cstdint>

namespace plat {

void preferLargePages(void* p, size_t n) {
  constexpr uintptr_t kLarge = 2u << 20;
  auto begin = (reinterpret_cast<uintptr_t>(p) + kLarge - 1) & ~(kLarge - 1);
  auto end = (reinterpret_cast<uintptr_t>(p) + n) & ~(kLarge - 1);
  if (end > begin) ::madvise(reinterpret_cast<void*>(begin), end - begin, MADV_HUGEPAGE);
}

}  // namespace plat

// Piece caches: one allocator object per piece size, per-thread lists and a shared store.
#include "client/cvn/net/BlockAllocator.h"

#include <ace/Malloc_Allocator.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <new>
#include <vector>

#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/asan_interface.h>
#define CVN_POISON(p, n) ASAN_POISON_MEMORY_REGION(p, n)
#define CVN_UNPOISON(p, n) ASAN_UNPOISON_MEMORY_REGION(p, n)
#else
#define CVN_POISON(p, n) ((void)(p), (void)(n))
#define CVN_UNPOISON(p, n) ((void)(p), (void)(n))
#endif

namespace Vorn {
namespace {

// Cache 0 holds blocks, cache 1 data blocks, the others message bytes of up to their size.
// Longer messages take their bytes from the general heap.
constexpr size_t kPieceSize[] = {
    sizeof(ACE_Message_Block), sizeof(ACE_Data_Block), 64, 128, 256, 512, 1024, 2048, 4096};
constexpr int kCaches = static_cast<int>(std::size(kPieceSize));
constexpr int kFirstBytesCache = 2;
// Bytes of each size that one thread keeps, and that the shared store keeps.
constexpr size_t kLocalBytes = 1024 * 1024;
constexpr size_t kSharedBytes = 8 * 1024 * 1024;

struct Shared {
  std::mutex mutex;
  std::vector<void*> free[kCaches];
};
Shared& GetShared() {
  static Shared* shared = new Shared;  // never destroyed: threads may end after the exit began
  return *shared;
}

size_t LocalMax(int cache) {
  return kLocalBytes / kPieceSize[cache];
}
size_t SharedMax(int cache) {
  return kSharedBytes / kPieceSize[cache];
}

// Moves the newest `count` pieces of `from` to the shared store; those it has no room for
// go back to the heap.
void GiveBack(int cache, std::vector<void*>& from, size_t count) {
  count = std::min(count, from.size());
  auto first = from.end() - static_cast<std::ptrdiff_t>(count);
  {
    Shared& shared = GetShared();
    std::lock_guard lock(shared.mutex);
    std::vector<void*>& to = shared.free[cache];
    size_t keep = std::min(count, SharedMax(cache) - std::min(SharedMax(cache), to.size()));
    to.insert(to.end(), first, first + static_cast<std::ptrdiff_t>(keep));
    first += static_cast<std::ptrdiff_t>(keep);
  }
  for (auto it = first; it != from.end(); ++it) {
    CVN_UNPOISON(*it, kPieceSize[cache]);
    std::free(*it);
  }
  from.resize(from.size() - count);
}

// Set when the thread's own store is gone: the main thread's is destroyed before the
// process's static objects, which may still release blocks (a queue of received messages).
thread_local bool localGone = false;

struct Local {
  std::vector<void*> free[kCaches];
  ~Local() {
    for (int c = 0; c < kCaches; ++c) GiveBack(c, free[c], free[c].size());
    localGone = true;
  }
};
thread_local Local local;

// The allocator of one piece size. ACE hands a piece back to the allocator it came from,
// so the size is known without looking at the piece.
class PieceCache : public ACE_New_Allocator {
 public:
  explicit PieceCache(int cache) : cache_(cache) {}

  void* malloc(size_t nbytes) override {
    if (nbytes > kPieceSize[cache_]) return nullptr;
    if (localGone) return std::malloc(kPieceSize[cache_]);
    std::vector<void*>& mine = local.free[cache_];
    if (mine.empty()) {
      // A batch from the shared store, taken under one lock.
      Shared& shared = GetShared();
      std::lock_guard lock(shared.mutex);
      std::vector<void*>& theirs = shared.free[cache_];
      size_t take = std::min(theirs.size(), LocalMax(cache_) / 2);
      mine.insert(mine.end(), theirs.end() - static_cast<std::ptrdiff_t>(take), theirs.end());
      theirs.resize(theirs.size() - take);
    }
    if (mine.empty()) return std::malloc(kPieceSize[cache_]);
    void* piece = mine.back();
    mine.pop_back();
    CVN_UNPOISON(piece, kPieceSize[cache_]);
    return piece;
  }
  void* calloc(size_t nbytes, char initial_value) override {
    void* p = malloc(nbytes);
    if (p) std::memset(p, initial_value, nbytes);
    return p;
  }
  void* calloc(size_t n_elem, size_t elem_size, char initial_value) override {
    if (elem_size != 0 && n_elem > kPieceSize[cache_] / elem_size) return nullptr;
    return calloc(n_elem * elem_size, initial_value);
  }
  void free(void* ptr) override {
    if (!ptr) return;
    if (localGone) {
      std::free(ptr);
      return;
    }
    CVN_POISON(ptr, kPieceSize[cache_]);
    std::vector<void*>& mine = local.free[cache_];
    mine.push_back(ptr);
    if (mine.size() > LocalMax(cache_)) GiveBack(cache_, mine, LocalMax(cache_) / 2);
  }

 private:
  int cache_;
};

PieceCache& Cache(int cache) {
  // Never destroyed, like the shared store: a block may be released at any time.
  static PieceCache* caches = [] {
    auto* all = static_cast<PieceCache*>(::operator new(sizeof(PieceCache) * kCaches));
    for (int c = 0; c < kCaches; ++c) new (&all[c]) PieceCache(c);
    return all;
  }();
  return caches[cache];
}

}  // namespace

ACE_Message_Block* MakeReceivedBlock(size_t size) {
  PieceCache& blocks = Cache(0);
  ACE_Allocator* bytes = nullptr;  // the general heap
  for (int c = kFirstBytesCache; c < kCaches; ++c) {
    if (size <= kPieceSize[c]) {
      bytes = &Cache(c);
      break;
    }
  }
  void* at = blocks.malloc(sizeof(ACE_Message_Block));
  if (!at) return nullptr;
  // The block remembers the allocator of each piece and hands the piece back to it.
  auto* block = new (at) ACE_Message_Block(size, ACE_Message_Block::MB_DATA, nullptr, nullptr, bytes, nullptr,
                                           ACE_DEFAULT_MESSAGE_BLOCK_PRIORITY, ACE_Time_Value::zero,
                                           ACE_Time_Value::max_time, &Cache(1), &blocks);
  if (!block->data_block() || (size > 0 && !block->base())) {
    block->release();
    return nullptr;
  }
  return block;
}

}  // namespace Vorn

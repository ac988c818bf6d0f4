// Allocation of received message blocks. The connection makes them on the reactor thread
// and the dispatcher releases them on the main thread; through the general heap every such
// pair of calls crosses threads, and a block is three pieces (the block, its data block and
// its bytes). Here each piece comes from a cache of pieces of one size: each thread keeps
// released pieces of every size for reuse and hands surplus to a shared store in batches,
// so that a lock is taken once per batch, and releasing a piece never reads the piece.
#pragma once

#include <ace/Message_Block.h>

#include <cstddef>

namespace Vorn {

// A block of `size` bytes whose pieces come from the caches; released with release() like
// any other block. Null when memory runs out. (Its bytes cannot be grown in place beyond
// the size of their cache; the block reports that as a failed allocation.)
ACE_Message_Block* MakeReceivedBlock(size_t size);

}  // namespace Vorn

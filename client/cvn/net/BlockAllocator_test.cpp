// Received blocks from the piece caches: every size holds its bytes, blocks made on one
// thread and released on another are reused whole, and shared data outlives the block it
// was made with. Misuse of a piece shows under the address sanitizer (released pieces are
// poisoned while cached).
#include "client/cvn/net/BlockAllocator.h"

#include <gtest/gtest.h>

#include <thread>
#include <vector>

namespace {

// Fills the whole block with a pattern of its own and checks it.
void Fill(ACE_Message_Block* b, char seed) {
  for (size_t i = 0; i < b->space(); ++i) b->wr_ptr()[i] = static_cast<char>(seed + i * 7);
  b->wr_ptr(b->space());
}
bool Holds(const ACE_Message_Block* b, char seed) {
  for (size_t i = 0; i < b->length(); ++i)
    if (b->rd_ptr()[i] != static_cast<char>(seed + i * 7)) return false;
  return true;
}

TEST(BlockAllocator, EverySizeHoldsItsBytesAcrossThreads) {
  const size_t sizes[] = {0, 1, 63, 64, 65, 128, 129, 4095, 4096, 4097, 70000};
  for (int round = 0; round < 3; ++round) {
    // Made here, checked and released on another thread (as the dispatcher does), so that
    // the next round takes pieces that went through the shared store.
    std::vector<ACE_Message_Block*> blocks;
    for (int copy = 0; copy < 200; ++copy) {
      for (size_t size : sizes) {
        ACE_Message_Block* b = Vorn::MakeReceivedBlock(size);
        ASSERT_NE(b, nullptr);
        ASSERT_EQ(b->size(), size);
        ASSERT_EQ(b->length(), 0u);
        Fill(b, static_cast<char>(size + copy));
        blocks.push_back(b);
      }
    }
    bool intact = true;
    std::thread([&] {
      size_t i = 0;
      for (int copy = 0; copy < 200; ++copy)
        for (size_t size : sizes) {
          intact = intact && Holds(blocks[i], static_cast<char>(size + copy));
          blocks[i++]->release();
        }
    }).join();
    EXPECT_TRUE(intact);
  }
}

TEST(BlockAllocator, SharedDataOutlivesTheBlockItWasMadeWith) {
  for (bool originalFirst : {true, false}) {
    ACE_Message_Block* b = Vorn::MakeReceivedBlock(100);
    ASSERT_NE(b, nullptr);
    Fill(b, 3);
    ACE_Message_Block* copy = b->duplicate();
    ASSERT_NE(copy, nullptr);
    (originalFirst ? b : copy)->release();
    ACE_Message_Block* kept = originalFirst ? copy : b;
    EXPECT_TRUE(Holds(kept, 3));
    kept->release();
  }
  // A copy with data of its own.
  ACE_Message_Block* b = Vorn::MakeReceivedBlock(10);
  Fill(b, 9);
  ACE_Message_Block* clone = b->clone();
  b->release();
  EXPECT_TRUE(Holds(clone, 9));
  clone->release();
}

}  // namespace

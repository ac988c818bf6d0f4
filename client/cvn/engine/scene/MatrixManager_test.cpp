// Shared quad buffers: slot hand-out and return, and in-place vertex edits.
#include "client/cvn/engine/scene/MatrixManager.h"

#include <gtest/gtest.h>

#include "client/cvn/engine/scene/testing/SceneTestKit.h"

namespace Vorn {
namespace {

// Checks the shared quad buffers through slots taken directly from the manager and through CMatrix
// objects that write, lock and read back their vertices. The manager is a single instance that
// outlives each test, so the tests compare slots with one another and return what they take.
TEST(QuadBuffers, SlotsComeInOrderAndANewBufferOpensWhenAllAreTaken) {
  testing::SceneDevice dev(64, 64);
  MatrixManager& mm = MatrixManager::GetInstance();
  std::vector<QuadSlot> slots;
  QuadSlot s;
  while (mm.AllocQuad(s)) {
    slots.push_back(s);
    if (s.buffer == mm.BufferCount() - 1 && s.buffer > 0) break;  // first quad of a fresh buffer
  }
  ASSERT_GE(slots.size(), 2u);
  EXPECT_EQ(slots.back().buffer, slots[slots.size() - 2].buffer + 1);
  EXPECT_EQ(slots.back().quad, 0u);
  // The last slot is left out because its numbering starts again in the new buffer.
  for (size_t i = 1; i + 1 < slots.size(); ++i) EXPECT_EQ(slots[i].quad, slots[i - 1].quad + 1);
  EXPECT_EQ(mm.GetBuffer(slots.back())->size(), 384000u);

  // The older buffers are full, so the freed quad 17 is the first free one that the next
  // allocation finds.
  QuadSlot q17{slots.back().buffer - 1, 17, true};
  EXPECT_TRUE(mm.FreeQuad(q17));
  EXPECT_FALSE(mm.FreeQuad(q17)) << "a slot freed twice";
  ASSERT_TRUE(mm.AllocQuad(s));
  EXPECT_EQ(s.buffer, q17.buffer);
  EXPECT_EQ(s.quad, 17u);
  EXPECT_FALSE(mm.FreeQuad(QuadSlot{99, 0, true}));
  EXPECT_FALSE(mm.FreeQuad(QuadSlot{0, 0, false}));
  // Quad 17 was freed and taken again as s, so it is returned once, through s.
  for (auto& slot : slots)
    if (!(slot.buffer == q17.buffer && slot.quad == 17)) mm.FreeQuad(slot);
  mm.FreeQuad(s);
}

TEST(QuadBuffers, GeometryWritesTheCentredQuad) {
  testing::SceneDevice dev(64, 64);
  CMatrix m;
  ASSERT_TRUE(m.SetGeometry(10, 6, 0.25f, 0.5f, 0.75f, 1.f));
  QuadVertex* v = m.Lock();
  ASSERT_NE(v, nullptr);
  const QuadVertex want[4] = {{-5, -3, 0.5f, 0xFFFFFFFF, 0.25f, 1.f},
                              {-5, 3, 0.5f, 0xFFFFFFFF, 0.25f, 0.5f},
                              {5, -3, 0.5f, 0xFFFFFFFF, 0.75f, 1.f},
                              {5, 3, 0.5f, 0xFFFFFFFF, 0.75f, 0.5f}};
  for (int i = 0; i < 4; ++i) {
    EXPECT_EQ(v[i].x, want[i].x);
    EXPECT_EQ(v[i].y, want[i].y);
    EXPECT_EQ(v[i].u, want[i].u);
    EXPECT_EQ(v[i].v, want[i].v);
    EXPECT_EQ(v[i].color, want[i].color);
  }
  m.Unlock();
  EXPECT_TRUE(m.Release());
  // The first call reset the slot, so there is nothing left to return.
  EXPECT_FALSE(m.Release());
}

TEST(QuadBuffers, ColourAlphaAndDepthAreClampedAndWrittenInPlace) {
  testing::SceneDevice dev(64, 64);
  CMatrix m;
  ASSERT_TRUE(m.SetGeometry(4, 4, 0, 0, 1, 1));
  auto colour = [&] {
    uint32_t c = m.Lock()[3].color;
    m.Unlock();
    return c;
  };
  // Alpha is (100 - t) * 2.55 truncated: 99 gives 2.55, so 2. 150 counts as 100 and -7 as 0.
  struct Case {
    int32_t transparency;
    uint32_t alpha;
  } cases[] = {{50, 127}, {20, 204}, {99, 2}, {150, 0}, {0, 255}, {-7, 255}};
  for (const Case& c : cases) {
    m.SetTransparency(c.transparency);
    EXPECT_EQ(colour() >> 24, c.alpha) << "transparency " << c.transparency;
  }
  m.SetColor(300, -5, 128);
  // 300 is cut to 255, -5 to 0, and 128 is 0x80.
  EXPECT_EQ(colour() & 0xFFFFFFu, 0xFF0080u);

  m.SetDepth(0.5f);  // unchanged: nothing written
  EXPECT_EQ(m.Lock()[0].z, 0.5f);
  m.Unlock();
  m.SetDepth(2.f);
  EXPECT_EQ(m.Depth(), 1.f);
  EXPECT_EQ(m.Lock()[2].z, 1.f);
  m.Unlock();
}

}  // namespace
}  // namespace Vorn

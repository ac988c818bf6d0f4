// Tests of the replay file reader: the header of a replay, other files, and battle starts
// cut at every point.
#include "client/cvn/game/shell/ReplayFile.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {

template <class T>
std::string Bytes(const T& value) {
  return std::string(reinterpret_cast<const char*>(&value), sizeof(T));
}
std::string Tag(int32_t tag) {
  return Bytes(tag);
}

struct Battle {
  std::string bytes;
  size_t roundsOffset = 0;
  Battle() {
    StarSystemRecord system{};
    std::memcpy(system.name, u"Sol", 6);
    PlanetRecord owned{}, free{};
    owned.ownerId = 7;
    bytes = std::string(kReplayMagic) + Bytes(system) + '\x01' + Tag(1) + Bytes(SunRecord{}) + Tag(2) +
            Bytes(owned) + Bytes(CommanderRecord{}) + Tag(2) + Bytes(free) + Tag(4) +
            Bytes(WarpGateRecord{}) + Tag(-1);
    roundsOffset = bytes.size();
    bytes += Tag(-1) + std::string(24, '\0');  // a round body
  }
};

TEST(ReplayFile, TheHeaderNamesTheBattlesStarSystem) {
  const Battle battle;
  StarSystemRecord system;
  ASSERT_TRUE(ReadReplayHeader(battle.bytes, system));
  EXPECT_EQ(std::u16string(system.name), u"Sol");
  std::string other = battle.bytes;
  other[8] = '7';  // "KRVRP0007"
  EXPECT_FALSE(ReadReplayHeader(other, system));
  EXPECT_FALSE(ReadReplayHeader(battle.bytes.substr(0, 10 + 115), system));
  EXPECT_TRUE(ReadReplayHeader(battle.bytes.substr(0, 10 + 116), system));
  EXPECT_FALSE(ReadReplayHeader(std::string_view(kReplayMagic).substr(0, 9), system));
}

TEST(ReplayFile, TheBattleStartIsReadToItsEndingTag) {
  const Battle battle;
  ReplayStart start;
  std::string error;
  ASSERT_TRUE(ReadReplayStart(battle.bytes, start, error)) << error;
  EXPECT_TRUE(start.lootMode);
  EXPECT_EQ(start.suns.size(), 1u);
  ASSERT_EQ(start.planets.size(), 2u);
  EXPECT_TRUE(start.planets[0].hasCommander);  // an owned planet carries its commander
  EXPECT_FALSE(start.planets[1].hasCommander);
  EXPECT_EQ(start.gates.size(), 1u);
  EXPECT_EQ(start.roundsOffset, battle.roundsOffset);
}

TEST(ReplayFile, ABattleStartCutAnywhereIsAnErrorNeverAReadPastTheEnd) {
  const Battle battle;
  for (size_t cut = 0; cut < battle.roundsOffset; ++cut) {
    // Each prefix in a buffer of its own size, so the sanitizer sees any read past it.
    const std::string prefix = battle.bytes.substr(0, cut);
    ReplayStart start;
    std::string error;
    ASSERT_FALSE(ReadReplayStart(prefix, start, error)) << "cut at " << cut;
    EXPECT_FALSE(error.empty());
  }
  ReplayStart start;
  std::string error;
  std::string other = battle.bytes;
  other[0] = 'X';
  EXPECT_FALSE(ReadReplayStart(other, start, error));
  EXPECT_EQ(error, "not a replay file (wrong magic)");
}

}  // namespace

// Battle replay files (".frp" under "\Replays\"): the body of a battle start followed by
// the bodies of the battle's rounds. The replay list reads the header (magic and star
// system) to label its rows; ReadReplayStart walks the whole battle start so a player of
// the file knows where the rounds begin.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "include/common/CommanderRecords.h"
#include "include/common/WorldRecords.h"

// The ten magic bytes, "KRVRP0008" and its terminating zero.
inline constexpr std::string_view kReplayMagic{"KRVRP0008\0", 10};

// The star system of the battle, when the bytes begin with the magic and hold the whole
// record after it; false otherwise (another file, or one cut inside its header).
bool ReadReplayHeader(std::string_view bytes, StarSystemRecord& system);

// The battle start: star system, loot-mode byte and the tagged objects up to the tag that
// ends them.
struct ReplayStart {
  struct Planet {
    PlanetRecord planet;
    bool hasCommander = false;
    CommanderRecord commander;
  };
  StarSystemRecord system;
  bool lootMode = false;
  std::vector<SunRecord> suns;
  std::vector<Planet> planets;
  std::vector<WarpGateRecord> gates;
  size_t roundsOffset = 0;  // where the round bodies begin
};

// Reads the battle start. False with a reason in `error` for a wrong magic or a file cut
// before the end of the objects (a record, a tag, or the ending tag missing).
bool ReadReplayStart(std::string_view bytes, ReplayStart& start, std::string& error);

// Battle replay files: header and battle start.
#include "client/cvn/game/shell/ReplayFile.h"

#include <cstdint>
#include <cstring>

namespace {

// Reads a fixed record at the cursor; false when the bytes end first.
template <class T>
bool Take(std::string_view bytes, size_t& at, T& out) {
  // Subtracting cannot wrap, because `at` never passes the end. On failure neither `at` nor `out`
  // changes.
  if (bytes.size() - at < sizeof(T)) return false;
  // Copied rather than cast, since a record may start at any offset.
  std::memcpy(&out, bytes.data() + at, sizeof(T));
  at += sizeof(T);
  return true;
}

}  // namespace

bool ReadReplayHeader(std::string_view bytes, StarSystemRecord& system) {
  // substr shortens itself to what is there, so a file under ten bytes simply compares unequal.
  if (bytes.substr(0, kReplayMagic.size()) != kReplayMagic) return false;
  size_t at = kReplayMagic.size();
  return Take(bytes, at, system);
}

bool ReadReplayStart(std::string_view bytes, ReplayStart& start, std::string& error) {
  // Clears what an earlier read left; after a failure the objects read so far remain.
  start = ReplayStart{};
  if (bytes.substr(0, kReplayMagic.size()) != kReplayMagic) {
    error = "not a replay file (wrong magic)";
    return false;
  }
  size_t at = kReplayMagic.size();
  uint8_t loot = 0;
  if (!Take(bytes, at, start.system) || !Take(bytes, at, loot)) {
    error = "replay file cut inside its header";
    return false;
  }
  start.lootMode = loot != 0;
  for (;;) {
    int32_t tag = 0;
    if (!Take(bytes, at, tag)) {
      error = "replay file cut before the end of the battle's objects";
      return false;
    }
    bool whole = true;
    if (tag == 1) {
      whole = Take(bytes, at, start.suns.emplace_back());
    } else if (tag == 2) {
      ReplayStart::Planet& p = start.planets.emplace_back();
      whole = Take(bytes, at, p.planet);
      // The owner decides whether a commander record follows: ownerId 7 brings one, 0 does not.
      // Misjudging it would shift every later read.
      p.hasCommander = whole && p.planet.ownerId > 0;
      if (p.hasCommander) whole = Take(bytes, at, p.commander);
    } else if (tag == 4) {
      whole = Take(bytes, at, start.gates.emplace_back());
    } else {
      // Any other tag ends the list, such as the tests' -1.
      break;
    }
    if (!whole) {
      error = "replay file cut inside an object of tag " + std::to_string(tag);
      return false;
    }
  }
  // The ending tag is already consumed, so this is the byte after it.
  start.roundsOffset = at;
  return true;
}

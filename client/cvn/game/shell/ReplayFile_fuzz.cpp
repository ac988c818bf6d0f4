// Fuzz target: a replay file as it lies in "\Replays\": the header the replay list reads
// and the battle start a player of the file walks.
#include <cstdint>
#include <string>
#include <string_view>

#include "client/cvn/game/shell/ReplayFile.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  StarSystemRecord system;
  ReadReplayHeader(bytes, system);
  ReplayStart start;
  std::string error;
  if (ReadReplayStart(bytes, start, error) && start.roundsOffset > size) __builtin_trap();
  return 0;
}

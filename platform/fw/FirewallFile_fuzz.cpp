// Fuzz target: the firewall test file's reader takes arbitrary text; what it accepts
// must write back to text that reads as the same state.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "platform/fw/Firewall.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  auto state = plat::fw::parseFirewallFile(std::string_view(reinterpret_cast<const char*>(data), size));
  if (!state) return 0;
  auto again = plat::fw::parseFirewallFile(plat::fw::formatFirewallFile(*state));
  if (!again || again->entries != state->entries) std::abort();
  return 0;
}

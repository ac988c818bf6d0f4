// Fuzz target: the catalogues over tables a hostile server sends. The input is cut into a
// component table (command 66), a hull table (67) and a round record, read as the session
// reads them; then the listed entries are chosen and sorted and every entry's value texts
// are made, the warp time against the round's times.
#include <ace/Message_Block.h>

#include <cstdint>
#include <cstring>

#include "client/cvn/game/fleet/Catalogues.h"
#include "client/cvn/net/records/DataTables.h"

namespace {

template <class Table>
void ReadTable(Table& table, const uint8_t*& data, size_t& left, size_t size) {
  const size_t n = size < left ? size : left;
  ACE_Message_Block block(n + 1);
  block.copy(reinterpret_cast<const char*>(data), n);
  data += n;
  left -= n;
  table.ReplaceFrom(block);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 2) return 0;
  const size_t components = data[0] % 4, hulls = data[1] % 4;
  data += 2;
  size -= 2;
  records::DataTables tables;
  ReadTable(tables.components, data, size, components * sizeof(ComponentRecord));
  ReadTable(tables.hulls, data, size, hulls * sizeof(HullRecord));
  RoundRecord round;
  std::memset(static_cast<void*>(&round), 0, sizeof round);
  std::memcpy(static_cast<void*>(&round), data, size < sizeof round ? size : sizeof round);

  for (const HullRecord* hull : ListedHulls(tables)) HullDetailTexts(*hull, round);
  for (const ComponentRecord* component : ListedComponents(tables)) ComponentDetailText(*component);
  return 0;
}

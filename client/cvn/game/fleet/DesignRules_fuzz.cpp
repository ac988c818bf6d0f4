// Fuzz target: the design rules over records a hostile server sends. The input is cut into
// a component table (command 66), a hull table (67), a design (94) and a player record
// (61), read as the session reads them; then the statistics, the cut to the hull's
// capacity, installing, removing and the technology tests run over them.
#include <ace/Message_Block.h>

#include <cstdint>
#include <cstring>

#include "client/cvn/game/fleet/DesignRules.h"
#include "client/cvn/net/records/DataTables.h"

namespace {

// Reads the next `size` bytes (fewer at the end) into the table as a received table.
template <class Table>
void ReadTable(Table& table, const uint8_t*& data, size_t& left, size_t size) {
  const size_t n = size < left ? size : left;
  ACE_Message_Block block(n + 1);
  block.copy(reinterpret_cast<const char*>(data), n);
  data += n;
  left -= n;
  table.ReplaceFrom(block);
}

template <class R>
R Record(const uint8_t*& data, size_t& left) {
  R r;
  std::memset(static_cast<void*>(&r), 0, sizeof r);
  const size_t n = sizeof r < left ? sizeof r : left;
  std::memcpy(static_cast<void*>(&r), data, n);
  data += n;
  left -= n;
  return r;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 2) return 0;
  // The first two bytes say how many components and hulls the tables hold (the rest of
  // their records may be missing: the tables then refuse the cut payload).
  const size_t components = data[0] % 4, hulls = data[1] % 4;
  data += 2;
  size -= 2;
  records::DataTables tables;
  ReadTable(tables.components, data, size, components * sizeof(ComponentRecord));
  ReadTable(tables.hulls, data, size, hulls * sizeof(HullRecord));
  ShipDesign design = Record<ShipDesign>(data, size);
  const PlayerRecord player = Record<PlayerRecord>(data, size);
  const NationRecord nation = Record<NationRecord>(data, size);

  DesignStats stats;
  ShipDesign copy = design;
  CalcDesignStats(copy, stats, tables);
  UsedComponentLoad(design, tables);
  const HullRecord& hull = HullOf(tables, int32_t(design.hullId));
  CutDesignToCapacity(copy, hull.weightCapacity, tables);
  const TechLevels levels{player, &nation};
  HullAvailable(hull, levels);
  for (const auto& [id, component] : tables.components.All()) {
    TechRequirementsMet(component.requirements, levels);
    AddComponentUnit(design, uint32_t(id), tables);
  }
  for (const ShipDesign::Part& entry : copy.components) RemoveComponent(design, entry.componentId);
  FindDesignSlot(uint32_t(design.id), player);
  return 0;
}

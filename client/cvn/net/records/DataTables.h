// The four static data tables received after login (building types, technologies, hulls,
// components): ordered maps from the record's id to a copy of the record. A table message
// replaces the whole table; one with a cut record is refused.
#pragma once

#include <ace/Message_Block.h>

#include <cstdint>
#include <map>

#include "include/common/PlayerRecords.h"

namespace records {

template <typename R>
class RecordTable {
 public:
  // Empties the table, then inserts the payload's length / sizeof(R) records. A payload
  // that is not a whole number of records (its count runs past its bytes) is refused: the
  // table stays as it was and the check is reported. Returns the number of records read.
  size_t ReplaceFrom(ACE_Message_Block& block) {
    if (block.length() % sizeof(R) != 0) {
      ReportProtocolAssert("right.length() % sizeof(R) == 0", __FILE__, __LINE__);
      return 0;
    }
    map_.clear();
    size_t n = block.length() / sizeof(R);
    for (size_t i = 0; i < n; ++i) {
      R r;
      InitFixedRecord(r);
      ReadFixedRecord(r, block);
      map_[r.id] = r;
    }
    return n;
  }
  // The stored record, or nullptr.
  const R* Find(int32_t id) const {
    auto it = map_.find(id);
    return it == map_.end() ? nullptr : &it->second;
  }
  const std::map<int32_t, R>& All() const { return map_; }
  size_t Size() const { return map_.size(); }
  void Insert(const R& r) { map_[r.id] = r; }

 private:
  std::map<int32_t, R> map_;
};

struct DataTables {
  RecordTable<BuildingRecord> buildingTypes;  // command 65
  RecordTable<TechRecord> research;           // command 64
  RecordTable<HullRecord> hulls;              // command 67
  RecordTable<ComponentRecord> components;    // command 66
};

}  // namespace records

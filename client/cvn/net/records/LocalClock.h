// Moving the time fields of received records from the server's clock to the local one.
// The offset is the application's clock offset: local time minus server time. A NetTime
// gets the whole offset, a bare seconds field the offset's whole seconds.
#pragma once

#include <cstdint>

#include "include/common/CommanderRecords.h"
#include "include/common/PlayerRecords.h"
#include "include/common/RoundRecords.h"
#include "include/common/WorldRecords.h"

namespace records {

struct ClockOffset {
  int64_t seconds = 0;       // whole seconds, truncated toward zero
  int32_t microseconds = 0;  // same sign as seconds (or zero), |value| < 1,000,000
};

// The offset between two instants given as seconds and microseconds (local - server).
ClockOffset MakeClockOffset(int64_t localSec, int32_t localUsec, int64_t serverSec, int32_t serverUsec);

// Adds the offset to a stamp, normalising the microseconds into 0..999,999. The four
// uninterpreted bytes are kept.
void ShiftTime(NetTime& t, const ClockOffset& offset);
void ShiftSeconds(int64_t& seconds, const ClockOffset& offset);

// Player record: the research accounting and recruitment stamps and the sixteen effect end
// times; the stamp at offset 8 stays as it came.
void MoveToLocalClock(PlayerRecord& r, const ClockOffset& offset);
// Planet: the twenty queue start times and the two finish times.
void MoveToLocalClock(PlanetRecord& r, const ClockOffset& offset);
// Fleet: warp start and arrival, only while the fleet is warping.
void MoveToLocalClock(FleetRecord& r, const ClockOffset& offset);
// Commander: the condition's recovery base.
void MoveToLocalClock(CommanderRecord& r, const ClockOffset& offset);
// Round: its start.
void MoveToLocalClock(RoundRecord& r, const ClockOffset& offset);

}  // namespace records

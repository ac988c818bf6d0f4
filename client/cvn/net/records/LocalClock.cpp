// Moving record time fields from the server's clock to the local clock.
#include "client/cvn/net/records/LocalClock.h"

namespace records {

// Call order matters: local time first, server time second. ShiftTime and ShiftSeconds add the
// result in place, so moving the same record twice would shift it twice.
ClockOffset MakeClockOffset(int64_t localSec, int32_t localUsec, int64_t serverSec, int32_t serverUsec) {
  // Both parts are joined in microseconds before the split, so they share a sign: local 10 s
  // 200000 us minus server 11 s 500000 us is -1300000, split into -1 s and -300000 us.
  int64_t us = (localSec - serverSec) * 1000000 + (static_cast<int64_t>(localUsec) - serverUsec);
  return ClockOffset{us / 1000000, static_cast<int32_t>(us % 1000000)};
}

void ShiftTime(NetTime& t, const ClockOffset& offset) {
  int64_t sec = t.seconds + offset.seconds;
  int64_t usec = static_cast<int64_t>(t.microseconds) + offset.microseconds;
  sec += usec / 1000000;
  usec %= 1000000;
  // The remainder keeps the sign of its dividend, so a negative one borrows a second: 5 s 100000
  // us with offset -1 s -300000 us gives 4 s -200000 us, then 3 s 800000 us.
  if (usec < 0) {
    usec += 1000000;
    sec -= 1;
  }
  t.seconds = sec;
  t.microseconds = static_cast<int32_t>(usec);
}

void ShiftSeconds(int64_t& seconds, const ClockOffset& offset) {
  seconds += offset.seconds;
}

void MoveToLocalClock(PlayerRecord& r, const ClockOffset& offset) {
  ShiftTime(r.researchAccountedAt, offset);
  ShiftTime(r.lastRecruitAt, offset);
  for (NetTime& t : r.effectEnds) ShiftTime(t, offset);
}

void MoveToLocalClock(PlanetRecord& r, const ClockOffset& offset) {
  for (NetTime& t : r.constructionStarts) ShiftTime(t, offset);
  for (NetTime& t : r.productionStarts) ShiftTime(t, offset);
  // ShiftSeconds changes its argument, so the local must be written back.
  int64_t finish = r.constructionFinish;
  ShiftSeconds(finish, offset);
  r.constructionFinish = finish;
  finish = r.productionFinish;
  ShiftSeconds(finish, offset);
  r.productionFinish = finish;
}

void MoveToLocalClock(FleetRecord& r, const ClockOffset& offset) {
  if (!r.warping) return;
  ShiftTime(r.warpStart, offset);
  int64_t arrival = r.warpArrival;
  ShiftSeconds(arrival, offset);
  r.warpArrival = arrival;
}

void MoveToLocalClock(CommanderRecord& r, const ClockOffset& offset) {
  ShiftTime(r.recoveryBase, offset);
}

void MoveToLocalClock(RoundRecord& r, const ClockOffset& offset) {
  ShiftTime(r.start, offset);
}

}  // namespace records

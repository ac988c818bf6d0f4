// The round record (settings of the running game round) and the overlay notice record.
#pragma once

#include <cstddef>
#include <cstdint>

#include "include/common/Protocol.h"

#pragma pack(push, 1)

// Settings of the running round, command 68 (followed by the round tips).
struct RoundRecord {
  NetTime start;          // the game calendar counts from it
  int32_t commanderCost;  // research points per commander
  uint8_t reserved20[4];
  NetTime recruitInterval;  // a duration, not a point in time
  int64_t warpBaseSeconds;
  int64_t warpSecondsPer45;     // per 45 units of galaxy distance
  int32_t planetTrade;          // non-zero: planet trade offered
  int32_t levelThresholds[40];  // experience per commander level, ascending
  int32_t mode;                 // 1 or 2
};
static_assert(sizeof(RoundRecord) == 224);

// A notice handed to the publisher overlay, command 114. Narrow texts, zero-padded.
struct OverlayNoticeRecord {
  char text1[20];
  int32_t value1;
  char text2[196];
  int32_t value2;
  char text3[9];
  char text4[257];
  char account[33];  // the player the notice is meant for
  char text5[257];
};
static_assert(sizeof(OverlayNoticeRecord) == 780);

#pragma pack(pop)

static_assert(offsetof(RoundRecord, commanderCost) == 16);
static_assert(offsetof(RoundRecord, recruitInterval) == 24);
static_assert(offsetof(RoundRecord, warpBaseSeconds) == 40);
static_assert(offsetof(RoundRecord, warpSecondsPer45) == 48);
static_assert(offsetof(RoundRecord, planetTrade) == 56);
static_assert(offsetof(RoundRecord, levelThresholds) == 60);
static_assert(offsetof(RoundRecord, mode) == 220);

static_assert(offsetof(OverlayNoticeRecord, value1) == 20);
static_assert(offsetof(OverlayNoticeRecord, text2) == 24);
static_assert(offsetof(OverlayNoticeRecord, value2) == 220);
static_assert(offsetof(OverlayNoticeRecord, text3) == 224);
static_assert(offsetof(OverlayNoticeRecord, text4) == 233);
static_assert(offsetof(OverlayNoticeRecord, account) == 490);
static_assert(offsetof(OverlayNoticeRecord, text5) == 523);

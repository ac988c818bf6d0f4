// The quest record of the quest list, command 117 (an array of them).
#pragma once

#include <cstddef>
#include <cstdint>

#pragma pack(push, 1)

struct QuestRecord {
  int32_t id;
  char16_t name[290];  // ended by a 0; may be a language reference such as "LNG(QN_M0001)"
  int32_t order;       // the list is sorted by it
  uint8_t reserved588[4];
  int32_t state;        // > 0: open, listed
  char16_t action[20];  // the action button's caption, with language references
};
static_assert(sizeof(QuestRecord) == 636);

#pragma pack(pop)

static_assert(offsetof(QuestRecord, order) == 584);
static_assert(offsetof(QuestRecord, state) == 592);
static_assert(offsetof(QuestRecord, action) == 596);

// Nations, armies (guilds inside a nation), member entries and mails.
#pragma once

#include <cstddef>
#include <cstdint>

#include "include/common/Protocol.h"

#pragma pack(push, 1)

// A nation, commands 95 (all) and 96 (the player's own).
struct NationRecord {
  int32_t entryKind;  // 0 = a nation entry; any other value: hidden, not listed
  int32_t id;
  uint8_t reserved8[4];
  char16_t name[11];
  char16_t emblemAddress[257];
  char16_t information[406];
  NetTime stamp;
  int32_t sortKey;     // joining lists nations in ascending order of it
  float offsetFactor;  // 1.0 = no offset
  char16_t announcement[406];
  char16_t news[201];
  char16_t tickerTexts[5][56];
  uint8_t reserved3158[6];
  char16_t rankTitles[5][9];  // by nation rank 0..4
  uint8_t reserved3254[10];
  int8_t techLevels[100];   // by nation technology id
  int32_t techPoints[100];  // points already given toward the next level
  uint8_t reserved3764[28];
};
static_assert(sizeof(NationRecord) == 3792);

// An army of the player's nation, commands 100 and 101.
struct ArmyRecord {
  uint8_t hidden;  // non-zero: not listed for joining
  uint8_t reserved1[3];
  int32_t id;
  uint8_t reserved8[4];
  char16_t leaderName[11];
  char16_t name[11];
  char16_t abbreviation[4];
  char16_t emblemAddress[257];
  char16_t information[406];
  uint8_t reserved1390[2];
  NetTime stamp;
  int32_t members;
  int32_t memberLimit;
  char16_t announcement[406];
  char16_t news[201];
  char16_t rankTitles[10][9];  // by army rank 0..9
  uint8_t reserved2810[510];
};
static_assert(sizeof(ArmyRecord) == 3320);

// One player as nation or army member, friend, vote candidate, applicant or ranking entry,
// commands 97, 99, 102, 103, 213 (and 108 with an 8-byte score after each).
struct MemberRecord {
  int32_t playerId;  // the rank for a ranking entry
  char16_t name[11];
  char16_t portraitAddress[257];
  char16_t rankText[11];
  char16_t abbreviation[4];  // army abbreviation; empty: the name alone is listed
  int8_t level;
  int8_t rank;  // index into the nation's or army's rank titles
  int8_t online;
  uint8_t reserved573[3];
};
static_assert(sizeof(MemberRecord) == 576);

// A mail from a friend, command 106; also the records of "mails.dat".
struct MailRecord {
  uint8_t read;  // set by the client; 0 = unread
  uint8_t reserved1[3];
  int32_t senderId;
  uint8_t reserved8[4];
  char16_t senderName[14];
  NetTime sentAt;  // not moved to the local clock
  char16_t text[1025];
  char16_t replayName[31];  // of a battle report; "\Replays\" + name with "\" -> "_" + ".frp"
};
static_assert(sizeof(MailRecord) == 2168);

#pragma pack(pop)

static_assert(offsetof(NationRecord, id) == 4);
static_assert(offsetof(NationRecord, name) == 12);
static_assert(offsetof(NationRecord, emblemAddress) == 34);
static_assert(offsetof(NationRecord, information) == 548);
static_assert(offsetof(NationRecord, stamp) == 1360);
static_assert(offsetof(NationRecord, sortKey) == 1376);
static_assert(offsetof(NationRecord, offsetFactor) == 1380);
static_assert(offsetof(NationRecord, announcement) == 1384);
static_assert(offsetof(NationRecord, news) == 2196);
static_assert(offsetof(NationRecord, tickerTexts) == 2598);
static_assert(offsetof(NationRecord, rankTitles) == 3164);
static_assert(offsetof(NationRecord, techLevels) == 3264);
static_assert(offsetof(NationRecord, techPoints) == 3364);

static_assert(offsetof(ArmyRecord, id) == 4);
static_assert(offsetof(ArmyRecord, leaderName) == 12);
static_assert(offsetof(ArmyRecord, name) == 34);
static_assert(offsetof(ArmyRecord, abbreviation) == 56);
static_assert(offsetof(ArmyRecord, emblemAddress) == 64);
static_assert(offsetof(ArmyRecord, information) == 578);
static_assert(offsetof(ArmyRecord, stamp) == 1392);
static_assert(offsetof(ArmyRecord, members) == 1408);
static_assert(offsetof(ArmyRecord, memberLimit) == 1412);
static_assert(offsetof(ArmyRecord, announcement) == 1416);
static_assert(offsetof(ArmyRecord, news) == 2228);
static_assert(offsetof(ArmyRecord, rankTitles) == 2630);

static_assert(offsetof(MemberRecord, name) == 4);
static_assert(offsetof(MemberRecord, portraitAddress) == 26);
static_assert(offsetof(MemberRecord, rankText) == 540);
static_assert(offsetof(MemberRecord, abbreviation) == 562);
static_assert(offsetof(MemberRecord, level) == 570);
static_assert(offsetof(MemberRecord, rank) == 571);
static_assert(offsetof(MemberRecord, online) == 572);

static_assert(offsetof(MailRecord, senderId) == 4);
static_assert(offsetof(MailRecord, senderName) == 12);
static_assert(offsetof(MailRecord, sentAt) == 40);
static_assert(offsetof(MailRecord, text) == 56);
static_assert(offsetof(MailRecord, replayName) == 2106);

// Commanders (the player's character and the officers that lead fleets) and ship designs:
// the two records the client asks for by id and caches for the session.
#pragma once

#include <cstddef>
#include <cstdint>

#include "include/common/Protocol.h"

#pragma pack(push, 1)

// A commander, command 62 (answer to 160) and battle data.
struct CommanderRecord {
  int32_t state;  // 0 = available
  int32_t id;
  uint8_t reserved8[4];
  int32_t ownerId;
  int32_t fleetId;    // 0 = idle
  char16_t name[11];  // may hold language references
  int8_t level;
  uint8_t reserved43[1];
  int32_t experience;
  uint8_t reserved48[2];
  int16_t portrait;               // cell of the portrait sheets (64 x 64)
  char16_t portraitAddress[257];  // "http"/"ftp" address of a web portrait, or empty
  uint8_t reserved566[6];
  int16_t aim;          // "CMDR_ABILI_AIM"
  int16_t speed;        // "CMDR_ABILI_SPD"
  int16_t mobility;     // "CMDR_ABILI_MOB"
  int16_t electronics;  // "CMDR_ABILI_ELE"
  uint8_t reserved580[1530];
  char16_t location[51];  // shown while the commander leads a fleet
  char skill[22];         // narrow language reference; "LNG(DNOSK)" = no skill
  int16_t condition;      // 0..100
  uint8_t reserved2236[4];
  NetTime recoveryBase;  // base time of the condition's recovery
};
static_assert(sizeof(CommanderRecord) == 2256);

// A ship design, command 94 (answer to 155); sent with 151, 153 and 154.
struct ShipDesign {
  uint8_t reserved0[4];
  int32_t id;
  char16_t name[12];
  int32_t hullId;
  struct Part {
    uint32_t componentId;  // the list ends at the first 0
    int32_t count;
  } components[50];
  int32_t titaniumCost;  // totals: hull plus components x count
  int32_t heliumCost;
  int32_t populationCost;
  int32_t buildSeconds;
  int32_t movement;
  int32_t warp;
  int32_t warpSupply;        // helium-3 per warp, per ship
  int32_t warpSupplyPerHop;  // helium-3 per hop, per ship
  int8_t colony;
  uint8_t reserved469[3];
  int32_t health;
  int32_t shield;
  uint8_t reserved480[8];
  int32_t cargo;  // per ship
  uint8_t reserved492[4];
  int32_t special1;  // non-zero values make the design preferred for a fleet's icon
  int32_t special2;
  uint8_t reserved504[8];
};
static_assert(sizeof(ShipDesign) == 512);

#pragma pack(pop)

static_assert(offsetof(CommanderRecord, id) == 4);
static_assert(offsetof(CommanderRecord, ownerId) == 12);
static_assert(offsetof(CommanderRecord, fleetId) == 16);
static_assert(offsetof(CommanderRecord, name) == 20);
static_assert(offsetof(CommanderRecord, level) == 42);
static_assert(offsetof(CommanderRecord, experience) == 44);
static_assert(offsetof(CommanderRecord, portrait) == 50);
static_assert(offsetof(CommanderRecord, portraitAddress) == 52);
static_assert(offsetof(CommanderRecord, aim) == 572);
static_assert(offsetof(CommanderRecord, electronics) == 578);
static_assert(offsetof(CommanderRecord, location) == 2110);
static_assert(offsetof(CommanderRecord, skill) == 2212);
static_assert(offsetof(CommanderRecord, condition) == 2234);
static_assert(offsetof(CommanderRecord, recoveryBase) == 2240);

static_assert(offsetof(ShipDesign, id) == 4);
static_assert(offsetof(ShipDesign, name) == 8);
static_assert(offsetof(ShipDesign, hullId) == 32);
static_assert(offsetof(ShipDesign, components) == 36);
static_assert(offsetof(ShipDesign, titaniumCost) == 436);
static_assert(offsetof(ShipDesign, buildSeconds) == 448);
static_assert(offsetof(ShipDesign, movement) == 452);
static_assert(offsetof(ShipDesign, warp) == 456);
static_assert(offsetof(ShipDesign, warpSupplyPerHop) == 464);
static_assert(offsetof(ShipDesign, colony) == 468);
static_assert(offsetof(ShipDesign, health) == 472);
static_assert(offsetof(ShipDesign, shield) == 476);
static_assert(offsetof(ShipDesign, cargo) == 488);
static_assert(offsetof(ShipDesign, special1) == 496);
static_assert(offsetof(ShipDesign, special2) == 500);

// The player's own record and the four static data tables sent after login: building
// types, technologies, hulls and ship components. Fixed little-endian layouts, copied
// whole; reserved bytes are carried unchanged.
#pragma once

#include <cstddef>
#include <cstdint>

#include "include/common/Protocol.h"

#pragma pack(push, 1)

// A requirement: a technology at a level. Requirement lists end at the first zero id.
struct TechRequirement {
  int32_t techId;
  int32_t level;
};
static_assert(sizeof(TechRequirement) == 8);

// The player's own state, command 61.
struct PlayerRecord {
  uint8_t reserved0[4];
  int32_t playerId;
  NetTime createdAt;  // compared with the present by the session start (nation offer)
  uint8_t reserved24[4];
  int32_t commanderId;  // the player's own character
  int32_t nationId;     // <= 0: no nation
  int8_t voted;         // already voted in the running nation vote
  uint8_t reserved37[3];
  int32_t armyId;   // <= 0: no army
  int8_t armyRank;  // >= 8 manages the army, 9 leads it
  uint8_t reserved45[7];
  int32_t commanderIds[80];  // further commanders, ending at the first 0
  int32_t researchPoints;
  int32_t researchIncome;  // per hour
  float researchFraction;  // locally accumulated part of a point
  int8_t techLevels[104];  // by technology id
  NetTime researchAccountedAt;
  NetTime lastRecruitAt;
  uint32_t designSlots[30];  // own design ids in slot order, 0 = empty
  int8_t nationRank;         // >= 3 manages the nation
  uint8_t reserved641[129];
  int8_t outputState;  // 1: planet outputs shown halved, 2: shown as zero
  uint8_t reserved771[1];
  int32_t commanderLimit;  // further commanders allowed
  int32_t honourPoints;
  uint8_t reserved780[4];
  NetTime effectEnds[16];  // timed effects, active while in the future
};
static_assert(sizeof(PlayerRecord) == 1040);

// Entries of PlayerRecord::effectEnds that the client interprets.
enum PlayerEffect : int {
  kEffectQueueExtension = 0,  // construction and production queues hold 10 entries
  kEffectFastBuilding = 5,    // building times x 0.8
  kEffectFastShips = 6,       // ship-production times x 0.8
  kEffectFastWarp = 7,        // warp times x 0.8
};

// One building type at one level, command 65.
struct BuildingRecord {
  int32_t id;
  char16_t name[31];
  char16_t effectKey[31];   // language key of the effect description
  int32_t nextLevelId;      // 0 = top level
  int32_t previousLevelId;  // <= 0: first level
  int32_t titaniumCost;
  int32_t heliumCost;
  int32_t populationCost;
  int32_t buildSeconds;
  int32_t titaniumOutput;  // per hour
  int32_t heliumOutput;
  int32_t populationOutput;
  int32_t researchOutput;
  int32_t titaniumEffect;    // "%ti_aff"
  int32_t heliumEffect;      // "%he3_aff"
  int32_t populationEffect;  // "%pop_aff"
  int32_t researchEffect;    // "%res_aff"
  int8_t dockyard;
  uint8_t reserved185[3];
  int32_t shipEffect;     // tenths, "%ship_aff"
  int32_t shipAllEffect;  // tenths, "%ship_allaff"
  int32_t warpEffect;     // "%warp"
  int32_t componentId;    // > 0: the effect text shows that component's values
  int8_t terrainArea;
  int8_t iconCell;  // cell of "\Pic\BuildIcon\" (100 x 90)
  uint8_t reserved206[2];
  TechRequirement requirements[20];
};
static_assert(sizeof(BuildingRecord) == 368);

// One technology, command 64.
struct TechRecord {
  int32_t id;
  int8_t kind;  // 0 player technology, 1 nation technology
  uint8_t reserved5[1];
  char16_t name[31];
  char16_t descriptionKey[32];
  int32_t levelCosts[50];  // cost from level n to n + 1; 0 = no further level
  TechRequirement requirements[20];
};
static_assert(sizeof(TechRecord) == 492);

// One hull, command 67.
struct HullRecord {
  int32_t id;
  char16_t name[32];    // "HIDE" keeps it out of the hull list
  int32_t pictureCell;  // cell of "\Pic\Ship\" (128 x 64)
  int32_t titaniumCost;
  int32_t heliumCost;
  int32_t populationCost;
  int32_t buildSeconds;
  TechRequirement requirements[20];             // all must be met
  TechRequirement alternativeRequirements[20];  // one suffices
  int32_t weightCapacity;
  int32_t movement;
  int32_t warpTimeModifier;  // seconds
  int32_t warpSupply;        // helium-3 per warp
  int32_t warpSupplyPerHop;  // helium-3 per hop
  int32_t health;
  int32_t shield;
  int32_t attackPercent;
  int32_t defencePercent;
  int32_t cargo;
  int32_t groupLimit;  // ships counted per fleet group; <= 0 no limit
};
static_assert(sizeof(HullRecord) == 452);

// One ship component, command 66.
struct ComponentRecord {
  int32_t id;
  char16_t name[31];  // "HIDE" keeps it out of the component list
  char16_t descriptionKey[31];
  int32_t iconCell;   // cell of "\Pic\Comp\" (32 x 32)
  int32_t cutInType;  // 1..4 selects a battle cut-in picture
  int32_t titaniumCost;
  int32_t heliumCost;
  int32_t populationCost;
  int32_t buildSeconds;
  char16_t typeText[32];  // "func-deathstar", "func-stargate", ...
  TechRequirement requirements[20];
  int32_t weight;
  int32_t typeLimit;  // <= 0: no limit
  int32_t supplyUse;
  int32_t movementDelta;
  int32_t warpTimeDelta;
  int32_t warpSupplyDelta;
  int32_t warpSupplyPerHopDelta;
  int32_t healthDelta;
  int32_t shieldDelta;
  int32_t cargoDelta;
  uint8_t reserved416[4];
  int32_t attackPercentDelta;
  int32_t defencePercentDelta;
  uint8_t reserved428[4];
  int32_t power;  // for a star gate: the fleets' star-gate value
  int32_t range;
  int32_t load;  // shown as load - 1 unless 0
  uint8_t reserved444[4];
  int32_t shieldLoad;
  int32_t invisibility;
  int32_t weapon;  // non-zero: power counts toward attack power
  uint8_t reserved460[1528];
};
static_assert(sizeof(ComponentRecord) == 1988);

#pragma pack(pop)

static_assert(offsetof(PlayerRecord, playerId) == 4);
static_assert(offsetof(PlayerRecord, createdAt) == 8);
static_assert(offsetof(PlayerRecord, commanderId) == 28);
static_assert(offsetof(PlayerRecord, nationId) == 32);
static_assert(offsetof(PlayerRecord, voted) == 36);
static_assert(offsetof(PlayerRecord, armyId) == 40);
static_assert(offsetof(PlayerRecord, armyRank) == 44);
static_assert(offsetof(PlayerRecord, commanderIds) == 52);
static_assert(offsetof(PlayerRecord, researchPoints) == 372);
static_assert(offsetof(PlayerRecord, researchIncome) == 376);
static_assert(offsetof(PlayerRecord, researchFraction) == 380);
static_assert(offsetof(PlayerRecord, techLevels) == 384);
static_assert(offsetof(PlayerRecord, researchAccountedAt) == 488);
static_assert(offsetof(PlayerRecord, lastRecruitAt) == 504);
static_assert(offsetof(PlayerRecord, designSlots) == 520);
static_assert(offsetof(PlayerRecord, nationRank) == 640);
static_assert(offsetof(PlayerRecord, outputState) == 770);
static_assert(offsetof(PlayerRecord, commanderLimit) == 772);
static_assert(offsetof(PlayerRecord, honourPoints) == 776);
static_assert(offsetof(PlayerRecord, effectEnds) == 784);

static_assert(offsetof(BuildingRecord, effectKey) == 66);
static_assert(offsetof(BuildingRecord, nextLevelId) == 128);
static_assert(offsetof(BuildingRecord, buildSeconds) == 148);
static_assert(offsetof(BuildingRecord, researchOutput) == 164);
static_assert(offsetof(BuildingRecord, researchEffect) == 180);
static_assert(offsetof(BuildingRecord, dockyard) == 184);
static_assert(offsetof(BuildingRecord, shipEffect) == 188);
static_assert(offsetof(BuildingRecord, componentId) == 200);
static_assert(offsetof(BuildingRecord, terrainArea) == 204);
static_assert(offsetof(BuildingRecord, iconCell) == 205);
static_assert(offsetof(BuildingRecord, requirements) == 208);

static_assert(offsetof(TechRecord, kind) == 4);
static_assert(offsetof(TechRecord, name) == 6);
static_assert(offsetof(TechRecord, descriptionKey) == 68);
static_assert(offsetof(TechRecord, levelCosts) == 132);
static_assert(offsetof(TechRecord, requirements) == 332);

static_assert(offsetof(HullRecord, pictureCell) == 68);
static_assert(offsetof(HullRecord, buildSeconds) == 84);
static_assert(offsetof(HullRecord, requirements) == 88);
static_assert(offsetof(HullRecord, alternativeRequirements) == 248);
static_assert(offsetof(HullRecord, weightCapacity) == 408);
static_assert(offsetof(HullRecord, warpSupplyPerHop) == 424);
static_assert(offsetof(HullRecord, groupLimit) == 448);

static_assert(offsetof(ComponentRecord, descriptionKey) == 66);
static_assert(offsetof(ComponentRecord, iconCell) == 128);
static_assert(offsetof(ComponentRecord, cutInType) == 132);
static_assert(offsetof(ComponentRecord, typeText) == 152);
static_assert(offsetof(ComponentRecord, requirements) == 216);
static_assert(offsetof(ComponentRecord, weight) == 376);
static_assert(offsetof(ComponentRecord, cargoDelta) == 412);
static_assert(offsetof(ComponentRecord, attackPercentDelta) == 420);
static_assert(offsetof(ComponentRecord, power) == 432);
static_assert(offsetof(ComponentRecord, load) == 440);
static_assert(offsetof(ComponentRecord, shieldLoad) == 448);
static_assert(offsetof(ComponentRecord, weapon) == 456);

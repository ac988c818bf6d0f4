// World records: star systems, planets, suns, warp gates and fleets. Fixed little-endian
// layouts, copied whole; reserved bytes are carried unchanged. Positions on a star-system
// map are grid cells of 45 pixels.
#pragma once

#include <cstddef>
#include <cstdint>

#include "include/common/Protocol.h"

#pragma pack(push, 1)

// A star system of the galaxy, commands 70, 73, 75, 112 and replay files.
struct StarSystemRecord {
  uint8_t hidden;  // non-zero: no icon and no links on the galaxy map
  uint8_t reserved1[1];
  char16_t name[17];
  int32_t index;  // position in the galaxy's list
  int32_t x;      // galaxy map position
  int32_t y;
  int32_t links[10];   // indices of linked systems; 0 = empty slot
  int32_t nationId;    // holder; <= 0 none
  int8_t minimumRank;  // nation rank needed to route through
  uint8_t newbieFlag;  // marked by the galaxy map
  uint8_t battleFlag;
  int8_t gateValue;
  uint8_t openFlag;  // 1: other nations may route through
  uint8_t highlightFlag;
  uint8_t reserved98[2];
  int32_t cloudPicture;  // <= 0 no cloud ("\Map\Clouds\<n>.spt")
  int32_t cloudX;        // percent of the map
  int32_t cloudY;
  int32_t cloudSize;  // drawn at size + 80 percent
};
static_assert(sizeof(StarSystemRecord) == 116);

// A planet of the shown system, commands 78 and 93 and battle data.
struct PlanetRecord {
  uint8_t reserved0[4];
  int32_t id;
  char16_t name[16];
  int32_t gridX;
  int32_t gridY;
  uint8_t reserved48[6];
  int16_t environment;          // percent; scales population output
  int16_t acreage;              // building slots offered
  int16_t heliumConcentration;  // percent
  int16_t titaniumConcentration;
  uint8_t reserved62[1];
  int8_t halo;      // halo animation number of an owned planet; 0 none
  int32_t ownerId;  // 0 = no owner
  char16_t ownerName[11];
  int8_t shown;  // 0: not drawn
  uint8_t reserved91[1];
  int32_t picture;  // "\Map\Planet\"
  int32_t heliumStock;
  int32_t titaniumStock;
  int32_t population;
  uint8_t reserved108[12];
  int32_t heliumGain;  // per hour
  int32_t titaniumGain;
  int32_t populationGain;
  int32_t researchOutput;
  int32_t shipReduction;          // thousandths off production times
  int32_t buildings[100];         // occupied slots first, first 0 ends them
  int32_t constructionQueue[10];  // > 0 new building id, v < 0 upgrade of slot ~v, 0 free
  uint8_t reserved580[4];
  NetTime constructionStarts[10];
  int64_t constructionFinish;  // seconds, entry 0
  struct ShipCount {
    int32_t designId;  // <= 0: free entry
    int32_t count;
  } productionQueue[10];
  NetTime productionStarts[10];
  int64_t productionFinish;  // seconds
  ShipCount docked[20];
  NetTime stamp;
  // Flag bytes read under two names: +1176 is the trust flag of the star-system map (the
  // own planet's name shown in green) and the activation flag of the economy screens; +1178
  // is the planet flag of the map (building times halved, no buildings with a resource
  // output, no planet manager) and the halo flag of the economy screens.
  int8_t highlight;
  uint8_t reserved1177[1];
  int8_t fastBuilding;
  uint8_t reserved1179[9];
  int32_t surfacePicture;  // picture of the planet surface
};
static_assert(sizeof(PlanetRecord) == 1192);

// A sun of the shown system, command 77 and battle data.
struct SunRecord {
  uint8_t reserved0[4];
  uint32_t id;
  char16_t name[16];
  char descriptionKey[16];  // narrow language key
  int32_t gridX;
  int32_t gridY;
  uint8_t reserved64[24];
  int32_t picture;  // "\Map\Sun\"
};
static_assert(sizeof(SunRecord) == 92);

// A warp gate, command 79.
struct WarpGateRecord {
  int32_t id;
  uint8_t reserved4[4];
  char16_t name[16];  // may hold language references
  int32_t gridX;
  int32_t gridY;
  uint8_t reserved48[8];
  int32_t picture;  // "\Map\Warp\"
  int8_t shown;     // 0: not drawn
  uint8_t reserved61[3];
  NetTime coolDownStart;  // cool-down lasts 2,400 seconds
};
static_assert(sizeof(WarpGateRecord) == 80);

// A fleet, commands 84, 87, 90, 167, 169 and battle data.
struct FleetRecord {
  int32_t id;
  char16_t name[11];
  char16_t ownerName[11];  // may hold language references
  int32_t ownerId;
  int32_t gridX;
  int32_t gridY;
  int32_t systemIndex;
  int32_t commanderId;
  struct Group {
    int32_t designId;  // 0 = empty cell
    int32_t count;
  } groups[9];     // the 3 x 3 grid
  int8_t heading;  // 1 = pi/2, 2 = pi, 3 = -pi/2, else 0
  uint8_t reserved141[3];
  int32_t titanium;  // carried
  int32_t helium;
  int32_t population;
  int8_t warping;
  uint8_t reserved157[3];
  int32_t route[200];  // systems still to pass; the leading non-zero entries count
  NetTime warpStart;
  int64_t warpArrival;  // seconds
  int8_t targetOption;
  uint8_t reserved985[7];
};
static_assert(sizeof(FleetRecord) == 992);

// A treasure of the shown system, command 80.
struct TreasureRecord {
  uint8_t reserved0[4];
  uint32_t id;        // command 130 names the treasure by it
  char16_t name[16];  // may hold language references
  int32_t gridX;
  int32_t gridY;
  uint8_t reserved48[4];
  int32_t picture;  // "\Map\Treasure\"
  uint8_t reserved56[16];
  NetTime stamp;  // not read
  uint8_t reserved88[510];
  char descriptionKey[18];  // narrow language key; "TRE_BATTLE_*" marks battle treasures
  int32_t honourPrice;      // > 0: opening asks first
  uint8_t reserved620[4];
};
static_assert(sizeof(TreasureRecord) == 624);

// An enemy warp notice, command 88: systems by their position in the galaxy's list.
struct EnemyWarpRecord {
  int32_t toSystem;   // the second system named
  int32_t level;      // <= 0: level and times not given
  int64_t firstTime;  // seconds since 1970 (UTC)
  int64_t secondTime;
  int32_t fromSystem;  // the first system named, shown with its coordinates
  uint8_t reserved28[12];
};
static_assert(sizeof(EnemyWarpRecord) == 40);

#pragma pack(pop)

static_assert(offsetof(StarSystemRecord, name) == 2);
static_assert(offsetof(StarSystemRecord, index) == 36);
static_assert(offsetof(StarSystemRecord, links) == 48);
static_assert(offsetof(StarSystemRecord, nationId) == 88);
static_assert(offsetof(StarSystemRecord, minimumRank) == 92);
static_assert(offsetof(StarSystemRecord, newbieFlag) == 93);
static_assert(offsetof(StarSystemRecord, battleFlag) == 94);
static_assert(offsetof(StarSystemRecord, gateValue) == 95);
static_assert(offsetof(StarSystemRecord, openFlag) == 96);
static_assert(offsetof(StarSystemRecord, highlightFlag) == 97);
static_assert(offsetof(StarSystemRecord, cloudPicture) == 100);
static_assert(offsetof(StarSystemRecord, cloudSize) == 112);

static_assert(offsetof(PlanetRecord, id) == 4);
static_assert(offsetof(PlanetRecord, gridX) == 40);
static_assert(offsetof(PlanetRecord, environment) == 54);
static_assert(offsetof(PlanetRecord, titaniumConcentration) == 60);
static_assert(offsetof(PlanetRecord, halo) == 63);
static_assert(offsetof(PlanetRecord, ownerId) == 64);
static_assert(offsetof(PlanetRecord, ownerName) == 68);
static_assert(offsetof(PlanetRecord, shown) == 90);
static_assert(offsetof(PlanetRecord, picture) == 92);
static_assert(offsetof(PlanetRecord, heliumGain) == 120);
static_assert(offsetof(PlanetRecord, shipReduction) == 136);
static_assert(offsetof(PlanetRecord, buildings) == 140);
static_assert(offsetof(PlanetRecord, constructionQueue) == 540);
static_assert(offsetof(PlanetRecord, constructionStarts) == 584);
static_assert(offsetof(PlanetRecord, constructionFinish) == 744);
static_assert(offsetof(PlanetRecord, productionQueue) == 752);
static_assert(offsetof(PlanetRecord, productionStarts) == 832);
static_assert(offsetof(PlanetRecord, productionFinish) == 992);
static_assert(offsetof(PlanetRecord, docked) == 1000);
static_assert(offsetof(PlanetRecord, stamp) == 1160);
static_assert(offsetof(PlanetRecord, highlight) == 1176);
static_assert(offsetof(PlanetRecord, fastBuilding) == 1178);
static_assert(offsetof(PlanetRecord, surfacePicture) == 1188);

static_assert(offsetof(SunRecord, id) == 4);
static_assert(offsetof(SunRecord, name) == 8);
static_assert(offsetof(SunRecord, descriptionKey) == 40);
static_assert(offsetof(SunRecord, gridX) == 56);
static_assert(offsetof(SunRecord, picture) == 88);

static_assert(offsetof(WarpGateRecord, name) == 8);
static_assert(offsetof(WarpGateRecord, gridX) == 40);
static_assert(offsetof(WarpGateRecord, picture) == 56);
static_assert(offsetof(WarpGateRecord, shown) == 60);
static_assert(offsetof(WarpGateRecord, coolDownStart) == 64);

static_assert(offsetof(FleetRecord, ownerName) == 26);
static_assert(offsetof(FleetRecord, ownerId) == 48);
static_assert(offsetof(FleetRecord, systemIndex) == 60);
static_assert(offsetof(FleetRecord, commanderId) == 64);
static_assert(offsetof(FleetRecord, groups) == 68);
static_assert(offsetof(FleetRecord, heading) == 140);
static_assert(offsetof(FleetRecord, titanium) == 144);
static_assert(offsetof(FleetRecord, warping) == 156);
static_assert(offsetof(FleetRecord, route) == 160);
static_assert(offsetof(FleetRecord, warpStart) == 960);
static_assert(offsetof(FleetRecord, warpArrival) == 976);
static_assert(offsetof(FleetRecord, targetOption) == 984);
static_assert(offsetof(TreasureRecord, name) == 8);
static_assert(offsetof(TreasureRecord, gridX) == 40);
static_assert(offsetof(TreasureRecord, picture) == 52);
static_assert(offsetof(TreasureRecord, stamp) == 72);
static_assert(offsetof(TreasureRecord, descriptionKey) == 598);
static_assert(offsetof(TreasureRecord, honourPrice) == 616);

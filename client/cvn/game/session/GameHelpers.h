// Helpers shared by the game session and the in-game screens: language references inside
// texts, time texts, the account's own folder, the preloading of map textures, icon sheets,
// web pictures and portraits, fleet figures from the ship designs, build and production
// durations, the price of finishing a building at once and the text of a component's
// attributes.
#pragma once

#include <ace/Time_Value.h>

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "include/common/CommanderRecords.h"
#include "include/common/PlayerRecords.h"
#include "include/common/RoundRecords.h"
#include "include/common/WorldRecords.h"
#include "platform/gfx/GfxTypes.h"

namespace Vorn {
class Sprite;
}
namespace records {
class DesignCache;
struct DataTables;
}  // namespace records

// Replaces every "LNG(KEY,NAME,VALUE,...)" by the language text of KEY with each NAME
// replaced by its VALUE (with escapeNewLines, a new line in the language text becomes
// backslash and "n"). Afterwards "@#$%" and "%$#@" become "LNG(" and ")" and the result is
// expanded once more without escaping, so a value can carry a reference of its own. A
// reference without ")" is left as it stands; expansions that keep producing references
// stop after kMaxLngExpansions.
std::u16string ExpandLngText(const std::u16string& text, bool escapeNewLines);
inline constexpr int kMaxLngExpansions = 256;
// Whether ExpandLngText would change the text at all.
bool HasLngReference(std::u16string_view text);

// "D<BUILD_LEFT_DAY> H:MM:SS" (the days part only when there are days).
std::u16string FormatTimeLeft(int64_t seconds);

// Program folder + "\cache\" + account name + "\": the account's own files.
std::u16string AccountFolder();
// The account's flags file, AccountFolder() + "cache.ini".
std::u16string AccountCacheFile();

// Has the patch list fetch, in the background, each map and picture texture of a fixed
// list that is out of date, so that the first screens of a session find them current.
void PreloadGameData();
// A cell of an icon sheet: 256 x 256 textures of cells w x h numbered from 1, row by row,
// named prefix + sheet + ".stx".
void GetIconCell(const std::u16string& prefix, int32_t n, int32_t w, int32_t h, std::u16string& file,
                 plat::gfx::Rect& rect);
// A new sprite showing icon n, or null when its sheet cannot be loaded.
std::unique_ptr<Vorn::Sprite> MakeIconSprite(const std::u16string& prefix, int32_t n, int32_t w, int32_t h);
// A new 256 x 256 sprite of a picture at an "http"/"ftp" address, or null.
std::unique_ptr<Vorn::Sprite> MakeWebSprite(const std::u16string& address);
// A commander's 64 x 64 portrait: the web picture of its portrait address when it loads,
// else its cell of "\Pic\Commander\". With a rectangle, the rectangle receives the cell.
std::unique_ptr<Vorn::Sprite> MakeCommanderPortrait(const CommanderRecord& commander,
                                                    plat::gfx::Rect* rect = nullptr);

// The time left of a warp of `seconds` against the round's base warp time, at least 900 s
// (the round of the current session, or the one given).
std::u16string FormatGameTimeLeft(int64_t seconds);
std::u16string FormatGameTimeLeft(int64_t seconds, const RoundRecord& round);

// Where the fleet figures read designs (asked for when not cached) and the data tables.
// The one-argument forms use the current session's designs and the application's tables.
struct FleetSources {
  records::DesignCache& designs;
  const records::DataTables& tables;
};
int32_t FleetCargoCapacity(const FleetRecord& fleet);  // at most 2,000,000,000
int32_t FleetCargoCapacity(const FleetRecord& fleet, const FleetSources& from);
int32_t FleetMinDesignValue(const FleetRecord& fleet);  // INT32_MAX for an empty fleet
int32_t FleetMinDesignValue(const FleetRecord& fleet, const FleetSources& from);
// 2 mixed, 1 all flagged, 0 none flagged, -1 empty; flagged: the design's colony byte /
// one of its components of type "func-deathstar".
int32_t FleetDesignKinds(const FleetRecord& fleet);
int32_t FleetDesignKinds(const FleetRecord& fleet, const FleetSources& from);
int32_t FleetDeathstarKinds(const FleetRecord& fleet);
int32_t FleetDeathstarKinds(const FleetRecord& fleet, const FleetSources& from);
// The power of the first "func-stargate" component, or -1.
int32_t FleetStargateRange(const FleetRecord& fleet);
int32_t FleetStargateRange(const FleetRecord& fleet, const FleetSources& from);
int32_t FleetShipCount(const FleetRecord& fleet);
// The hull picture of the fleet's most numerous (preferred) design; 1 for an empty fleet.
int32_t FleetIconHull(const FleetRecord& fleet);
int32_t FleetIconHull(const FleetRecord& fleet, const FleetSources& from);

// Experience a commander lacks for its next level; 0 at the top level.
int32_t PointsToNextLevel(const RoundRecord& round, const CommanderRecord& commander);

// 1 - 0.2 with 0.2 in single precision, as the speed-up effects apply it.
inline constexpr double kSpeedUpFactor = 1.0 - static_cast<double>(0.2f);
// The player and the moment the durations are computed for; the short forms use the
// application's player record and the current time.
struct DurationContext {
  const PlayerRecord& player;
  ACE_Time_Value now;
};
// A building's duration in seconds, halved on request and sped up while the fast building
// effect runs.
int64_t CalcBuildDuration(const BuildingRecord& building, bool halved);
int64_t CalcBuildDuration(const BuildingRecord& building, bool halved, const DurationContext& at);
// The price of finishing a building begun at `start` at once: 30 per begun 10 minutes left
// (at least one); 0 when the building does not offer it.
int32_t CalcFinishNowCost(const BuildingRecord& building, const NetTime& start, bool halved);
int32_t CalcFinishNowCost(const BuildingRecord& building, const NetTime& start, bool halved,
                          const DurationContext& at);
// A production's duration on a planet with its production reduction (thousandths).
int64_t CalcProductionDuration(const PlanetRecord& planet, int64_t baseSeconds);
int64_t CalcProductionDuration(const PlanetRecord& planet, int64_t baseSeconds, const DurationContext& at);
// The component's description text with its "%..." placeholders filled in.
std::u16string ShipAttributeText(const ComponentRecord& component);

// Helpers shared by the game session and the in-game screens.
#include "client/cvn/game/session/GameHelpers.h"

#include <algorithm>
#include <limits>
#include <vector>

#include <ace/OS_NS_sys_time.h>
#include <climits>
#include <map>
#include "client/cvn/engine/scene/Sprite.h"
#include "client/cvn/engine/scene/TextureManager.h"
#include "client/cvn/engine/util/FileUtil.h"
#include "client/cvn/engine/util/LanguageTable.h"
#include "client/cvn/engine/util/StringUtil.h"
#include "client/cvn/game/session/Game.h"
#include "client/cvn/game/shell/ClientApp.h"
#include "client/cvn/net/records/DataTables.h"
#include "client/cvn/net/records/RequestCache.h"
#include "client/cvn/net/update/PatchList.h"

namespace {

// Turns server records and marked-up texts into what the screens show: expanded language texts,
// times, icon cells and sprites, fleet figures, build times and prices. Calculations that need
// designs, data tables, the player or the clock come in pairs: one works on sources handed in, the
// other fetches them through SessionSources or Now and forwards. Fleet figures that depend on
// designs walk the groups with ForEachGroup, so its rule for occupied groups holds for them alike.
// Text expansion starts in ExpandLngText and runs in Expand, which resolves LNG( references until
// none is left, then turns the @#$% marks into such references and calls itself on the same
// budget.
std::u16string Expand(std::u16string text, bool escape, int& budget) {
  for (;;) {
    const size_t open = text.find(u"LNG(");
    if (open == std::u16string::npos) break;
    // The first closing bracket ends the reference, so an argument can't hold a plain LNG(...)
    // itself. It uses the inner marks instead: LNG(A,%n,@#$%B%$#@) puts @#$%B%$#@ into A's text,
    // and the later pass expands B.
    const size_t close = text.find(u')', open);
    if (close == std::u16string::npos) return text;
    // A language text that names itself would expand for ever; the budget ends it.
    if (--budget < 0) return text;
    std::vector<std::u16string> items;
    Vorn::SplitString(items, std::u16string_view(text).substr(open + 4, close - open - 4), u",", 0);
    std::u16string value = Vorn::GetLanguageTable().GetText(items.empty() ? u"" : items[0]);
    // Done before the arguments go in, so only line breaks of the language text are escaped, not
    // those an argument brings along.
    if (escape) Vorn::ReplaceString(value, u"\n", u"\\n", 0);
    // Pairs of name and value; a last name without a value is left alone.
    for (size_t i = 1; i + 1 < items.size(); i += 2) Vorn::ReplaceString(value, items[i], items[i + 1], 0);
    // The search starts again from the front, so references inside the inserted text are expanded
    // too, each costing one of the budget.
    text.replace(open, close - open + 1, value);
  }
  if (text.find(u"@#$%") == std::u16string::npos) return text;
  // Inner marks are converted only once no plain reference is left; earlier, their closing bracket
  // would have cut off the reference around them.
  Vorn::ReplaceString(text, u"@#$%", u"LNG(", 0);
  Vorn::ReplaceString(text, u"%$#@", u")", 0);
  // The escape is off here, so texts reached through inner marks keep real line breaks.
  return Expand(std::move(text), false, budget);
}

std::u16string TwoDigits(int64_t v) {
  // Expects 0 or more: 7 gives "07", 42 stays "42".
  return (v < 10 ? u"0" : u"") + Vorn::Utf8ToWide(std::to_string(v));
}

}  // namespace

// Looks for opening marks only. A true result means expansion is worth trying, not that it will
// change the text: a reference without its closing bracket stays as it is.
bool HasLngReference(std::u16string_view text) {
  // One pass for both marks: the chat asks this of every line it adds.
  for (size_t i = 0; i + 4 <= text.size(); ++i) {
    const char16_t c = text[i];
    if ((c == u'L' && text.substr(i, 4) == u"LNG(") || (c == u'@' && text.substr(i, 4) == u"@#$%"))
      return true;
  }
  return false;
}

// Each call starts with a full budget, which nested references then share. When it runs out, the
// text is returned with the remaining references unexpanded.
std::u16string ExpandLngText(const std::u16string& text, bool escapeNewLines) {
  int budget = kMaxLngExpansions;
  return Expand(text, escapeNewLines, budget);
}

// The days part appears only from 86400 seconds on, and hours are not padded: 93784 gives 1, the
// day word, then "2:03:04", while 3725 gives "1:02:05".
std::u16string FormatTimeLeft(int64_t seconds) {
  const int64_t days = seconds / 86400, hours = seconds % 86400 / 3600, minutes = seconds % 3600 / 60;
  std::u16string out;
  if (days > 0)
    out = Vorn::Utf8ToWide(std::to_string(days)) + Vorn::GetLanguageTable().GetText(u"BUILD_LEFT_DAY") + u" ";
  return out + Vorn::Utf8ToWide(std::to_string(hours)) + u":" + TwoDigits(minutes) + u":" +
         TwoDigits(seconds % 60);
}

// Ends with a backslash, so callers append a bare file name, as AccountCacheFile does.
std::u16string AccountFolder() {
  const ClientApp* app = GetApp();
  return Vorn::GetProgramDir() + u"\\cache\\" + Vorn::AnsiToWide(app ? app->AccountName() : std::string()) +
         u"\\";
}

std::u16string AccountCacheFile() {
  return AccountFolder() + u"cache.ini";
}

void PreloadGameData() {
  // The numbered names are first sheets in the naming scheme of GetIconCell, which yields "1.stx"
  // for the lowest icon numbers.
  static const char16_t* const kTextures[] = {
      u"\\Map\\Galaxy\\icon.stx",  u"\\Map\\Planet\\1.stx",     u"\\Map\\Sun\\1.stx",
      u"\\Map\\Warp\\1.stx",       u"\\Map\\Treasure\\1.stx",   u"\\Pic\\Commander\\1.stx",
      u"\\Pic\\Ship\\1.stx",       u"\\Map\\Ship\\1.stx",       u"\\Pic\\SShip\\1.stx",
      u"\\Map\\Planet\\halo.stx",  u"\\Map\\Planet\\halo1.stx", u"\\Map\\Planet\\halo2.stx",
      u"\\Map\\Planet\\halo3.stx", u"\\Map\\Planet\\halo.xac",  u"\\Map\\Planet\\halo1.xac",
      u"\\Map\\Planet\\halo2.xac", u"\\Map\\Planet\\halo3.xac",
  };
  for (const char16_t* name : kTextures) GetPatchList().FetchIfOutdated(name, true);
}

namespace {

constexpr std::u16string_view kLngOpen = u"LNG(";
constexpr std::u16string_view kInnerOpen = u"@#$%";
constexpr std::u16string_view kInnerClose = u"%$#@";
constexpr int32_t kSheetSize = 256;
// Lies below INT32_MAX (2147483647), so a capped sum fits the int32_t result.
constexpr int64_t kCargoLimit = 2000000000;

template <size_t N>
std::u16string_view Text(const char16_t (&field)[N]) {
  // A field filled to its last character has no terminator, hence the bound N. The view points
  // into the record and must not outlive it.
  size_t n = 0;
  while (n < N && field[n]) ++n;
  return std::u16string_view(field, n);
}

bool IsWebAddress(std::u16string_view address) {
  return !address.empty() &&
         (Vorn::WildcardMatch(address, u"http*") || Vorn::WildcardMatch(address, u"ftp*"));
}

// The designs of the fleet's occupied groups with their counts, in group order.
template <typename F>
void ForEachGroup(const FleetRecord& fleet, records::DesignCache& designs, F&& f) {
  for (const FleetRecord::Group& g : fleet.groups) {
    // Id 0 marks a free group. It is skipped rather than ending the walk, since occupied groups
    // may follow it.
    if (g.designId == 0) continue;
    f(designs.Get(g.designId), g.count);
  }
}

template <typename F>
void ForEachComponent(const ShipDesign& design, const records::DataTables& tables, F&& f) {
  for (const ShipDesign::Part& part : design.components) {
    // Unlike free groups, the first id that is not positive ends the list, so parts behind a gap
    // are not visited. Ids missing from the table are passed over.
    if (static_cast<int32_t>(part.componentId) <= 0) break;
    if (const ComponentRecord* c = tables.components.Find(static_cast<int32_t>(part.componentId))) f(*c);
  }
}

// -1 empty, 0 none flagged, 1 all flagged, 2 both.
template <typename Flagged>
int32_t Kinds(const FleetRecord& fleet, records::DesignCache& designs, Flagged&& flagged) {
  // Counts groups, not ships: one flagged group among unflagged ones gives 2, whatever their
  // sizes.
  bool any = false, yes = false, no = false;
  ForEachGroup(fleet, designs, [&](const ShipDesign& d, int32_t) {
    any = true;
    (flagged(d) ? yes : no) = true;
  });
  if (!any) return -1;
  return yes && no ? 2 : yes ? 1 : 0;
}

FleetSources SessionSources() {
  // Static because FleetSources holds a reference to the design cache, so the fallback has to
  // outlive this call.
  static records::DesignCache none;
  static records::DataTables noTables;
  Game* game = GetGame();
  ClientApp* app = GetApp();
  return FleetSources{game ? game->Designs() : none, app ? app->Tables() : noTables};
}

// Takes the clock once per context, so a calculation that checks an effect and measures elapsed
// time uses the same moment for both.
DurationContext Now() {
  static PlayerRecord none = [] {
    PlayerRecord r;
    InitFixedRecord(r);
    return r;
  }();
  ClientApp* app = GetApp();
  return DurationContext{app ? app->Player() : none, ACE_OS::gettimeofday()};
}

bool EffectRuns(const PlayerRecord& player, int effect, const ACE_Time_Value& now) {
  // An effect that ends exactly now no longer runs. The index is not checked, so it must be a
  // valid one for effectEnds.
  return player.effectEnds[effect].ToTimeValue() > now;
}

}  // namespace

// Icons are numbered from 1, row by row, across sheets of 256 by 256. With 64 by 64 cells a sheet
// holds 16, so icon 18 is on sheet 2 at index 1: row 0, column 1, left 64, right 128, top 0,
// bottom 64. Numbers below 1 give the first icon.
void GetIconCell(const std::u16string& prefix, int32_t n, int32_t w, int32_t h, std::u16string& file,
                 plat::gfx::Rect& rect) {
  // Sizes outside 1 to 256 count as one column or row; otherwise this would divide by zero, or
  // perSheet would become 0 and the next division would fail.
  const int32_t columns = w > 0 && w <= kSheetSize ? kSheetSize / w : 1;
  const int32_t rows = h > 0 && h <= kSheetSize ? kSheetSize / h : 1;
  const int32_t perSheet = columns * rows;
  if (n < 1) n = 1;
  const int32_t sheet = (n - 1) / perSheet + 1;
  file = prefix + Vorn::IntToWString(sheet) + u".stx";
  const int32_t i = n - ((sheet - 1) * perSheet + 1);
  const int32_t row = i / columns;
  const int32_t column = i % columns;
  rect.left = w * column;
  rect.right = w * (column + 1);
  rect.top = h * row;
  rect.bottom = h * (row + 1);
}

std::unique_ptr<Vorn::Sprite> MakeIconSprite(const std::u16string& prefix, int32_t n, int32_t w, int32_t h) {
  std::u16string file;
  plat::gfx::Rect r;
  GetIconCell(prefix, n, w, h, file, r);
  auto sprite = std::make_unique<Vorn::Sprite>();
  if (!sprite->LoadRect(file, r.left, r.right, r.top, r.bottom, true, false)) return nullptr;
  return sprite;
}

namespace {

// Returns null for an address that isn't a web one as well as for a failed load, so a caller can
// fall back to the built-in sheets on null alone.
std::unique_ptr<Vorn::Sprite> WebSprite(const std::u16string& address, int32_t size) {
  if (!IsWebAddress(address)) return nullptr;
  auto sprite = std::make_unique<Vorn::Sprite>();
  if (!sprite->LoadRect(address, 0, size, 0, size, true, true)) return nullptr;
  Vorn::GetTextureManager().SetRequiredSize(address, static_cast<uint32_t>(size));
  sprite->Show(true);
  return sprite;
}

}  // namespace

std::unique_ptr<Vorn::Sprite> MakeWebSprite(const std::u16string& address) {
  return WebSprite(address, kSheetSize);
}

// Prefers the commander's own web picture, else cell number portrait of the built-in sheets. The
// optional rect receives the part of the texture in use: 0, 0, 64, 64 for a web picture, or the
// sheet cell, e.g. 64, 64, 128, 128 for portrait 6. For a built-in cell it is filled even if
// loading then fails and null is returned.
std::unique_ptr<Vorn::Sprite> MakeCommanderPortrait(const CommanderRecord& commander, plat::gfx::Rect* rect) {
  constexpr int32_t kPortrait = 64;
  if (auto web = WebSprite(std::u16string(Text(commander.portraitAddress)), kPortrait)) {
    if (rect) *rect = plat::gfx::Rect{0, 0, kPortrait, kPortrait};
    return web;
  }
  if (!rect) return MakeIconSprite(u"\\Pic\\Commander\\", commander.portrait, kPortrait, kPortrait);
  std::u16string file;
  GetIconCell(u"\\Pic\\Commander\\", commander.portrait, kPortrait, kPortrait, file, *rect);
  auto sprite = std::make_unique<Vorn::Sprite>();
  if (!sprite->LoadRect(file, rect->left, rect->left + kPortrait, rect->top, rect->top + kPortrait, true,
                        false))
    return nullptr;
  return sprite;
}

std::u16string FormatGameTimeLeft(int64_t seconds, const RoundRecord& round) {
  // The server's times may lie anywhere in 64 bits: the difference is taken wide and
  // held to the range that the text can show.
  const __int128 t = static_cast<__int128>(round.warpBaseSeconds) + round.warpSecondsPer45 - seconds;
  const __int128 most = std::numeric_limits<int64_t>::max();
  // At least 900 seconds are shown, also when the moment has passed: 200 seconds left, or a
  // negative difference, reads "0:15:00".
  return FormatTimeLeft(static_cast<int64_t>(t < 900 ? 900 : t > most ? most : t));
}

std::u16string FormatGameTimeLeft(int64_t seconds) {
  RoundRecord none;
  InitFixedRecord(none);
  Game* game = GetGame();
  return FormatGameTimeLeft(seconds, game ? game->Round() : none);
}

int32_t FleetCargoCapacity(const FleetRecord& fleet, const FleetSources& from) {
  int64_t sum = 0;
  ForEachGroup(fleet, from.designs, [&](const ShipDesign& d, int32_t count) {
    // Stops adding once the limit is reached, so the sum can't run on over many groups. 1.5 and
    // 1.0 billion make 2.5 billion, returned as 2 billion.
    if (sum < kCargoLimit) sum += static_cast<int64_t>(d.cargo) * count;
  });
  return static_cast<int32_t>(sum >= kCargoLimit ? kCargoLimit : sum);
}

// The smallest warp value among the fleet's designs. A fleet without occupied groups gives
// INT32_MAX, which callers must not take for a real value.
int32_t FleetMinDesignValue(const FleetRecord& fleet, const FleetSources& from) {
  int32_t least = INT32_MAX;
  ForEachGroup(fleet, from.designs, [&](const ShipDesign& d, int32_t) { least = std::min(least, d.warp); });
  return least;
}

int32_t FleetDesignKinds(const FleetRecord& fleet, const FleetSources& from) {
  return Kinds(fleet, from.designs, [](const ShipDesign& d) { return d.colony != 0; });
}

int32_t FleetDeathstarKinds(const FleetRecord& fleet, const FleetSources& from) {
  return Kinds(fleet, from.designs, [&](const ShipDesign& d) {
    bool found = false;
    ForEachComponent(d, from.tables, [&](const ComponentRecord& c) {
      // Keeps an earlier hit, because ForEachComponent can't be stopped and later parts would
      // otherwise overwrite it.
      found = found || Text(c.typeText) == u"func-deathstar";
    });
    return found;
  });
}

int32_t FleetStargateRange(const FleetRecord& fleet, const FleetSources& from) {
  int32_t range = -1;
  ForEachGroup(fleet, from.designs, [&](const ShipDesign& d, int32_t) {
    ForEachComponent(d, from.tables, [&](const ComponentRecord& c) {
      // The first stargate in group order, then part order, decides, not the strongest. The -1
      // doubles as "none found yet" and as the result for a fleet without one.
      if (range == -1 && Text(c.typeText) == u"func-stargate") range = c.power;
    });
  });
  return range;
}

int32_t FleetShipCount(const FleetRecord& fleet) {
  // Summed wide: nine counts of a server's record can pass the range of one.
  int64_t sum = 0;
  // Adds every group's count without looking at its design id, so no design cache is needed.
  for (const FleetRecord::Group& g : fleet.groups) sum += g.count;
  return int32_t(std::clamp<int64_t>(sum, INT32_MIN, INT32_MAX));
}

// Picks the design with the most ships and returns its hull's picture cell. Designs with special1
// or special2 set push out all others: with 40 ships each of designs 3 and 7 the icon is 7's, but
// 2 ships of a special design 5 beat both. Without occupied groups, or with an unknown hull, the
// result is 1.
int32_t FleetIconHull(const FleetRecord& fleet, const FleetSources& from) {
  std::map<int32_t, int64_t> counts;  // design id -> ships
  std::map<int32_t, bool> preferred;
  ForEachGroup(fleet, from.designs, [&](const ShipDesign& d, int32_t count) {
    // Summed per design, so a design spread over several groups competes with its total.
    counts[d.id] += count;
    preferred[d.id] = d.special1 != 0 || d.special2 != 0;
  });
  if (counts.empty()) return 1;
  bool anyPreferred = false;
  for (const auto& [id, p] : preferred) anyPreferred = anyPreferred || p;
  int32_t best = 0;
  int64_t bestCount = -1;
  for (const auto& [id, count] : counts) {  // ascending ids: ">=" keeps the highest of equals
    if (anyPreferred && !preferred[id]) continue;
    if (count >= bestCount) best = id, bestCount = count;
  }
  const HullRecord* hull = from.tables.hulls.Find(from.designs.Get(best).hullId);
  return hull ? hull->pictureCell : 1;
}

// This and the following one-argument forms read the session's design cache and the app's tables;
// without a session or app, empty ones are used.
int32_t FleetCargoCapacity(const FleetRecord& fleet) {
  return FleetCargoCapacity(fleet, SessionSources());
}
int32_t FleetMinDesignValue(const FleetRecord& fleet) {
  return FleetMinDesignValue(fleet, SessionSources());
}
int32_t FleetDesignKinds(const FleetRecord& fleet) {
  return FleetDesignKinds(fleet, SessionSources());
}
int32_t FleetDeathstarKinds(const FleetRecord& fleet) {
  return FleetDeathstarKinds(fleet, SessionSources());
}
int32_t FleetStargateRange(const FleetRecord& fleet) {
  return FleetStargateRange(fleet, SessionSources());
}
int32_t FleetIconHull(const FleetRecord& fleet) {
  return FleetIconHull(fleet, SessionSources());
}

// Needs 40 thresholds in ascending order. With 100, 300, 600 as the first three, 40 points give
// 60, and 350 points stop at index 1 and give 600 - 350 = 250. From the last threshold on the
// result is 0.
int32_t PointsToNextLevel(const RoundRecord& round, const CommanderRecord& commander) {
  const int32_t* t = round.levelThresholds;
  const int32_t p = commander.experience;
  if (p < t[0]) return t[0] - p;
  int i = 39;
  while (i > 0 && p < t[i]) --i;
  return i == 39 ? 0 : t[i + 1] - p;
}

// Halving and the fast-building effect add up: the effect's factor applies to the already halved
// time, and each step drops the fraction, so 101 seconds halve to 50.
int64_t CalcBuildDuration(const BuildingRecord& building, bool halved, const DurationContext& at) {
  int64_t d = building.buildSeconds;
  if (halved) d = static_cast<int64_t>(static_cast<double>(d) * 0.5);
  if (EffectRuns(at.player, kEffectFastBuilding, at.now))
    d = static_cast<int64_t>(static_cast<double>(d) * kSpeedUpFactor);
  return d;
}

int32_t CalcFinishNowCost(const BuildingRecord& building, const NetTime& start, bool halved,
                          const DurationContext& at) {
  if (building.componentId > 0) return 0;
  const int64_t remaining = CalcBuildDuration(building, halved, at) - (at.now.sec() - start.seconds);
  // Rounds up to started blocks of 600 seconds at 30 each: 600 seconds left cost 30, 601 cost 60.
  // An order already due still costs one block.
  int64_t k = remaining > 0 ? (remaining + 599) / 600 : 1;
  if (k < 1) k = 1;
  const int64_t price = 30 * k;
  return price > INT32_MAX ? INT32_MAX : static_cast<int32_t>(price);
}

int64_t CalcProductionDuration(const PlanetRecord& planet, int64_t baseSeconds, const DurationContext& at) {
  // shipReduction is in thousandths, so 250 leaves 0.75 of the time. Narrowing to float affects
  // the result: a reduction of 100 gives slightly under 0.9, and 1000 seconds become 899, where
  // double would give 900.
  const float f = static_cast<float>(1.0 - static_cast<double>(planet.shipReduction) / 1000.0);
  int64_t d = static_cast<int64_t>(static_cast<double>(baseSeconds) * f);
  if (EffectRuns(at.player, kEffectFastShips, at.now))
    d = static_cast<int64_t>(static_cast<double>(d) * kSpeedUpFactor);
  return d;
}

// These short forms take the player and the time afresh on each call. To get figures that agree
// with each other, make one DurationContext and pass it to the full forms.
int64_t CalcBuildDuration(const BuildingRecord& building, bool halved) {
  return CalcBuildDuration(building, halved, Now());
}
int32_t CalcFinishNowCost(const BuildingRecord& building, const NetTime& start, bool halved) {
  return CalcFinishNowCost(building, start, halved, Now());
}
int64_t CalcProductionDuration(const PlanetRecord& planet, int64_t baseSeconds) {
  return CalcProductionDuration(planet, baseSeconds, Now());
}

std::u16string ShipAttributeText(const ComponentRecord& c) {
  std::u16string text = Vorn::GetLanguageTable().GetText(Text(c.descriptionKey));
  auto num = [](int64_t v) { return Vorn::Utf8ToWide(std::to_string(v)); };
  // Order matters, so this is a list and not a map: "%power*2" and "%power*3" must come before
  // "%power". With power 25, "%power*2" becomes "50"; replacing "%power" first would leave "25*2".
  // "%load" shows one less than the stored value, with 0 staying 0.
  const std::pair<std::u16string_view, std::u16string> fills[] = {
      {u"%hp", num(c.healthDelta)},
      {u"%shield", num(c.shieldDelta)},
      {u"%movenet", num(c.movementDelta)},
      {u"%hypermove", FormatTimeLeft(c.warpTimeDelta)},
      {u"%storage", num(c.cargoDelta)},
      {u"%power*2", num(static_cast<int64_t>(c.power) * 2)},
      {u"%power*3", num(static_cast<int64_t>(c.power) * 3)},
      {u"%power", num(c.power)},
      {u"%range", num(c.range)},
      {u"%invisible", num(c.invisibility)},
      {u"%load", num(c.load != 0 ? static_cast<int64_t>(c.load) - 1 : 0)},
      {u"%sload", num(c.shieldLoad)},
      {u"%att", num(c.attackPercentDelta)},
      {u"%def", num(c.defencePercentDelta)},
  };
  for (const auto& [name, value] : fills) Vorn::ReplaceString(text, name, value, 0);
  return text;
}

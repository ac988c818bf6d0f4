/*
 * Fills the construction screen with rows for personal research, nation research or the ship
 * production of one planet. Each fill clears the form, turns records into rows carrying text,
 * state, requirements and the order to send, then sets the caption, extra button and mode before
 * showing the form. The short overloads gather their sources from the running session and hand
 * them to the long ones, which read game records only through their arguments. Refusals are
 * collected as text, and a row with any such text is shown as refused. Figures that come from
 * records are range-checked or clamped before they are used as an index, a limit or a time.
 */
#include "client/cvn/game/economy/ConstructionLists.h"

#include <ace/OS_NS_sys_time.h>

#include <algorithm>
#include <limits>
#include <stdexcept>

#include "client/cvn/engine/gui/GUIPlane.h"
#include "client/cvn/engine/gui/GUI_CommonDialog.h"
#include "client/cvn/engine/scene/SceneNode.h"
#include "client/cvn/engine/util/FileUtil.h"
#include "client/cvn/engine/util/LanguageTable.h"
#include "client/cvn/engine/util/Settings.h"
#include "client/cvn/engine/util/StringUtil.h"
#include "client/cvn/game/economy/CommonMakeForm.h"
#include "client/cvn/game/fleet/DesignRules.h"
#include "client/cvn/game/session/Game.h"
#include "client/cvn/game/session/GameHelpers.h"
#include "client/cvn/game/shell/ClientApp.h"
#include "client/cvn/net/records/DataTables.h"
#include "client/cvn/net/records/RecordText.h"
#include "client/cvn/net/records/RequestCache.h"
#include "include/common/CommandCodes.h"
#include "platform/text/Numbers.h"

namespace {

constexpr int32_t kQueueLimit = 3;
constexpr int32_t kExtendedQueueLimit = 10;

std::u16string Text(std::u16string_view key) {
  return Vorn::GetLanguageTable().GetText(key);
}

std::u16string Num(int64_t n) {
  return Vorn::Utf8ToWide(std::to_string(n));
}

int32_t Clamp32(int64_t v) {
  return static_cast<int32_t>(
      std::clamp<int64_t>(v, std::numeric_limits<int32_t>::min(), std::numeric_limits<int32_t>::max()));
}

// The result holds references into the application and the session, so it is built afresh for each
// fill and not kept. The nation is asked for only when the player has one; otherwise the pointer
// stays null and the fills must test it.
ListSources CurrentSources() {
  ClientApp* app = GetApp();
  Game* game = GetGame();
  if (!app || !game) throw std::logic_error("construction lists filled outside a session");
  const PlayerRecord& player = app->Player();
  return ListSources{player, player.nationId > 0 ? &game->OwnNation() : nullptr, app->Tables(),
                     game->Designs(), ACE_OS::gettimeofday()};
}

// A level of a by-id table of levels; 0 for an id outside it.
template <typename T, size_t N>
T ById(const T (&table)[N], int32_t id) {
  // The sign is tested before the cast, because a negative id would become a huge unsigned number.
  // With a table of 5 entries, ids 0 to 4 read it, and -1 or 5 give 0.
  return id >= 0 && static_cast<size_t>(id) < N ? table[id] : T{};
}

// The points from level L to L + 1; 0 (no further level) for a level outside the table.
int32_t CostAt(const TechRecord& tech, int32_t level) {
  return ById(tech.levelCosts, level);
}

std::u16string WithTechName(const char16_t* key, const TechRecord& tech) {
  std::u16string text = Text(key);
  Vorn::ReplaceString(text, u"%tech", ExpandLngText(records::FieldText(tech.name), false), 0);
  return text;
}

void ShowNotice(const std::u16string& text) {
  ClientApp* app = GetApp();
  if (!app || !app->InterfaceRoot()) return;
  Vorn::GUI_CommonDialog::ShowMessageBox(app->InterfaceRoot(), app->Engine().SkinFolder() + u"Common.xml",
                                         text, u"");
}

// Loading comes first so that there are lists to clear; clearing keeps rows of an earlier fill
// from mixing with the new ones.
void Begin(CommonMakeForm& form) {
  form.Load();
  form.ClearLists();
}

// Closes what Begin opened, once the rows are in. The extra button and the tip label are tested
// for null, so a form without a layout can still be filled. The form is shown last, with its
// caption and mode already set.
void Finish(CommonMakeForm& form, const std::u16string& caption, bool exButton, const std::u16string& exText,
            int32_t mode) {
  form.SetCaption(caption);
  if (Vorn::GUIPlane* ex = form.GetExButton()) ex->SetVisible(exButton);
  form.SetExButtonText(exText);
  if (Vorn::SceneNode* tip = form.GetTipLabel()) tip->SetVisible(false);
  form.SetMode(mode);
  form.Show();
}

// The research help is shown once per account.
void ShowResearchHelpOnce() {
  if (!GetApp()) return;
  Vorn::CreateFolderPath(AccountFolder());
  const std::u16string file = AccountCacheFile();
  // A missing entry reads as the default 0, which counts as not yet shown. The mark is written
  // before the notice opens, so later fills for this account skip it.
  if (plat::wtoi(Vorn::ReadIniString(u"help", u"rese", u"0", 16, file)) > 0) return;
  Vorn::WriteIniString(u"help", u"rese", u"1", file);
  ShowNotice(Text(u"GAME_HELP_RESE"));
}

// One technology row of mode 3 or 4.
struct TechRow {
  int32_t level;
  int32_t cost;
  std::u16string refusals;
  TechRequirements requirements;
};

// Builds the part of a row that both research lists share. Only unmet requirements are added to
// the refusals here; the callers add their own check of research points, since the two lists
// compare them differently.
TechRow CheckTech(const TechRecord& tech, int32_t level, const ListSources& from) {
  TechRow row{level, CostAt(tech, level), {}, {}};
  const RequirementSources sources{TechLevels{from.player, from.nation}, from.tables.research};
  if (!CheckTechRequirements(tech.requirements, row.requirements, sources))
    row.refusals += Text(u"TECH_UI_CANNT1");
  return row;
}

void AddTechRow(CommonMakeForm& form, const TechRecord& tech, const TechRow& row, int32_t third,
                const MakeListEntry& entry) {
  // A cost of 0 means there is no further level, so the row is refused even when no refusal text
  // was collected, and its title says the technology is finished.
  const bool refused = row.cost == 0 || !row.refusals.empty();
  std::u16string title = records::FieldText(tech.name);
  if (row.cost == 0) title += u" " + Text(u"TECH_UI_FINISH");
  std::u16string info = Text(records::FieldText(tech.descriptionKey));
  if (refused) info += u"\n\n" + row.refusals;
  form.AddEntry(title, info, refused ? CommonMakeForm::kRefused : CommonMakeForm::kAvailable, false, 0, 0,
                third, Text(u"GAME_LAB_LEVEL") + u" " + Num(row.level), row.requirements, entry);
}

// Ship statistics of a design: the queued batch with cargo and percent signs.
std::u16string ShipStats(const ShipDesign& design, const records::DataTables& tables, bool queued,
                         int64_t secondsPerShip) {
  ShipDesign copy = design;  // the statistics rewrite the design's totals
  DesignStats s;
  // Cleared first so that no figure starts out undefined.
  std::memset(&s, 0, sizeof s);
  CalcDesignStats(copy, s, tables);
  const std::u16string colon = Text(u"COMM_LAB_COLON");
  auto line = [&](const char16_t* key, int64_t v) { return Text(key) + colon + Num(v); };
  std::u16string text = line(u"SHIP_SHIELDSTR", s.shield) + u"\n" + line(u"SHIP_HEALTHPOI", s.health) +
                        u"\n" + line(u"SHIP_MOVENETPO", s.movement) + u"\n";
  if (queued) text += line(u"SHIP_SHIPMENTS", s.cargo) + u"\n";
  const std::u16string percent = queued ? u"%" : u"";
  text += line(u"SHIP_ATTACKPOW", s.attackPercent) + percent + u"\n" +
          line(u"SHIP_DEFENSEPO", s.defencePercent) + percent + u"\n\n" + Text(u"BUILD_UI_NTIME") + colon +
          FormatTimeLeft(secondsPerShip);
  return text;
}

// A design's requirements: the hull's, each component's and one of the hull's either-of
// list; each failing list counts once.
int32_t CheckDesign(const ShipDesign& design, const HullRecord& hull, const records::DataTables& tables,
                    const RequirementSources& sources, TechRequirements& into) {
  // Counts failed lists, not single requirements. If the hull passes, two of three components fail
  // and the either-of list fails, the result is 3. Components are read up to the first empty slot,
  // so anything behind a gap is ignored.
  int32_t failed = !CheckTechRequirements(hull.requirements, into, sources);
  for (int32_t i = 0; i < kDesignComponentSlots && design.components[i].componentId != 0; ++i)
    failed += !CheckTechRequirements(
        ComponentOf(tables, int32_t(design.components[i].componentId)).requirements, into, sources);
  failed += !CheckAnyTechRequirement(hull.alternativeRequirements, into, sources);
  return failed;
}

// Ships the stock pays for: the smallest stock / cost over the resources that cost anything.
int32_t AffordableShips(const PlanetRecord& p, const ShipDesign& d) {
  // Starts at the largest 32-bit value, which is also the answer for a design that costs nothing.
  // With stocks of 100 and 50 and costs of 30 and 20, the quotients are 3 and 2, so 2 ships can be
  // paid for. Testing the cost first also avoids a division by zero.
  int64_t most = std::numeric_limits<int32_t>::max();
  const std::pair<int32_t, int32_t> pairs[] = {
      {p.heliumStock, d.heliumCost}, {p.titaniumStock, d.titaniumCost}, {p.population, d.populationCost}};
  for (const auto& [stock, cost] : pairs)
    if (cost > 0) most = std::min<int64_t>(most, stock / cost);
  return Clamp32(most);
}

ACE_Time_Value TimeAt(double seconds) {
  // Beyond any real date: a hostile record's figures must not overflow the time value.
  constexpr double kLimit = 1e12;
  ACE_Time_Value t;
  t.set(std::clamp(seconds, -kLimit, kLimit));
  return t;
}

double Seconds(const NetTime& t) {
  // Joins both parts into one number: 10 seconds and 500000 microseconds give 10.5.
  return static_cast<double>(t.seconds) + static_cast<double>(t.microseconds) / 1e6;
}

}  // namespace

void ShowResearchList(CommonMakeForm& form) {
  ShowResearchList(form, CurrentSources());
}

void ShowResearchList(CommonMakeForm& form, const ListSources& from) {
  Begin(form);
  for (const auto& [id, tech] : from.tables.research.All()) {
    // Kind 0 belongs to the player's own list and kind 1 to the nation's; technologies of another
    // kind appear in neither.
    if (tech.kind != 0) continue;
    TechRow row = CheckTech(tech, ById(from.player.techLevels, id), from);
    if (from.player.researchPoints < row.cost) row.refusals += Text(u"TECH_UI_CANNT2");
    MakeListEntry entry;
    entry.command = cmd::kResearch;
    entry.argument = id;
    entry.prompt = WithTechName(u"TECH_WN_YOUSUR", tech);
    AddTechRow(form, tech, row, row.cost, entry);
  }
  Finish(form, Text(u"TECH_UI_FTITLE"), from.player.nationId >= 1, Text(u"TECH_BT_NATION"),
         CommonMakeForm::kResearch);
  ShowResearchHelpOnce();
}

void ShowNationResearchList(CommonMakeForm& form) {
  ShowNationResearchList(form, CurrentSources());
}

void ShowNationResearchList(CommonMakeForm& form, const ListSources& from) {
  Begin(form);
  const int32_t points = from.player.researchPoints;
  for (const auto& [id, tech] : from.tables.research.All()) {
    if (tech.kind != 1) continue;
    // Without a nation every technology is listed at level 0 with no points paid in.
    TechRow row = CheckTech(tech, from.nation ? ById(from.nation->techLevels, id) : 0, from);
    // One point is enough here, because a level can be paid for in parts; the personal list asks
    // for the whole cost.
    if (points <= 0) row.refusals += Text(u"TECH_UI_CANNT2");
    // What is still missing for the next level. With a cost of 500 and 420 points paid in, 80
    // remain; a player holding 200 points may give at most 80, and one holding 30 at most 30. The
    // subtraction is done in 64 bits so that it cannot overflow.
    const int64_t remaining = int64_t(row.cost) - (from.nation ? ById(from.nation->techPoints, id) : 0);
    MakeListEntry entry;
    entry.command = cmd::kNationResearch;
    entry.argument = id;
    entry.maximum = Clamp32(std::min<int64_t>(remaining, points));
    entry.prompt = WithTechName(u"TECH_WN_INPUTP", tech);
    AddTechRow(form, tech, row, Clamp32(remaining), entry);
  }
  Finish(form, Text(u"TECH_UI_NTITLE"), from.player.nationId >= 1, Text(u"COMM_BUTTON_RT"),
         CommonMakeForm::kNationResearch);
}

void ShowShipBuildList(const PlanetRecord& planet, CommonMakeForm& form) {
  ShowShipBuildList(planet, form, CurrentSources());
}

void ShowShipBuildList(const PlanetRecord& planet, CommonMakeForm& form, const ListSources& from) {
  Begin(form);
  const RequirementSources sources{TechLevels{from.player, from.nation}, from.tables.research};
  const DurationContext at{from.player, from.now};
  // The longer queue applies while the effect ends after the present second; an end equal to it
  // counts as expired.
  const int32_t limit = from.player.effectEnds[kEffectQueueExtension].seconds > from.now.sec()
                            ? kExtendedQueueLimit
                            : kQueueLimit;
  int32_t queued = 0;
  // Counts batches, not ships: one entry of 50 ships takes one place.
  for (const auto& entry : planet.productionQueue) queued += entry.designId > 0;

  // The batches in the queue, each counting down to its end.
  double previousEnd = 0;
  for (int32_t j = 0; j < 10; ++j) {
    const PlanetRecord::ShipCount& batch = planet.productionQueue[j];
    if (batch.designId <= 0) continue;
    const ShipDesign& design = from.designs.Get(batch.designId);
    const int64_t unit = CalcProductionDuration(planet, design.buildSeconds, at);
    double end;
    if (j == 0) {
      // The finish time is that of the ship being built now, so only the others are added. With a
      // finish at 1000, 60 seconds per ship and 3 ships, the batch ends at 1120.
      end = static_cast<double>(planet.productionFinish) + double(unit) * (double(batch.count) - 1);
    } else {
      const double start = Seconds(planet.productionStarts[j]);
      // A batch cannot start before the one ahead of it ends. Given a start of 1100 after an end
      // of 1120, two ships of 60 seconds end at 1240.
      end = (start < previousEnd ? previousEnd : start) + double(unit) * double(batch.count);
    }
    previousEnd = end;
    TechRequirements requirements;
    // Called for the requirements the row shows; the count is ignored, since the batch is already
    // queued.
    CheckDesign(design, HullOf(from.tables, design.hullId), from.tables, sources, requirements);
    MakeListEntry entry;
    entry.command = cmd::kCancelShips;
    // The place in the queue, not the row number: empty entries are skipped, so with entries 0 and
    // 2 in use the second row sends 2.
    entry.argument = j;
    entry.prompt = Text(u"BUILD_RECANCEL");
    const std::u16string name = ExpandLngText(records::FieldText(design.name), false);
    form.AddListItem(Num(batch.count) + u" " + Text(u"SHIPB_NUMBERSP") + u" " + name,
                     ShipStats(design, from.tables, true, unit), CommonMakeForm::kRunning, true, 0, 0, 0,
                     TimeAt(end), requirements, entry);
  }

  // The player's designs.
  const bool dockFull = planet.docked[19].designId != 0;
  bool anyDesign = false;
  for (uint32_t designId : from.player.designSlots) {
    if (designId == 0) continue;
    anyDesign = true;
    const ShipDesign& design = from.designs.Get(static_cast<int32_t>(designId));
    std::u16string refusals;
    TechRequirements requirements;
    const int32_t failed =
        CheckDesign(design, HullOf(from.tables, design.hullId), from.tables, sources, requirements);
    // The same text is repeated once for each failed requirement list.
    for (int32_t i = 0; i < failed; ++i) refusals += Text(u"BUILD_UI_CANT2");
    // Tests the price of a single ship; being short of several resources still adds one text.
    if (planet.titaniumStock < design.titaniumCost || planet.heliumStock < design.heliumCost ||
        planet.population < design.populationCost)
      refusals += Text(u"BUILD_UI_CANT3");
    if (queued >= limit) refusals += Text(u"BUILD_UI_CANT0");
    // Decided by dock slot 19 alone, whatever the other slots hold.
    if (dockFull) refusals += Text(u"BUILD_UI_PFULL");
    MakeListEntry entry;
    entry.command = cmd::kBuildShips;
    entry.argument = static_cast<int32_t>(designId);
    entry.second = planet.id;
    entry.maximum = AffordableShips(planet, design);
    entry.prompt = u"SHIPB_INPUTNUM";
    const int64_t unit = CalcProductionDuration(planet, design.buildSeconds, at);
    std::u16string info = ShipStats(design, from.tables, false, unit);
    if (!refusals.empty()) info += u"\n" + refusals;
    form.AddListItem(ExpandLngText(records::FieldText(design.name), false), info,
                     refusals.empty() ? CommonMakeForm::kAvailable : CommonMakeForm::kRefused, true,
                     design.titaniumCost, design.heliumCost, design.populationCost, ACE_Time_Value::zero,
                     requirements, entry);
  }
  Finish(form, Text(u"SHIPB_UI_TITLE"), true, Text(u"BUILD_BT_DESIG"), CommonMakeForm::kShips);
  // Having no design comes before a full dock, so at most one of the two notices opens.
  if (!anyDesign)
    ShowNotice(Text(u"BUILD_UI_NOSHP"));
  else if (dockFull)
    ShowNotice(Text(u"BUILD_UI_PFULL"));
}

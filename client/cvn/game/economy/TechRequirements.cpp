/*
 * Turns lists of technology requirements into display lines with a met flag, and writes a building
 * type's figures into its language text. The short forms gather the application's player, nation
 * and tables and hand them to the long forms, which do the work. The all-of check keeps three
 * parts of one record in step: the lines, the level held for each technology and the index of its
 * line. The either-of check appends lines and leaves both maps alone, so a later all-of check into
 * the same record cannot replace them.
 */
#include "client/cvn/game/economy/TechRequirements.h"

#include <cstdio>

#include "client/cvn/engine/util/LanguageTable.h"
#include "client/cvn/engine/util/StringUtil.h"
#include "client/cvn/game/session/Game.h"
#include "client/cvn/game/shell/ClientApp.h"
#include "client/cvn/net/records/DataTables.h"
#include "client/cvn/net/records/RecordText.h"

namespace {

// A list with all 20 entries in use has no id 0 to end it, so the loops need this bound as well.
constexpr size_t kListLength = 20;
// Levels from this one on (and negative ones) read as "no end".
constexpr uint32_t kEndlessLevel = 50;

// The nation stays null without a session or with a nation id of 0 or less; its levels then count
// as 0. The research table is held by reference, so the result must not outlive the application's
// tables.
RequirementSources CurrentSources() {
  ClientApp* app = GetApp();
  if (!app) throw std::logic_error("technology requirements checked without the application");
  const PlayerRecord& player = app->Player();
  Game* game = GetGame();
  const NationRecord* nation = game && player.nationId > 0 ? &game->OwnNation() : nullptr;
  return RequirementSources{TechLevels{player, nation}, app->Tables().research};
}

// The two levels are compared separately and not added: own level 2 and nation level 2 do not meet
// a requirement of 3.
bool Met(const TechRequirement& r, const TechLevels& levels) {
  return levels.Own(r.techId) >= r.level || levels.OfNation(r.techId) >= r.level;
}

// An id the table lacks gives an empty name; the line is still made and reads " Lv 1", for
// example.
std::u16string TechName(int32_t techId, const records::RecordTable<TechRecord>& research) {
  const TechRecord* tech = research.Find(techId);
  return tech ? records::FieldText(tech->name) : std::u16string();
}

std::u16string LineText(const TechRequirement& r, const RequirementSources& from, bool endless) {
  std::u16string text = TechName(r.techId, from.research);
  // The cast turns a negative level into a very large number (-1 becomes 4294967295), so one
  // comparison covers both endless cases.
  if (endless && static_cast<uint32_t>(r.level) >= kEndlessLevel) return text + u" Lv \u221E";
  return text + u" Lv " + Vorn::IntToWString(r.level);
}

std::u16string Decimal(int64_t v) {
  return Vorn::Utf8ToWide(std::to_string(v));
}

std::u16string TwoDecimals(float v) {
  // The largest float has 39 digits before the point; with sign, point, two decimals and the
  // closing zero that is 44 characters, which fits.
  char buffer[64];
  std::snprintf(buffer, sizeof buffer, "%.2f", static_cast<double>(v));
  return Vorn::Utf8ToWide(buffer);
}

float Scaled(int32_t output, int16_t percent) {
  // The percentage is divided as a double to keep its fraction: 10 at 33 percent gives 3.3, where
  // integer division would give 0.
  return static_cast<float>(static_cast<double>(output) * (static_cast<double>(percent) / 100.0));
}

}  // namespace

bool CheckTechRequirements(const TechRequirement (&list)[20], TechRequirements& into) {
  return CheckTechRequirements(list, into, CurrentSources());
}

bool CheckTechRequirements(const TechRequirement (&list)[20], TechRequirements& into,
                           const RequirementSources& from) {
  bool result = true;
  for (size_t i = 0; i < kListLength && list[i].techId != 0; ++i) {
    const TechRequirement& r = list[i];
    auto held = into.levels.find(r.techId);
    if (held != into.levels.end()) {
      // A skipped requirement does not touch the result, even when the line already held is unmet:
      // the result speaks for the lines this call adds.
      if (held->second >= r.level) continue;
      // The lower line goes; the lines after it move up one place.
      const size_t removed = into.lineIndexes[r.techId];
      into.lines.erase(into.lines.begin() + static_cast<std::ptrdiff_t>(removed));
      for (auto& [tech, index] : into.lineIndexes)
        if (index > removed) --index;
    }
    RequirementLine line{LineText(r, from, true), 0};
    if (!Met(r, from.levels)) {
      line.unmet = 1;
      result = false;
    }
    into.levels[r.techId] = r.level;
    // The size is read before the line is appended, which makes it the new line's index.
    into.lineIndexes[r.techId] = into.lines.size();
    into.lines.push_back(std::move(line));
  }
  return result;
}

bool CheckAnyTechRequirement(const TechRequirement (&list)[20], TechRequirements& into) {
  return CheckAnyTechRequirement(list, into, CurrentSources());
}

bool CheckAnyTechRequirement(const TechRequirement (&list)[20], TechRequirements& into,
                             const RequirementSources& from) {
  bool result = true;
  for (size_t i = 0; i < kListLength && list[i].techId != 0; ++i) {
    // The header and the false start depend on a first entry, so an empty list adds nothing and
    // stays true.
    if (i == 0) {
      result = false;
      into.lines.push_back({Vorn::GetLanguageTable().GetText(u"BUILD_UI_REQOR"), 0});
    }
    // The loop goes on after a met alternative, because the offer shows all of them.
    const bool met = Met(list[i], from.levels);
    if (met) result = true;
    into.lines.push_back({LineText(list[i], from, false), static_cast<uint8_t>(met ? 0 : 1)});
  }
  return result;
}

std::u16string FormatBuildingEffects(const BuildingRecord& type, const PlanetRecord& planet) {
  ClientApp* app = GetApp();
  if (!app) throw std::logic_error("building effects formatted without the application");
  return FormatBuildingEffects(type, planet, app->Tables());
}

std::u16string FormatBuildingEffects(const BuildingRecord& type, const PlanetRecord& planet,
                                     const records::DataTables& tables) {
  std::u16string text = Vorn::GetLanguageTable().GetText(records::FieldText(type.effectKey));
  // Titanium, helium and population outputs depend on the planet, while the other figures come
  // from the type alone. The two ship effects are stored in tenths: 15 shows as 1.50.
  const std::pair<std::u16string_view, std::u16string> fills[] = {
      {u"%ti_add", TwoDecimals(Scaled(type.titaniumOutput, planet.titaniumConcentration))},
      {u"%he3_add", TwoDecimals(Scaled(type.heliumOutput, planet.heliumConcentration))},
      {u"%pop_add", TwoDecimals(Scaled(type.populationOutput, planet.environment))},
      {u"%res_add", Decimal(type.researchOutput)},
      {u"%ti_aff", Decimal(type.titaniumEffect)},
      {u"%he3_aff", Decimal(type.heliumEffect)},
      {u"%pop_aff", Decimal(type.populationEffect)},
      {u"%res_aff", Decimal(type.researchEffect)},
      {u"%ship_aff", TwoDecimals(static_cast<float>(type.shipEffect / 10.0))},
      {u"%ship_allaff", TwoDecimals(static_cast<float>(type.shipAllEffect / 10.0))},
      {u"%warp", Decimal(type.warpEffect)},
  };
  // The final 0 replaces every occurrence: with a research output of -3, "%res_add/%res_add"
  // becomes "-3/-3".
  for (const auto& [name, value] : fills) Vorn::ReplaceString(text, name, value, 0);
  // Without a component, or with an id the table lacks, the component placeholders stay in the
  // text as written.
  if (type.componentId <= 0) return text;
  const ComponentRecord* c = tables.components.Find(type.componentId);
  if (!c) return text;
  // The load shows one less than stored, 5 as 4, but 0 stays 0. It is widened first so that the
  // subtraction cannot overflow.
  const std::pair<std::u16string_view, std::u16string> componentFills[] = {
      {u"%hp", Decimal(c->healthDelta)},
      {u"%power", Decimal(c->power)},
      {u"%range", Decimal(c->range)},
      {u"%load", Decimal(c->load != 0 ? static_cast<int64_t>(c->load) - 1 : 0)},
      {u"%sload", Decimal(c->shieldLoad)},
  };
  for (const auto& [name, value] : componentFills) Vorn::ReplaceString(text, name, value, 0);
  return text;
}

// The construction screen's list fills: personal research (mode 3), nation research
// (mode 4) and the ship production of a planet (mode 5). Each row shows what its order
// costs and requires, why it is refused, and carries the order it sends; the server
// decides every order. A fill replaces every row.
#pragma once

#include <ace/Time_Value.h>

#include "include/common/PlayerRecords.h"
#include "include/common/SocialRecords.h"
#include "include/common/WorldRecords.h"

class CommonMakeForm;
namespace records {
class DesignCache;
struct DataTables;
}  // namespace records

// What the fills read; the short forms use the application's player and tables, the
// session's nation (when the player has one) and designs, and the present.
struct ListSources {
  const PlayerRecord& player;
  const NationRecord* nation;  // null: no nation
  const records::DataTables& tables;
  records::DesignCache& designs;
  ACE_Time_Value now;
};

void ShowResearchList(CommonMakeForm& form);
void ShowResearchList(CommonMakeForm& form, const ListSources& from);
void ShowNationResearchList(CommonMakeForm& form);
void ShowNationResearchList(CommonMakeForm& form, const ListSources& from);
void ShowShipBuildList(const PlanetRecord& planet, CommonMakeForm& form);
void ShowShipBuildList(const PlanetRecord& planet, CommonMakeForm& form, const ListSources& from);

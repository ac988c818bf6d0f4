// Fuzz target: the construction lists' reading of the records they list. The input is cut
// into a player record, a nation record, a planet record, one ship design and one hull;
// the rest is read as technology records. The three lists are filled from them on a screen
// without a layout, and the build confirmation dialog is opened for each queue entry.
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <vector>

#include "client/cvn/engine/util/FileUtil.h"
#include "client/cvn/engine/util/HtmlLog.h"
#include "client/cvn/game/economy/CommonMakeForm.h"
#include "client/cvn/game/economy/ConstructionLists.h"
#include "client/cvn/game/economy/FormBuildOper.h"
#include "client/cvn/net/records/DataTables.h"
#include "client/cvn/net/records/RequestCache.h"
#include "platform/fs/PathMap.h"

namespace {

// The rows look their texts up in the language table, which records unknown keys (the
// records' description keys) in a file: that happens in a folder of the fuzzer's own,
// emptied before every input. The HTML log is made and closed first (a closed log writes
// nothing), so that it is not taken for memory an input leaked.
const std::filesystem::path& Folder() {
  static const std::filesystem::path dir = [] {
    auto d = std::filesystem::temp_directory_path() / "cvn-fuzz-construction";
    std::filesystem::create_directories(d / "Lng");
    Vorn::SetProgramDirForTesting(plat::PathMap::fromHost(d));
    Vorn::GetHtmlLog().Close();
    return d;
  }();
  return dir;
}

template <typename R>
R Take(const uint8_t*& data, size_t& size) {
  R r;
  std::memset(static_cast<void*>(&r), 0, sizeof r);
  const size_t n = std::min(size, sizeof r);
  if (n > 0) std::memcpy(static_cast<void*>(&r), data, n);
  data += n;
  size -= n;
  return r;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  Folder();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::filesystem::remove(Folder() / "Lng" / "ENG.ini");
  const PlayerRecord player = Take<PlayerRecord>(data, size);
  const NationRecord nation = Take<NationRecord>(data, size);
  const PlanetRecord planet = Take<PlanetRecord>(data, size);
  const ShipDesign design = Take<ShipDesign>(data, size);
  HullRecord hull = Take<HullRecord>(data, size);
  hull.id = design.hullId;
  records::DataTables tables;
  tables.hulls.Insert(hull);
  while (size > 0) tables.research.Insert(Take<TechRecord>(data, size));
  records::DesignCache designs;
  for (uint32_t id : player.designSlots)
    if (id != 0) designs.Store(static_cast<int32_t>(id), design);
  for (const auto& batch : planet.productionQueue)
    if (batch.designId > 0) designs.Store(batch.designId, design);

  CommonMakeForm form;
  const ListSources from{player, &nation, tables, designs, ACE_Time_Value(1700000000)};
  ShowResearchList(form, from);
  ShowNationResearchList(form, from);
  ShowShipBuildList(planet, form, from);
  std::vector<PlanetRecord> planets{planet};
  FormBuildOper dialog;
  for (int32_t q = 0; q < 10; ++q) dialog.Show(planet.id, q, planets, tables);
  return 0;
}

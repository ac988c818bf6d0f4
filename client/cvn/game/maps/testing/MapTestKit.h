// Tests of the star-system map: the application with the player (id 7 of nation 3), a
// software device, the skin's side-panel and fleet-panel layouts and the map's pictures
// served from memory, a solar map node built under the interface root and a drawing
// attached to it with a system (nation 4) entered, plus builders of small records.
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "client/cvn/engine/core/EventManager.h"
#include "client/cvn/engine/scene/SceneNode.h"
#include "client/cvn/engine/util/LanguageTable.h"
#include "client/cvn/game/maps/SolarGraph.h"
#include "client/cvn/game/maps/SolarNode.h"
#include "client/cvn/game/shell/testing/WindowTestKit.h"
#include "client/cvn/net/records/RecordText.h"
#include "tools/mkdata/AnimationFiles.h"
#include "tools/mkdata/SpriteFiles.h"

namespace maptest {

// Builds an in-memory star-system world for map tests and small records to feed it. MapWorld
// writes and loads the language table, serves the layouts and pictures through AddMapFiles, gives
// the player its ids, builds the node and attaches the drawing, then enters a system; those steps
// run in that order because each leans on the ones before. A test then passes records from the
// builders to the drawing, finds the resulting nodes through Object and reads the noted event
// names from the drawing. The builders use Num to put the id into the texts, so a name seen on a
// panel tells which record it came from.
inline std::u16string Num(int64_t n) {
  const std::string s = std::to_string(n);
  return std::u16string(s.begin(), s.end());
}

// MapWorld appends this to the shell's own entries to make one language file, so each entry needs
// its own CR LF. The doubled backslash puts a single backslash before "space" in the file. The
// literal split after BUILD_UI_TNONE= is joined by the compiler, so the file holds
// BUILD_UI_TNONE=None on one line.
inline constexpr char kMapLanguage[] =
    "SOLAR_NOSELECT=Click an object\r\nSOLAR_HELPRDRG=Drag the map\r\nWARP_TARPREFIX=To\r\n"
    "PLANET_INFOSTR=No owner\r\nPLANET_LORDSTR=Lord:\r\nPLANET_ACREAGE=Area\r\nPLANET_ENVIRON=Environment\r\n"
    "RESOURCE_TIORG=Ti\\space\r\nRESOURCE_HELI3=He\\space\r\nRESOURCE_POPUL=Pop\\space\r\nBUILD_UI_TNONE="
    "None\r\n"
    "PLANET_HNTDOCK=No dock\r\nPLANET_SHIPING=Dock\r\nSHIPB_NUMBERSP=x\r\nPLANET_SOLARES=Output\r\n"
    "PLANET_SOLARSE=Research\r\nWARP_NEWBIEINF=Newbie gate\r\nFLEET_NEWBIECD=Wait\\space\r\n"
    "WARP_TARGETINF=Leads to\r\nSUN_DESC=A yellow sun\r\nTRE_DESC=A chest\r\n";

// The side panel and the fleet panel with the nodes the map looks up.
inline constexpr char kSolarXml[] = R"(<UI>
<Plane name="SolarCtrl"><Visible value="1"/><SubLayers>
  <Plane name="ObejctImg"/>
  <Label name="labObjName"><Text></Text></Label><Label name="labObjOwner"><Text></Text></Label>
  <Label name="labObjInfoTitle"><Text></Text></Label><Label name="labObjInfo"><Text></Text></Label>
  <Plane name="PlanetInfo"><SubLayers>
    <Label name="labResTiCon"><Text></Text></Label><Label name="labResHe3Con"><Text></Text></Label>
    <Plane name="ResPlanetInfo"><SubLayers>
      <Label name="labResTiHave"><Text></Text></Label><Label name="labResHe3Have"><Text></Text></Label>
      <Label name="labResPopHave"><Text></Text></Label>
    </SubLayers></Plane>
    <Plane name="MyPlanetInfo"><SubLayers>
      <Label name="labResTiGain"><Text></Text></Label><Label name="labResHe3Gain"><Text></Text></Label>
      <Label name="labResPopGain"><Text></Text></Label><Label name="labResearch"><Text></Text></Label>
      <Label name="labBuilding"><Text></Text></Label><Label name="labShipBuilding"><Text></Text></Label>
      <Label name="labShipBuildingTitle"><Text></Text></Label>
      <Button name="ShipBuilding"><Visible value="1"/></Button><Button name="Building"><Visible value="1"/></Button>
      <Button name="FinishAllBuilding"><Visible value="1"/></Button><Button name="PlanetMgr"><Visible value="1"/></Button>
      <Button name="PlanetCollect"><Visible value="1"/></Button><Button name="PlanetDeal"><Visible value="1"/></Button>
      <ScrollBar name="BuildingProgress"><Visible value="1"/>
        <Property horizontal="true" barminoff="0" barmaxoff="0" maxvalue="100" bar="BuildingProgressBar" progress="true"/>
        <SubLayers><Plane name="BuildingProgressBar"><Visible value="1"/></Plane></SubLayers></ScrollBar>
      <ScrollBar name="ShipProgress"><Visible value="1"/>
        <Property horizontal="true" barminoff="0" barmaxoff="0" maxvalue="100" bar="ShipProgressBar" progress="true"/>
        <SubLayers><Plane name="ShipProgressBar"><Visible value="1"/></Plane></SubLayers></ScrollBar>
    </SubLayers></Plane>
  </SubLayers></Plane>
</SubLayers></Plane>
</UI>)";

// labObjName, labObjOwner and labObjInfo also occur in the side panel's layout, so a test must
// start its search at the right panel. Of the three options only opTarget1 lists the others as its
// parties.
inline constexpr char kFleetCtrlXml[] = R"(<UI>
<Plane name="FleetCtrl"><Visible value="1"/><SubLayers>
  <Plane name="FleetCtrlButtons"><Visible value="1"/><SubLayers>
    <Button name="FleetColonize"><Visible value="1"/></Button><Button name="UnloadFleet"><Visible value="1"/></Button>
    <Button name="BuildDeathStar"><Visible value="1"/></Button><Button name="BuildStarGate"><Visible value="1"/></Button>
  </SubLayers></Plane>
  <Plane name="FleetImg"/>
  <Label name="labObjName"><Text></Text></Label><Label name="labObjOwner"><Text></Text></Label>
  <Label name="labObjInfo"><Text></Text></Label>
  <Label name="labFleetResTiHave"><Text></Text></Label><Label name="labFleetResHe3Have"><Text></Text></Label>
  <Label name="labFleetResPopHave"><Text></Text></Label>
  <Plane name="FleetArmyInfo"><Visible value="1"/><SubLayers>
    <Plane name="FleetArmyBack"/><Plane name="FleetArmyImg"/><Plane name="FleetArmyPoint"/>
    <Label name="FleetlabArmyName"><Text></Text></Label>
  </SubLayers></Plane>
  <Optional name="opTarget1"><Party name="opTarget2"/><Party name="opTarget3"/><Visible value="1"/></Optional>
  <Optional name="opTarget2"><Visible value="1"/></Optional><Optional name="opTarget3"><Visible value="1"/></Optional>
</SubLayers></Plane>
</UI>)";

// A drawing that notes the events of its objects.
class TestDrawing : public SolarGraph {
 public:
  // Replaces the base class's handling instead of adding to it: the name is noted, the second
  // argument is dropped and the result is 0 for each event.
  int32_t OnEvent(const std::u16string& name, const std::u16string&) override {
    events.push_back(name);
    return 0;
  }
  // Names in order of arrival, repeats included. Nothing here empties the list, so a test that
  // counts events should clear it first or allow for those raised while the world was set up.
  std::vector<std::u16string> events;
};

// InitFixedRecord comes before the assignments, here and in the other builders, so that a field
// the builder doesn't set has a defined value and the ones it does set are kept.
inline StarSystemRecord System(int32_t index, const std::u16string& name, int32_t nation = 0) {
  StarSystemRecord s;
  InitFixedRecord(s);
  s.index = index;
  s.nationId = nation;
  records::SetFieldText(s.name, name);
  return s;
}

// Planet(12, 3, 4, 8) is a shown planet at grid cell 3, 4 named "Planet 12" and owned by "Owner
// 8". Picture 1 goes with the one planet sheet that AddMapFiles serves; another number needs
// another file there.
inline PlanetRecord Planet(int32_t id, int32_t cx, int32_t cy, int32_t owner) {
  PlanetRecord p;
  InitFixedRecord(p);
  p.id = id;
  p.gridX = cx, p.gridY = cy;
  p.ownerId = owner;
  p.shown = 1;
  p.picture = 1;
  records::SetFieldText(p.name, u"Planet " + Num(id));
  // Owner 0 stands for an unowned planet, whose owner name stays as InitFixedRecord left it.
  if (owner) records::SetFieldText(p.ownerName, u"Owner " + Num(owner));
  return p;
}

inline WarpGateRecord Gate(int32_t id, int32_t cx, int32_t cy) {
  WarpGateRecord g;
  InitFixedRecord(g);
  g.id = id;
  g.gridX = cx, g.gridY = cy;
  g.shown = 1;
  g.picture = 1;
  records::SetFieldText(g.name, u"Gate " + Num(id));
  return g;
}

// Unlike Planet, this writes the owner name even for owner 0, which gives "Owner 0", and it sets
// neither a shown flag nor a picture.
inline FleetRecord Fleet(int32_t id, int32_t owner, int32_t cx, int32_t cy) {
  FleetRecord f;
  InitFixedRecord(f);
  f.id = id;
  f.ownerId = owner;
  f.gridX = cx, f.gridY = cy;
  records::SetFieldText(f.name, u"Fleet " + Num(id));
  records::SetFieldText(f.ownerName, u"Owner " + Num(owner));
  return f;
}

// The panels' layouts and the map sheets, star fields, clouds and halo animations a
// star-system drawing loads, as plain pictures.
inline void AddMapFiles(Vorn::testing::MemoryFiles& files) {
  // The length is taken up to the terminating zero, which is therefore not part of the served
  // file.
  for (const auto& [name, text] : {std::pair{"\\UI\\Default\\Solar.xml", kSolarXml},
                                   std::pair{"\\UI\\Default\\FleetCtrl.xml", kFleetCtrlXml}})
    files.add(name, std::vector<uint8_t>(text, text + std::char_traits<char>::length(text)));
  // The sheets share one size and one colour, so a test can tell them apart by path but not by
  // their pixels.
  for (const char* sheet :
       {"\\Map\\Galaxy\\icon.stx", "\\Map\\select.stx", "\\Map\\star.stx", "\\Map\\star1.stx",
        "\\Map\\Sun\\1.stx", "\\Map\\Planet\\1.stx", "\\Map\\Warp\\1.stx", "\\Map\\Treasure\\1.stx",
        "\\Map\\Ship\\1.stx", "\\Pic\\Commander\\1.stx"})
    files.add(sheet, mkdata::MakeStx(256, 256, std::vector<uint32_t>(256 * 256, 0xFF406080u)));
  files.add("\\Map\\Clouds\\1.spt",
            mkdata::MakeSpt(64, 64, std::vector<uint32_t>(64 * 64, 0x40406080u), 32, 32));
  // Each halo has a single animation, "Play", and names the planet sheet added above as its
  // picture, so that sheet has to stay in the list.
  for (const char* halo : {"halo", "halo1", "halo2", "halo3"}) {
    mkdata::XacAnime play{"Play", 0.1, {{}}};
    const std::string xac = mkdata::MakeXac(45, 45, {{"\\Map\\Planet\\1.stx"}}, {play});
    files.add(std::string("\\Map\\Planet\\") + halo + ".xac", std::vector<uint8_t>(xac.begin(), xac.end()));
  }
}

class MapWorld {
 public:
  // The five ids differ from one another, so a mix-up between a player and a nation, or between
  // the player's nation 3 and the system's nation 4, shows up in a test.
  static constexpr int32_t kPlayer = 7, kNation = 3, kOther = 8, kOtherNation = 9, kSystemNation = 4;

  MapWorld() {
    // The file must be written before the table is loaded by the name ENG, as Load reads what is
    // there at that moment.
    shelltest::ProgramFolder::Dir().write("Lng/ENG.ini", std::string(shelltest::kLanguage) + kMapLanguage);
    Vorn::GetLanguageTable().Load(u"ENG");
    // The files go in before the node is built and the drawing is set up, so the layouts and
    // pictures are there when they are looked up.
    AddMapFiles(world.files);
    PlayerRecord& player = world.app->Player();
    player.playerId = kPlayer;
    player.nationId = kNation;
    node.Build(world.app->InterfaceRoot(), 0, 0, 0, false);
    node.AttachGraph(&drawing);
    // The drawing starts from an emptied state before system 5, "Vega", is entered.
    drawing.ClearSystem();
    drawing.SetupSystem(System(5, u"Vega", kSystemNation), false);
  }

  // Gives null while the drawing has no object layer; otherwise the result is that of FindChild.
  Vorn::SceneNode* Object(const std::u16string& name) const {
    return drawing.Objects() ? drawing.Objects()->FindChild(name) : nullptr;
  }

  // Declared first, so it is built before the drawing and the node and destroyed after them; the
  // node is built under this world's interface root.
  shelltest::WindowWorld world;
  TestDrawing drawing;  // outlives the node, which detaches it when it goes
  SolarNode node;
};

}  // namespace maptest

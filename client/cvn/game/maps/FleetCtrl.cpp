// The star-system map's fleet panel.
#include "client/cvn/game/maps/FleetCtrl.h"

#include "client/cvn/engine/gui/GUILabel.h"
#include "client/cvn/engine/gui/GUIOptional.h"
#include "client/cvn/engine/gui/LayoutLoader.h"
#include "client/cvn/engine/scene/SceneManager.h"
#include "client/cvn/engine/scene/SceneNode.h"
#include "client/cvn/engine/scene/Sprite.h"
#include "client/cvn/engine/util/LanguageTable.h"
#include "client/cvn/engine/util/StringUtil.h"
#include "client/cvn/game/maps/SolarGraph.h"
#include "client/cvn/game/session/Game.h"
#include "client/cvn/game/session/GameHelpers.h"
#include "client/cvn/game/shell/ClientApp.h"
#include "client/cvn/net/records/RecordText.h"

namespace {

// Finds the fleet panel's nodes in a skin layout and fills them from a fleet record. Load resolves
// the nodes by name, and the small helpers accept null, so a part the layout lacks is skipped.
// ShowFleetInfo sets the portrait, selection marker, army, texts and cargo, then uses SetActive to
// open the commands for the player's own fleets alone. None of these methods writes shownFleetId;
// that is left to the caller.
Vorn::SceneNode* Child(Vorn::SceneNode* parent, const char16_t* name) {
  return parent ? parent->FindChild(name) : nullptr;
}

// A missing node and a node of another type both give null.
Vorn::GUILabel* LabelOf(Vorn::SceneNode* parent, const char16_t* name) {
  return dynamic_cast<Vorn::GUILabel*>(Child(parent, name));
}

void Show(Vorn::SceneNode* node, bool shown) {
  if (node) node->SetVisible(shown);
}

void SetText(Vorn::GUILabel* label, const std::u16string& text) {
  if (label) label->SetText(text);
}

}  // namespace

void FleetCtrl::Load(Vorn::SceneNode* sidePanel) {
  ClientApp* app = GetApp();
  if (sidePanel && app) Vorn::LoadLayoutFile(sidePanel, app->Engine().SkinFolder() + u"FleetCtrl.xml");
  // The order matters: panel comes first, and buttons and armyInfo must be set before the nodes
  // looked up inside them. Without a side panel every lookup gives null.
  panel = Child(sidePanel, u"FleetCtrl");
  buttons = Child(panel, u"FleetCtrlButtons");
  image = Child(panel, u"FleetImg");
  labName = LabelOf(panel, u"labObjName");
  labOwner = LabelOf(panel, u"labObjOwner");
  labInfo = LabelOf(panel, u"labObjInfo");
  labTitanium = LabelOf(panel, u"labFleetResTiHave");
  labHelium = LabelOf(panel, u"labFleetResHe3Have");
  labPopulation = LabelOf(panel, u"labFleetResPopHave");
  armyInfo = Child(panel, u"FleetArmyInfo");
  target = dynamic_cast<Vorn::GUIOptional*>(Child(panel, u"opTarget1"));
  armyBack = Child(armyInfo, u"FleetArmyBack");
  armyImage = Child(armyInfo, u"FleetArmyImg");
  armyPoint = Child(armyInfo, u"FleetArmyPoint");
  labArmyName = LabelOf(armyInfo, u"FleetlabArmyName");
  colonize = Child(buttons, u"FleetColonize");
  unload = Child(buttons, u"UnloadFleet");
  deathStar = Child(buttons, u"BuildDeathStar");
  starGate = Child(buttons, u"BuildStarGate");
  Show(panel, false);
}

void FleetCtrl::SetVisible(bool visible) {
  Show(panel, visible);
}

bool FleetCtrl::IsVisible() const {
  return panel && panel->IsVisible();
}

void FleetCtrl::SetActive(bool on) {
  // This switches the container as a whole. Which of the four buttons inside it are shown is
  // decided in ShowFleetInfo.
  Show(buttons, on);
  if (!target) return;
  // The option group's members follow their leader.
  if (on)
    target->Enable();
  else
    target->Disable();
}

void FleetCtrl::ShowFleetInfo(SolarGraph* drawing, const FleetRecord* fleet,
                              const CommanderRecord* commander) {
  // Without a fleet the panel keeps both its contents and its visibility.
  if (!fleet) return;
  const FleetRecord& f = *fleet;
  Vorn::SceneManager& scene = Vorn::GetSceneManager();
  if (image) {
    std::unique_ptr<Vorn::Sprite> portrait = commander ? MakeCommanderPortrait(*commander) : nullptr;
    // The old picture goes even when there is no commander, so the portrait of the fleet shown
    // before does not stay.
    image->RemoveAllSprites();
    if (portrait)
      if (Vorn::Sprite* s = scene.AddSprite(u"FleetCtrlImg", portrait.release())) image->AttachSprite(s);
  }
  // The marker starts 10 pixels left of and above the cell's pixel position. Column 4 lies at 180,
  // so the marker's x is 170.
  if (drawing)
    drawing->ShowSelectionMarker(SolarGraph::CellPixel(f.gridX) - 10, SolarGraph::CellPixel(f.gridY) - 10,
                                 f.id);

  ClientApp* app = GetApp();
  const int32_t playerId = app ? app->Player().playerId : 0;
  // Player id 0 stands for no known player. Without the second test a fleet whose owner id is 0
  // would then count as the player's own.
  const bool own = f.ownerId == playerId && playerId != 0;
  if (Game* game = GetGame(); game && app) {
    // The player's own army id is at hand in the player record, while another owner's is asked
    // from the game by owner id. A result below 1 hides the army block.
    const int32_t armyId = own ? app->Player().armyId : game->FetchCached209(f.ownerId);
    if (armyId < 1) {
      Show(armyInfo, false);
    } else {
      Show(armyInfo, true);
      const ArmyRecord& army = game->FetchCached208(armyId);
      if (armyImage) {
        // The previous emblem is removed first, so an army for which no sprite can be made shows
        // an empty image.
        armyImage->RemoveAllSprites();
        if (std::unique_ptr<Vorn::Sprite> emblem = MakeWebSprite(records::FieldText(army.emblemAddress))) {
          emblem->SetScale(12.5f, 12.5f);
          if (Vorn::Sprite* s = scene.AddSprite(u"FleetArmyImg", emblem.release()))
            armyImage->AttachSprite(s);
        }
      }
      SetText(labArmyName, records::FieldText(army.name));
    }
  }
  SetText(labName, records::FieldText(f.name));
  SetText(labOwner, ExpandLngText(records::FieldText(f.ownerName), false));
  if (commander) {
    std::string level = std::to_string(int32_t(commander->level));
    // The level's text holds just digits, so widening it character by character gives the right
    // UTF-16 text.
    SetText(labInfo, ExpandLngText(records::FieldText(commander->name), false) + u"  Lv:" +
                         std::u16string(level.begin(), level.end()));
  }
  Vorn::LanguageTable& lng = Vorn::GetLanguageTable();
  SetText(labTitanium, lng.GetText(u"RESOURCE_TIORG") + Vorn::FormatThousands(f.titanium));
  SetText(labHelium, lng.GetText(u"RESOURCE_HELI3") + Vorn::FormatThousands(f.helium));
  SetText(labPopulation, lng.GetText(u"RESOURCE_POPUL") + Vorn::FormatThousands(f.population));
  if (target) target->SelectIndex(f.targetOption);

  // For another player's fleet the four button flags are left as they were, since their container
  // is hidden.
  if (own) {
    SetActive(true);
    Show(colonize, FleetDesignKinds(f) > 0);
    Show(deathStar, FleetDeathstarKinds(f) > 0);
    Show(starGate, FleetStargateRange(f) > 0);
    // One kind of cargo is enough: 0, 0 and 5 show the unload button, three zeros hide it.
    Show(unload, f.titanium > 0 || f.helium > 0 || f.population > 0);
  } else {
    SetActive(false);
  }
  // The panel appears last, once its contents belong to the new fleet.
  Show(panel, true);
}

/*
 * Runs the dialog that cancels an entry of a planet's building queue or finishes the running
 * construction at once for a price. Show checks the entry, works out the price, loads the layout
 * if it is not open yet and sets the label and the OK button. Clicks arrive by name in OnEvent,
 * which sends the order for the remembered entry and hides the dialog. A null back_ means closed:
 * clicks are then ignored and the next Show loads the layout again.
 */
#include "client/cvn/game/economy/FormBuildOper.h"

#include <algorithm>
#include <stdexcept>
#include <vector>

#include "client/cvn/engine/gui/GUILabel.h"
#include "client/cvn/engine/gui/LayoutLoader.h"
#include "client/cvn/engine/scene/SceneNode.h"
#include "client/cvn/engine/util/LanguageTable.h"
#include "client/cvn/engine/util/StringUtil.h"
#include "client/cvn/game/session/Game.h"
#include "client/cvn/game/session/GameHelpers.h"
#include "client/cvn/game/session/GameNet.h"
#include "client/cvn/game/shell/ClientApp.h"
#include "client/cvn/game/shell/ShellWindows.h"
#include "client/cvn/net/records/DataTables.h"
#include "include/common/CommandCodes.h"

namespace {

constexpr char16_t kLayout[] = u"BuildConfirm.xml";

std::u16string Text(std::u16string_view key) {
  return Vorn::GetLanguageTable().GetText(key);
}

// The building type that finishing queue entry 0 would complete; null when there is none.
// An upgrade of an empty slot frees the entry.
const BuildingRecord* RunningType(PlanetRecord& planet, const records::DataTables& tables) {
  const int64_t v = planet.constructionQueue[0];
  // A positive entry is the id of a new building's type.
  if (v > 0) return tables.buildingTypes.Find(static_cast<int32_t>(v));
  if (v == 0) return nullptr;
  // A negative entry is an upgrade and names a building slot counted from -1: -1 is slot 0 and -3
  // is slot 2. A slot past the end of the array is treated like an empty one.
  const int64_t slot = -v - 1;
  const int32_t built = slot < int64_t(std::size(planet.buildings)) ? planet.buildings[slot] : 0;
  if (built == 0) {
    // This changes the caller's record, so Show has to look at the entry again afterwards.
    planet.constructionQueue[0] = 0;
    return nullptr;
  }
  const BuildingRecord* type = tables.buildingTypes.Find(built);
  // An upgrade completes the next level, so the price is based on that type and not on the one
  // standing now.
  return type ? tables.buildingTypes.Find(type->nextLevelId) : nullptr;
}

}  // namespace

FormBuildOper::FormBuildOper() {
  Vorn::EventManager& events = Vorn::GetEventManager();
  for (const char16_t* name :
       {u"BuildConfirmOK Click", u"BuildConfirmCancelBuild Click", u"BuildConfirmCancel Click"})
    events.Register(name, this);
}

FormBuildOper::~FormBuildOper() = default;

void FormBuildOper::Show(int32_t planetId, int32_t queueIndex) {
  ClientApp* app = GetApp();
  Game* game = GetGame();
  if (!app || !game) throw std::logic_error("build confirmation opened outside a session");
  // The session's own planets are passed, so an entry freed by RunningType stays freed for the
  // rest of the game.
  Show(planetId, queueIndex, game->SolarMap().Graph().Planets(), app->Tables());
}

void FormBuildOper::Show(int32_t planetId, int32_t queueIndex, std::vector<PlanetRecord>& planets,
                         const records::DataTables& tables) {
  // Kept for the orders that OnEvent sends later.
  queueIndex_ = queueIndex;
  auto planet =
      std::find_if(planets.begin(), planets.end(), [&](const PlanetRecord& p) { return p.id == planetId; });
  if (planet == planets.end()) return;
  int32_t cost = 0;
  if (queueIndex == 0) {
    if (planet->constructionQueue[0] == 0) return;
    const BuildingRecord* type = RunningType(*planet, tables);
    // Tested a second time because RunningType may just have freed the entry.
    if (planet->constructionQueue[0] == 0) return;
    if (type) cost = CalcFinishNowCost(*type, planet->constructionStarts[0], planet->fastBuilding != 0);
  }
  // Loaded only after the checks, so an empty entry opens nothing; a dialog that is already open
  // is reused.
  if (!back_ && !LoadLayout()) return;
  // Waiting entries, and a running one with no price, can only be cancelled. A type that was not
  // found leaves the cost at 0 and ends here too.
  if (queueIndex >= 1 || cost == 0) {
    labCom_->SetText(Text(u"BUILD_RECANCEL"));
    btOk_->SetVisible(false);
  } else {
    labCom_->SetText(Text(u"PLANET_BD_TITL") + Vorn::IntToWString(cost) + Text(u"SYSTEM_HONORNM") +
                     Text(u"SYSTEM_HONORCO") + Text(u"POINT_COMPENS4"));
    btOk_->SetVisible(true);
  }
}

bool FormBuildOper::LoadLayout() {
  ClientApp* app = GetApp();
  Vorn::SceneNode* root = app ? app->InterfaceRoot() : nullptr;
  if (!root) return false;
  Vorn::LoadLayoutFile(root, app->Engine().SkinFolder() + kLayout);
  LayoutNodes nodes(kLayout);
  back_ = nodes.Need<Vorn::SceneNode>(root, u"BuildConfirm_Back");
  dialog_ = nodes.Need<Vorn::SceneNode>(root, u"BuildConfirm");
  labCom_ = nodes.Need<Vorn::GUILabel>(dialog_, u"labCom");
  btOk_ = nodes.Need<Vorn::SceneNode>(dialog_, u"BuildConfirmOK");
  if (nodes.Complete()) return true;
  // The layout lacks a node the dialog needs (the check said which): nothing stays open.
  Hide();
  return false;
}

void FormBuildOper::Hide() {
  Vorn::SceneNode* root = GetApp() ? GetApp()->InterfaceRoot() : nullptr;
  if (root) {
    if (back_) root->RemoveChild(back_);
    if (dialog_) root->RemoveChild(dialog_);
  }
  // The label and the button were looked up under the dialog node, so all four pointers are
  // dropped together and none outlives the removed nodes.
  back_ = dialog_ = btOk_ = nullptr;
  labCom_ = nullptr;
}

int32_t FormBuildOper::OnEvent(const std::u16string& name, const std::u16string&) {
  if (!back_) return 0;
  if (name == u"BuildConfirmCancel Click") {
    Hide();
  } else if (name == u"BuildConfirmCancelBuild Click") {
    // Cancelling works for any place in the queue, unlike finishing.
    SendGameInt(cmd::kCancelBuilding, queueIndex_);
    Hide();
  } else if (name == u"BuildConfirmOK Click") {
    // Finishing now is offered for the running construction only, while its button shows.
    if (!btOk_->IsVisible()) return 0;
    SendGameInt(cmd::kFinishBuilding, queueIndex_);
    Hide();
  }
  return 0;
}

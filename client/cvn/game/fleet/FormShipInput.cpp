/*
 * Turns a typed ship count into build and collect messages for the game server. Show keeps the
 * design and planet, loads the layout if the dialog is closed and decides whether the division
 * button must be disabled. Button events then reach OnEvent, which leads to Order, DivideEqually
 * or Hide. The node pointers are usable only while back_ is set, which also marks the dialog as
 * open. Each click reads planets and player from the session again, so an order follows the map of
 * that moment and not that of the opening.
 */
#include "client/cvn/game/fleet/FormShipInput.h"

#include <ace/OS_NS_sys_time.h>

#include <map>
#include <stdexcept>

#include "client/cvn/engine/gui/GUIButton.h"
#include "client/cvn/engine/gui/GUIEditBox.h"
#include "client/cvn/engine/gui/GUILabel.h"
#include "client/cvn/engine/gui/GUI_CommonDialog.h"
#include "client/cvn/engine/gui/LayoutLoader.h"
#include "client/cvn/engine/scene/SceneNode.h"
#include "client/cvn/engine/util/HtmlLog.h"
#include "client/cvn/engine/util/LanguageTable.h"
#include "client/cvn/engine/util/StringUtil.h"
#include "client/cvn/game/maps/Solar.h"
#include "client/cvn/game/session/Game.h"
#include "client/cvn/game/session/GameNet.h"
#include "client/cvn/game/shell/ClientApp.h"
#include "client/cvn/game/shell/ShellWindows.h"
#include "client/cvn/net/records/RecordValues.h"
#include "include/common/CommandCodes.h"
#include "platform/text/Numbers.h"

namespace {

constexpr char16_t kLayout[] = u"ship_Input.xml";

std::u16string Text(std::u16string_view key) {
  return Vorn::GetLanguageTable().GetText(key);
}

// Owner 0 never counts as owned, so a player id of 0 does not match planets whose owner is 0.
bool Owns(const PlanetRecord& planet, int32_t playerId) {
  return planet.ownerId != 0 && planet.ownerId == playerId;
}

// The length is in bytes, four to a field: a build order with its four fields sends 16.
void Send(const ShipInputOrder& order) {
  SendGameMessage(order.command, order.fields.data(), static_cast<uint16_t>(order.fields.size() * 4));
}

FormShipInput::Sources CurrentSources() {
  ClientApp* app = GetApp();
  Game* game = GetGame();
  if (!app || !game) throw std::logic_error("ship-count dialog used outside a session");
  return {game->SolarMap().GetPlanetList(), app->Player(), ACE_OS::gettimeofday()};
}

}  // namespace

std::vector<ShipInputOrder> EqualDivisionOrders(const std::vector<PlanetRecord>& planets, int32_t playerId,
                                                uint32_t designId, int32_t total,
                                                const std::function<int32_t(const PlanetRecord&)>& dockyard) {
  std::vector<ShipInputOrder> orders;
  if (total <= 0) return orders;
  // Should an id occur twice in the list, the later entry's slot wins and the planet still counts
  // once in the division.
  std::map<int32_t, int32_t> dockyards;  // planet id -> dockyard slot, walked in ascending id
  for (const PlanetRecord& p : planets)
    if (Owns(p, playerId))
      if (const int32_t d = dockyard(p); d >= 0) dockyards.insert_or_assign(p.id, d);
  // Also keeps the divisor below from being zero.
  if (dockyards.empty()) return orders;
  const int32_t k = static_cast<int32_t>(dockyards.size());
  // For example, 10 ships over 3 planets give a share of 3 and a rest of 1, so the planets build
  // 4, 3 and 3.
  const int32_t share = total / k;
  int32_t rest = total % k;
  for (const auto& [id, slot] : dockyards) {
    // Own planets without a dockyard are included: they build nothing but still give their
    // resources.
    std::vector<int32_t> others;
    for (const PlanetRecord& p : planets)
      if (Owns(p, playerId) && p.id != id) others.push_back(p.id);
    // Queued before the amount is known, so the planet at which the loop breaks still collects.
    // With 1 ship over 3 planets the share is 0 and the rest 1: the first collects and builds 1,
    // the second only collects, the third gets nothing.
    orders.push_back({cmd::kPlanetCollect, PlanetCollectFields(id, others)});
    int32_t amount = share;
    if (rest >= 1) {
      amount = share + 1;
      --rest;
    } else if (share == 0) {
      break;
    }
    orders.push_back({cmd::kBuildShips, {static_cast<int32_t>(designId), amount, slot, id}});
  }
  return orders;
}

FormShipInput::FormShipInput() {
  Vorn::EventManager& events = Vorn::GetEventManager();
  for (const char16_t* name : {u"EqualDivision Click", u"ShipInputOk Click", u"ShipInputCancel Click"})
    events.Register(name, this);
}

FormShipInput::~FormShipInput() = default;

void FormShipInput::Show(uint32_t designId, int32_t maximum, uint32_t planetId) {
  Show(designId, maximum, planetId, CurrentSources());
}

void FormShipInput::Show(uint32_t designId, int32_t maximum, uint32_t planetId, const Sources& from) {
  designId_ = designId;
  planetId_ = planetId;
  if (!back_ && !LoadLayout(maximum)) return;
  // Counts the player's planets with or without a dockyard; the division needs at least two to be
  // offered.
  int32_t own = 0;
  for (const PlanetRecord& p : from.planets) own += Owns(p, from.player.playerId);
  // Only ever disabled while open: a later Show does not bring the button back.
  if (own <= 1 || !records::IsEffectActive(from.player, kEffectQueueExtension, from.now.sec()))
    btEqual_->Disable();
}

bool FormShipInput::LoadLayout(int32_t maximum) {
  ClientApp* app = GetApp();
  Vorn::SceneNode* root = app ? app->InterfaceRoot() : nullptr;
  if (!root) return false;
  Vorn::LoadLayoutFile(root, app->Engine().SkinFolder() + kLayout);
  LayoutNodes nodes(kLayout);
  back_ = nodes.Need<Vorn::SceneNode>(root, u"ShipInput_Back");
  dialog_ = nodes.Need<Vorn::SceneNode>(root, u"ShipInput");
  labCom_ = nodes.Need<Vorn::GUILabel>(dialog_, u"labCom");
  txtInput_ = nodes.Need<Vorn::GUIEditBox>(dialog_, u"txtInput");
  btEqual_ = nodes.Need<Vorn::GUIButton>(dialog_, u"EqualDivision");
  if (!nodes.Complete()) {
    // The layout lacks a node the dialog needs (the check said which): nothing stays open.
    Hide();
    return false;
  }
  maximum_ = maximum;
  labCom_->SetText(Text(u"SHIPB_INPUTNUM") + Vorn::IntToWString(maximum) + Text(u"SHIPB_NUMBERSP"));
  txtInput_->SetNumberRange(1, maximum);
  // With the initial text selected, the first typed digit replaces it: typing 3 over the 1 gives
  // 3, not 13.
  txtInput_->Focus();
  txtInput_->SelectAll();
  return true;
}

// Works on a half-loaded or closed dialog too, since each pointer is tested first. The box is
// blurred before its window is removed, and the pointers are cleared last.
void FormShipInput::Hide() {
  Vorn::SceneNode* root = GetApp() ? GetApp()->InterfaceRoot() : nullptr;
  if (txtInput_) txtInput_->Blur();
  if (root) {
    if (back_) root->RemoveChild(back_);
    if (dialog_) root->RemoveChild(dialog_);
  }
  back_ = dialog_ = nullptr;
  labCom_ = nullptr;
  txtInput_ = nullptr;
  btEqual_ = nullptr;
}

int32_t FormShipInput::OnEvent(const std::u16string& name, const std::u16string&) {
  // The event names stay registered after closing, so a late click can arrive when txtInput_ is
  // null.
  if (!back_) return 0;
  if (name == u"EqualDivision Click")
    DivideEqually();
  else if (name == u"ShipInputOk Click")
    Order();
  else if (name == u"ShipInputCancel Click")
    Hide();
  return 0;
}

void FormShipInput::Order() {
  const int32_t count = plat::wtoi(txtInput_->GetText());
  // A maximum of 0 lets the box hold 0; OK then sends nothing and the dialog stays open.
  if (count <= 0) return;
  const std::vector<PlanetRecord>& planets = CurrentSources().planets;
  const PlanetRecord* planet = nullptr;
  for (const PlanetRecord& p : planets)
    if (static_cast<uint32_t>(p.id) == planetId_) planet = &p;
  if (!planet) {
    // The map changed system since the list was filled: there is no dockyard to name.
    Vorn::GetHtmlLog().NoticeText(u"Ship order: planet " +
                                  Vorn::IntToWString(static_cast<int32_t>(planetId_)) +
                                  u" is no longer on the map, nothing ordered");
    Hide();
    return;
  }
  Send({cmd::kBuildShips,
        {static_cast<int32_t>(designId_), count, FindPlanetDockyard(*planet),
         static_cast<int32_t>(planetId_)}});
  Hide();
}

void FormShipInput::DivideEqually() {
  const int32_t total = plat::wtoi(txtInput_->GetText());
  if (total <= 0) return;
  const Sources from = CurrentSources();
  const std::vector<ShipInputOrder> orders =
      EqualDivisionOrders(from.planets, from.player.playerId, designId_, total, FindPlanetDockyard);
  if (orders.empty()) {
    // No planet of the player here has a dockyard: nothing to divide over; the dialog
    // stays for an order on the planet itself.
    ClientApp* app = GetApp();
    Vorn::GUI_CommonDialog::ShowMessageBox(app->InterfaceRoot(), app->Engine().SkinFolder() + u"Common.xml",
                                           Text(u"PLANET_HNTDOCK"), u"");
    return;
  }
  // The sequence matters: each planet's collection has to go out ahead of its build order.
  for (const ShipInputOrder& order : orders) Send(order);
  Hide();
}

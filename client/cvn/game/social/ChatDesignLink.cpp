// The chat's design links: the Ctrl-click on a line, the design the server sends for a
// link (158) and the ship-info popup with its buttons.
#include <algorithm>
#include <cstring>

#include "client/cvn/engine/gui/GUIEditBox.h"
#include "client/cvn/engine/gui/GUILabel.h"
#include "client/cvn/engine/gui/GUIList.h"
#include "client/cvn/engine/input/Mouse.h"
#include "client/cvn/engine/util/HtmlLog.h"
#include "client/cvn/engine/util/StringUtil.h"
#include "client/cvn/game/fleet/DesignRules.h"
#include "client/cvn/game/fleet/FormDesign.h"
#include "client/cvn/game/session/Game.h"
#include "client/cvn/game/session/GameHelpers.h"
#include "client/cvn/game/shell/ClientApp.h"
#include "client/cvn/game/social/Chat.h"
#include "client/cvn/game/social/wire/ChatWire.h"
#include "client/cvn/net/records/RecordText.h"
#include "include/common/CommandCodes.h"
#include "platform/text/Numbers.h"

namespace {

// The popup lists at most this much component weight, as every screen but the wizard.
constexpr int32_t kShipInfoCapacity = 50;

bool HasFreeDesignSlot() {
  const PlayerRecord& player = GetApp()->Player();
  return std::find(std::begin(player.designSlots), std::end(player.designSlots), 0u) !=
         std::end(player.designSlots);
}

}  // namespace

// "LB Up" with Ctrl held: a line with a design link opens its design, any other line is
// copied into the input.
void Chat::OnCtrlClick() {
  const int32_t index = ChatListOfChannel(channel_);
  const Vorn::CMouse* mouse = Vorn::GetMouse();
  if (index < 0 || !mouse) return;
  Vorn::GUIList* list = lists_[index];
  if (!mouse->IsOver(list->GetName())) return;
  const int32_t selected = list->GetSelected();
  const int32_t id = int32_t(plat::wtoi(list->GetItemData(selected)));
  if (id < 1) {
    inputBox_->SetText(inputBox_->GetText() + list->GetItemText(selected));
    return;
  }
  Game* game = GetGame();
  if (!game) return;
  if (const ShipDesign* design = game->Designs().Find(id)) {
    ShowShipInfo(*design);
    return;
  }
  Send(cmd::kRequestChatDesign, ChatIntsBody({id}));
}

void Chat::OnDesignLinkData(std::string_view body) {
  ShipDesign design;
  switch (ReadChatDesign(body, design)) {
    case ChatDesignRead::kShort:
      Vorn::GetHtmlLog().NoticeText(u"chat: design link data of " + Vorn::IntToWString(int32_t(body.size())) +
                                    u" bytes is shorter than a design, dropped");
      return;
    case ChatDesignRead::kNoId:
      Vorn::GetHtmlLog().NoticeText(u"chat: design link data without a design id, dropped");
      return;
    case ChatDesignRead::kOk:
      break;
  }
  if (Game* game = GetGame()) game->Designs().Store(design.id, design);
  ShowShipInfo(design);
}

// Opens the popup with its bottom-left corner at the pointer. The player's own designs
// cannot be copied again.
void Chat::ShowShipInfo(const ShipDesign& design) {
  if (!loaded_) return;
  shipInfo_->SetVisible(true);
  FillShipInfo(design);
  if (const Vorn::CMouse* mouse = Vorn::GetMouse())
    shipInfo_->SetPositionInt(mouse->GetX(), mouse->GetY(), Vorn::kAnchorBottomLeft);
  if (FindDesignSlot(uint32_t(design.id)) >= 0) addDesignButton_->Disable();
}

void Chat::HideShipInfo() {
  if (shipInfo_) shipInfo_->SetVisible(false);
}

void Chat::FillShipInfo(const ShipDesign& design) {
  if (!loaded_) return;
  researchCost_->SetTextInt(DesignCost());
  popupDesignId_ = design.id;
  // Listing cuts the design and the statistics write its totals: each works on a copy, so
  // the cached record stays as the server sent it.
  ShipDesign listed = design;
  FillShipCompList(shipCompList_, listed, this, kShipInfoCapacity);
  shipName_->SetText(ExpandLngText(records::FieldText(design.name), false));
  ShipDesign measured = design;
  DesignStats stats;
  std::memset(static_cast<void*>(&stats), 0, sizeof stats);
  CalcDesignStats(measured, stats);
  WriteDesignStatsText(shipInfoNames_, shipInfoValues_, stats);
  if (HasFreeDesignSlot())
    addDesignButton_->Enable();
  else
    addDesignButton_->Disable();
}

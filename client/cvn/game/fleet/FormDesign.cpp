// The design list window and the design cost.
#include "client/cvn/game/fleet/FormDesign.h"

#include <cstring>

#include "client/cvn/engine/gui/GUILabel.h"
#include "client/cvn/engine/gui/GUIList.h"
#include "client/cvn/engine/gui/GUI_CommonDialog.h"
#include "client/cvn/engine/gui/LayoutLoader.h"
#include "client/cvn/engine/scene/SceneNode.h"
#include "client/cvn/engine/util/FileUtil.h"
#include "client/cvn/engine/util/LanguageTable.h"
#include "client/cvn/engine/util/Settings.h"
#include "client/cvn/engine/util/StringUtil.h"
#include "client/cvn/game/fleet/Catalogues.h"
#include "client/cvn/game/fleet/DesignRules.h"
#include "client/cvn/game/session/Game.h"
#include "client/cvn/game/session/GameHelpers.h"
#include "client/cvn/game/shell/ClientApp.h"
#include "client/cvn/game/shell/ShellWindows.h"
#include "client/cvn/game/social/Chat.h"
#include "client/cvn/net/records/DataTables.h"
#include "client/cvn/net/records/RecordText.h"
#include "include/common/CommandCodes.h"
#include "platform/text/Numbers.h"
#include "server/engine/MessageBlock.h"

namespace {

using Vorn::IntToWString;

// Runs the window that lists the player's designs and leads on to the wizard and the two
// catalogues. Show loads the layout, fills one row per used slot and closes the wizard; Hide
// closes the window with everything opened from it, so OnEvent hides first and opens the next
// window afterwards. Rows carry the design id as data, and the actions on a design start from the
// selected row. Fetching a design may wait and let other events in, so back_ or the list pointers
// are tested again after such a call before they are used.
std::u16string Text(std::u16string_view key) {
  return Vorn::GetLanguageTable().GetText(key);
}

// Needs a running application with an interface root, as neither is tested here.
void ShowNotice(const std::u16string& text) {
  ClientApp* app = GetApp();
  Vorn::GUI_CommonDialog::ShowMessageBox(app->InterfaceRoot(), app->Engine().SkinFolder() + u"Common.xml",
                                         text, u"");
}

// The technology whose own level decides whether the first design may be changed or
// deleted, and that level.
constexpr int32_t kFirstDesignTech = 3;
constexpr int32_t kFirstDesignLevel = 3;

}  // namespace

int32_t DesignCost() {
  return DesignCost(GetApp()->Player().researchIncome);
}

// The product is cut, not rounded, and the result is raised to at least 1: an income of 7 gives
// 2.8 and costs 2, an income of 2 gives 0.8, cut to 0, and costs 1. Zero or negative income also
// costs 1.
int32_t DesignCost(int32_t researchIncome) {
  const float product = float(researchIncome) * 0.4f;
  const int32_t cost = int32_t(product);
  return cost < 1 ? 1 : cost;
}

// The names must match the strings in OnEvent and the layout's control names letter for letter,
// including the spelling "Deisgn". The close buttons of both wizard steps are registered here too,
// because closing either step leads back to this list.
FormDesign::FormDesign() {
  Vorn::EventManager& events = Vorn::GetEventManager();
  for (const char16_t* name :
       {u"ResetDevice", u"BtDesignClose Click", u"BtDesign1Close Click", u"BtDesign2Close Click",
        u"Show Design", u"BtDesignCreate Click", u"BtDeisgnDelete Click", u"DeisgnDeleteOK",
        u"DeisgnDeleteOK UnLoad", u"BtDesignModify Click", u"BtDesignHulls Click", u"BtDesignComps Click",
        u"BtDeisgnLink Click"})
    events.Register(name, this);
}

FormDesign::~FormDesign() = default;

int32_t FormDesign::CurrentPage() const {
  return list_ ? list_->GetSelected() : 0;
}

void FormDesign::Show(int32_t row) {
  ClientApp* app = GetApp();
  Vorn::SceneNode* root = app ? app->InterfaceRoot() : nullptr;
  if (!root) return;
  if (!back_) {
    Vorn::LoadLayoutFile(root, app->Engine().SkinFolder() + u"Design.xml");
    back_ = root->FindChild(u"DesignBack");
    LayoutNodes nodes(u"Design.xml");
    window_ = nodes.Need<Vorn::SceneNode>(back_, u"frmDesign");
    list_ = nodes.Need<Vorn::GUIList>(window_, u"DesignList");
    compList_ = nodes.Need<Vorn::GUIList>(window_, u"ShowCompList");
    deleteButton_ = nodes.Need<Vorn::SceneNode>(window_, u"BtDeisgnDelete");
    createButton_ = nodes.Need<Vorn::SceneNode>(window_, u"BtDesignCreate");
    modifyButton_ = nodes.Need<Vorn::SceneNode>(window_, u"BtDesignModify");
    cost_ = nodes.Need<Vorn::GUILabel>(window_, u"labReserch");
    Vorn::SceneNode* info = nodes.Need<Vorn::SceneNode>(window_, u"picLabDesignInfo");
    info_ = nodes.Need<Vorn::GUILabel>(info, u"labInfo");
    info2_ = nodes.Need<Vorn::GUILabel>(info, u"labInfo2");
    // The create button is also tested for being an EventBase, because Show later calls Disable on
    // the result of that cast without another check.
    if (!back_ || !nodes.Complete() || !dynamic_cast<Vorn::EventBase*>(createButton_)) {
      // The layout lacks what the window needs: the loader or the check said why.
      Hide();
      return;
    }
    PlaceInFreeArea(back_, window_);
  }
  list_->Clear();
  compList_->Clear();
  info_->SetText(u"");
  cost_->SetText(IntToWString(DesignCost()));
  FillDesignList();
  // Filling may have waited for designs, and what arrived meanwhile may have closed the
  // window.
  if (!back_) return;
  // Selecting has to wait until the rows exist, so it follows the filling. A row of -1 leaves the
  // selection alone.
  if (row >= 0) list_->Select(row);
  if (list_->GetItemCount() >= kDesignSlots) dynamic_cast<Vorn::EventBase*>(createButton_)->Disable();
  ShowFirstUseHelp();
  back_->SetVisible(true);
  wizard_.Hide();
  pending_ = false;
}

// Shows the help text once: the flag in cache.ini is read as a number, and 1 or more means it was
// shown. The folder is created first so that the flag can be written, and the flag is stored
// before the notice opens.
void FormDesign::ShowFirstUseHelp() {
  const std::u16string folder = AccountFolder();
  Vorn::CreateFolderPath(folder);
  const std::u16string file = folder + u"cache.ini";
  if (plat::wtoi(Vorn::ReadIniString(u"help", u"desn", u"0", 3, file)) >= 1) return;
  Vorn::WriteIniString(u"help", u"desn", u"1", file);
  ShowNotice(Text(u"GAME_HELP_DESN"));
}

// Also runs usefully while the window is closed, since the question, the wizard and the catalogues
// are closed regardless of back_. Callers that open one of these next must therefore call Hide
// before, not after.
void FormDesign::Hide() {
  if (back_) {
    if (Vorn::SceneNode* root = GetApp() ? GetApp()->InterfaceRoot() : nullptr) root->RemoveChild(back_);
  }
  back_ = window_ = nullptr;
  list_ = compList_ = nullptr;
  info_ = info2_ = cost_ = nullptr;
  deleteButton_ = createButton_ = modifyButton_ = nullptr;
  CloseDialog();
  wizard_.Hide();
  hulls_.Hide();
  components_.Hide();
}

void FormDesign::CloseDialog() {
  ClientApp* app = GetApp();
  // A dialog whose window went has ended already and must not be closed again.
  if (dialog_ && app && app->InterfaceRoot() && app->InterfaceRoot()->FindChild(dialogWindow_))
    dialog_->Close();
  dialog_ = nullptr;
  // Forgetting the id here means that callers must read deleteId_ before closing the dialog, and
  // AskDelete must set it afterwards.
  deleteId_ = 0;
}

void FormDesign::FillDesignList() {
  Game* game = GetGame();
  if (!game || !list_) return;
  // The slots as they are now: waiting for a design may deliver a new player record.
  uint32_t slots[kDesignSlots];
  std::memcpy(slots, GetApp()->Player().designSlots, sizeof slots);
  for (uint32_t id : slots) {
    // Empty slots add no row, so row and slot numbers can differ: slots 5, 0, 9 give design 5 in
    // row 0 and design 9 in row 1, though 9 sits at slot index 2. Code that needs the slot must
    // look it up by id.
    if (id == 0) continue;
    // Taken by value, so the row is built from a copy that later events cannot change.
    const ShipDesign design = game->Designs().Get(int32_t(id));
    if (!list_) return;  // closed while waiting
    const HullRecord& hull = HullOf(GetApp()->Tables(), int32_t(design.hullId));
    AddCostRow(list_, this, records::FieldText(design.name), u"\\Pic\\Ship\\", hull.pictureCell, 128, 64,
               {design.titaniumCost, design.heliumCost, design.populationCost}, int32_t(id));
  }
}

uint32_t FormDesign::SelectedDesign() const {
  const int32_t row = list_ ? list_->GetSelected() : -1;
  return row < 0 ? 0 : uint32_t(plat::wtoi(list_->GetItemData(row)));
}

void FormDesign::ShowDetails() {
  const uint32_t id = SelectedDesign();
  if (id == 0) return;
  // Only design id 1 can be locked: with the technology at level 2 both buttons vanish, at level 3
  // they stay. Any other id shows them again, which undoes the hiding left by an earlier
  // selection.
  const bool locked = id == 1 && TechLevels{GetApp()->Player()}.Own(kFirstDesignTech) < kFirstDesignLevel;
  deleteButton_->SetVisible(!locked);
  modifyButton_->SetVisible(!locked);
  Game* game = GetGame();
  if (!game) return;
  // A copy: listing cuts a design that exceeds the capacity, and the stored design must
  // stay whole.
  ShipDesign design = game->Designs().Get(int32_t(id));
  if (!compList_) return;  // closed while waiting
  // Listing comes before the statistics on purpose: both use the same copy, so the figures
  // describe the design as listed, after any cut.
  FillShipCompList(compList_, design, this, kDesignComponentSlots);
  DesignStats stats;
  std::memset(static_cast<void*>(&stats), 0, sizeof stats);
  CalcDesignStats(design, stats);
  WriteDesignStatsText(info_, info2_, stats);
}

// Only informs: it returns no result, and the callers go on to the wizard either way. With an
// income of 100 the cost is 40, so 39 points bring the notice and 40 do not.
void FormDesign::CheckResearchPoints() {
  const int32_t cost = DesignCost();
  if (GetApp()->Player().researchPoints >= cost) return;
  std::u16string text = Text(u"NWDE_WN_RESNEN");
  Vorn::ReplaceString(text, u"%rp", IntToWString(cost), 0);
  ShowNotice(text);
}

void FormDesign::AskDelete() {
  const uint32_t id = SelectedDesign();
  if (list_->GetSelected() < 0) return;
  // An earlier question is closed first, so at most one is open and dialog_ refers to the latest.
  // The new id is stored below because this call resets it to 0.
  CloseDialog();
  ClientApp* app = GetApp();
  dialog_ = Vorn::GUI_CommonDialog::ShowMessageBox(app->InterfaceRoot(),
                                                   app->Engine().SkinFolder() + u"Common_YesNo.xml",
                                                   Text(u"DESI_UI_DELETE"), u"DeisgnDeleteOK");
  dialogWindow_ = dialog_->RootName();
  deleteId_ = id;
}

void FormDesign::Delete() {
  // Saved before CloseDialog, which sets deleteId_ to 0; otherwise the comparison below would
  // never match a real design.
  const uint32_t asked = deleteId_;
  CloseDialog();
  if (list_->GetSelected() < 0) return;
  const uint32_t id = SelectedDesign();
  // A new player record may have refilled the list while the question was open: the yes
  // belongs to the design it asked about.
  if (id != asked) return;
  list_->Clear();
  // The message names the design by its slot, found from the id, because the row number is not the
  // slot number once there are gaps. The id was read before the list was cleared, as it comes from
  // the row's data.
  GetApp()->Network().Send(Vorn::MakeMessage(cmd::kDeleteDesign, 4, FindDesignSlot(id)));
}

void FormDesign::PostLink() {
  const uint32_t id = SelectedDesign();
  Game* game = GetGame();
  if (id == 0 || !game) return;
  const ShipDesign& design = game->Designs().Get(int32_t(id));
  if (!back_) return;  // closed while waiting
  // The row's data text goes into the link as it stands: data "17" and the name "Scout" give
  // "[DESIGNLINK|17|Scout] <-- CTRL + Click!". Hide follows only after sending, since it drops the
  // list the text is read from.
  game->ChatWindow().SendText(u"[DESIGNLINK|" + list_->GetItemData(list_->GetSelected()) + u"|" +
                              records::FieldText(design.name) + u"] <-- CTRL + Click!");
  Hide();
}

int32_t FormDesign::OnEvent(const std::u16string& name, const std::u16string&) {
  // The wizard's close buttons and its submit reach the list while it is closed.
  if (name == u"BtDesign1Close Click" || name == u"BtDesign2Close Click") {
    Show(-1);
    return 0;
  }
  if (name == u"Show Design") {
    // Only notes the request; the window is not opened here. IsPending reports it until the next
    // successful Show ends it.
    pending_ = true;
    return 0;
  }
  if (name == u"DeisgnDeleteOK UnLoad") {
    // The dialog is already going, so its pointer is dropped without a Close, and this happens
    // even while the list window is closed. deleteId_ stays, so a yes that is handled after the
    // unload still knows its design.
    dialog_ = nullptr;
    return 0;
  }
  if (!back_) return 0;
  if (name == u"ResetDevice") {
    PlaceInFreeArea(back_, window_);
  } else if (name == u"BtDesignClose Click") {
    Hide();
  } else if (name == u"BtDesignCreate Click") {
    CheckResearchPoints();
    Hide();
    wizard_.Show(nullptr);
  } else if (name == u"BtDeisgnDelete Click") {
    AskDelete();
  } else if (name == u"DeisgnDeleteOK") {
    Delete();
  } else if (name == u"BtDesignModify Click") {
    if (list_->GetSelected() < 0) return 0;
    CheckResearchPoints();
    const uint32_t id = SelectedDesign();
    Game* game = GetGame();
    if (!game) return 0;
    // Copied before Hide, because the selection is gone afterwards; the wizard makes its own copy,
    // so this local one may end with the call.
    const ShipDesign design = game->Designs().Get(int32_t(id));
    Hide();
    wizard_.Show(&design);
  } else if (Vorn::WildcardMatch(name, u"Select DesignList item*")) {
    ShowDetails();
  } else if (Vorn::WildcardMatch(name, u"DesignList * MSWheel Up")) {
    list_->Scroll(-1);
  } else if (Vorn::WildcardMatch(name, u"DesignList * MSWheel Down")) {
    list_->Scroll(1);
  } else if (Vorn::WildcardMatch(name, u"ShowCompList * MSWheel Up")) {
    compList_->Scroll(-1);
  } else if (Vorn::WildcardMatch(name, u"ShowCompList * MSWheel Down")) {
    compList_->Scroll(1);
  } else if (name == u"BtDesignHulls Click") {
    // Hide closes the catalogues as well, so it has to run before the hull catalogue opens.
    Hide();
    hulls_.Show();
  } else if (name == u"BtDesignComps Click") {
    Hide();
    components_.Show();
  } else if (name == u"BtDeisgnLink Click") {
    PostLink();
  }
  return 0;
}

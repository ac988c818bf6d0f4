// The hull catalogue window.
#include "client/cvn/game/fleet/FormShiplist.h"

#include "client/cvn/engine/gui/GUILabel.h"
#include "client/cvn/engine/gui/GUIList.h"
#include "client/cvn/engine/gui/GUIPlane.h"
#include "client/cvn/engine/gui/LayoutLoader.h"
#include "client/cvn/engine/scene/SceneNode.h"
#include "client/cvn/engine/util/StringUtil.h"
#include "client/cvn/game/fleet/Catalogues.h"
#include "client/cvn/game/fleet/DesignRules.h"
#include "client/cvn/game/session/Game.h"
#include "client/cvn/game/shell/ClientApp.h"
#include "client/cvn/game/shell/ShellWindows.h"
#include "client/cvn/net/records/DataTables.h"
#include "client/cvn/net/records/RecordText.h"
#include "platform/text/Numbers.h"

// Shows the hulls in a window that is loaded from a skin layout on the first Show and refilled on
// each later one. Hide takes the tree off the interface root and clears the node pointers, so
// back_ also tells whether the window exists. Selecting a row leads through OnEvent to
// ShowDetails, which reads the id kept in the row, looks the hull up and fills the labels and the
// requirement list. The constructor registers for events before any window exists, so OnEvent
// drops what arrives while back_ is null.
FormShiplist::FormShiplist() {
  Vorn::EventManager& events = Vorn::GetEventManager();
  events.Register(u"ResetDevice", this);
  events.Register(u"BtShipListClose Click", this);
}

FormShiplist::~FormShiplist() = default;

void FormShiplist::Show() {
  ClientApp* app = GetApp();
  Vorn::SceneNode* root = app ? app->InterfaceRoot() : nullptr;
  if (!root) return;
  if (!back_) {
    Vorn::LoadLayoutFile(root, app->Engine().SkinFolder() + u"Shiplist.xml");
    back_ = root->FindChild(u"ShipListBack");
    LayoutNodes nodes(u"Shiplist.xml");
    window_ = nodes.Need<Vorn::SceneNode>(back_, u"frmShipList");
    list_ = nodes.Need<Vorn::GUIList>(window_, u"AllShipList");
    Vorn::SceneNode* panel = nodes.Need<Vorn::SceneNode>(window_, u"picLabShipListInfo");
    info_ = nodes.Need<Vorn::GUILabel>(panel, u"labInfo");
    info2_ = nodes.Need<Vorn::GUILabel>(panel, u"labInfo2");
    infoB_ = nodes.Need<Vorn::GUILabel>(panel, u"labInfoB");
    infoB2_ = nodes.Need<Vorn::GUILabel>(panel, u"labInfoB2");
    requirements_ = nodes.Need<Vorn::GUIList>(panel, u"SLReqList");
    // Hide clears whatever pointers were found, so IsShown stays false and the next Show loads the
    // layout again.
    if (!back_ || !nodes.Complete()) {
      // The layout lacks what the window needs: the loader or the check said why.
      Hide();
      return;
    }
    PlaceInFreeArea(back_, window_);
  }
  // A second Show without a Hide keeps the loaded tree, so old rows and texts must go first or the
  // hulls would be listed twice.
  list_->Clear();
  requirements_->Clear();
  for (Vorn::GUILabel* label : {info_, info2_, infoB_, infoB2_}) label->SetText(u"");
  FillHullList();
  back_->SetVisible(true);
}

void FormShiplist::Hide() {
  if (back_) {
    if (Vorn::SceneNode* root = GetApp() ? GetApp()->InterfaceRoot() : nullptr) root->RemoveChild(back_);
  }
  // These pointers lead into the tree just taken off the root, so they are cleared together. The
  // next Show then resolves them anew.
  back_ = window_ = nullptr;
  list_ = requirements_ = nullptr;
  info_ = info2_ = infoB_ = infoB2_ = nullptr;
}

void FormShiplist::FillHullList() {
  for (const HullRecord* hull : ListedHulls(GetApp()->Tables())) {
    // The count before the row is added is the new row's index: with three rows present the new
    // one is row 3. RowNode needs it to find the icon and name of this very row.
    const int32_t n = list_->GetItemCount();
    Vorn::SceneNode* row =
        AddCostRow(list_, this, records::FieldText(hull->name), u"\\Pic\\Ship\\", hull->pictureCell, 128, 64,
                   {hull->titaniumCost, hull->heliumCost, hull->populationCost}, hull->id);
    if (!row) continue;
    if (auto* icon = dynamic_cast<Vorn::GUIPlane*>(RowNode(list_, row, u"icon", n)))
      icon->SetImageSize(0, 32, 16);
    // Two conditions must hold together, allMet and anyMet. Failing either one turns the name red,
    // but the hull stays listed and selectable.
    const EntryRequirements met = CheckEntryRequirements(hull->requirements, hull->alternativeRequirements);
    if (!met.allMet || !met.anyMet)
      if (auto* name = dynamic_cast<Vorn::GUILabel*>(RowNode(list_, row, u"lab", n)))
        name->SetColor(255, 0, 0);
  }
}

void FormShiplist::ShowDetails() {
  const int32_t row = list_->GetSelected();
  // The row's data is text and holds the hull id given to AddCostRow. Without a selection the row
  // is negative and id 0 is looked up instead.
  const int32_t id = row < 0 ? 0 : plat::wtoi(list_->GetItemData(row));
  const HullRecord& hull = HullOf(GetApp()->Tables(), id);
  // Without a running game the texts are made from a zeroed round record.
  RoundRecord none{};
  Game* game = GetGame();
  const HullTexts texts = HullDetailTexts(hull, game ? game->Round() : none);
  info_->SetText(texts.info);
  info2_->SetText(texts.info2);
  infoB_->SetText(texts.infoB);
  infoB2_->SetText(texts.infoB2);
  FillRequirementList(requirements_, CheckEntryRequirements(hull.requirements, hull.alternativeRequirements));
}

int32_t FormShiplist::OnEvent(const std::u16string& name, const std::u16string&) {
  if (!back_) return 0;
  if (name == u"ResetDevice") {
    PlaceInFreeArea(back_, window_);
  } else if (name == u"BtShipListClose Click") {
    Hide();
    // The event goes straight to the game instead of being posted, after this window's own
    // pointers are cleared.
    if (Game* game = GetGame()) game->OnEvent(u"BtDesign Click", u"");
  } else if (Vorn::WildcardMatch(name, u"Select AllShipList item*")) {
    // The item number in the event name is not parsed; ShowDetails asks the list for its
    // selection.
    ShowDetails();
  } else if (Vorn::WildcardMatch(name, u"AllShipList * MSWheel Up")) {
    list_->Scroll(-1);
  } else if (Vorn::WildcardMatch(name, u"AllShipList * MSWheel Down")) {
    list_->Scroll(1);
  }
  return 0;
}

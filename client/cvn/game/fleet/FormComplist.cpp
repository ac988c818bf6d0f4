// The component catalogue window.
#include "client/cvn/game/fleet/FormComplist.h"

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

// Lists the components with their costs, and shows the text and requirements of the one selected.
// Show loads the layout when no window exists, keeps pointers to its nodes and refills the list;
// Hide takes the layout out of the interface tree and clears those pointers. back_ doubles as the
// open flag: OnEvent drops events while it is null, so the handlers use the other pointers without
// checks. A row carries its component's id as data, which ShowDetails turns back into the record.
FormComplist::FormComplist() {
  Vorn::EventManager& events = Vorn::GetEventManager();
  events.Register(u"ResetDevice", this);
  events.Register(u"BtCompListClose Click", this);
}

FormComplist::~FormComplist() = default;

void FormComplist::Show() {
  ClientApp* app = GetApp();
  Vorn::SceneNode* root = app ? app->InterfaceRoot() : nullptr;
  if (!root) return;
  // An open window keeps its nodes and is only refilled. After a failed load Hide has reset back_
  // to null, so the next Show tries the load again.
  if (!back_) {
    Vorn::LoadLayoutFile(root, app->Engine().SkinFolder() + u"Complist.xml");
    back_ = root->FindChild(u"CompListBack");
    LayoutNodes nodes(u"Complist.xml");
    window_ = nodes.Need<Vorn::SceneNode>(back_, u"frmCompList");
    list_ = nodes.Need<Vorn::GUIList>(window_, u"AllCompList");
    Vorn::SceneNode* panel = nodes.Need<Vorn::SceneNode>(window_, u"picLabCompListInfo");
    info_ = nodes.Need<Vorn::GUILabel>(panel, u"labInfo");
    requirements_ = nodes.Need<Vorn::GUIList>(panel, u"CLReqList");
    if (!back_ || !nodes.Complete()) {
      // The layout lacks what the window needs: the loader or the check said why.
      Hide();
      return;
    }
    PlaceInFreeArea(back_, window_);
  }
  list_->Clear();
  requirements_->Clear();
  info_->SetText(u"");
  FillComponentList();
  back_->SetVisible(true);
}

// Can be called in any state: with no window, or no interface root left, it only clears the
// pointers. They must be cleared together, since back_ alone tells the other methods whether the
// rest may be used.
void FormComplist::Hide() {
  if (back_) {
    if (Vorn::SceneNode* root = GetApp() ? GetApp()->InterfaceRoot() : nullptr) root->RemoveChild(back_);
  }
  back_ = window_ = nullptr;
  list_ = requirements_ = nullptr;
  info_ = nullptr;
}

void FormComplist::FillComponentList() {
  for (const ComponentRecord* component : ListedComponents(GetApp()->Tables())) {
    // The count before the add is the new row's number, which RowNode needs to find the row's icon
    // and name label. Reading it afresh on each pass keeps it right when a row could not be added.
    const int32_t n = list_->GetItemCount();
    Vorn::SceneNode* row = AddCostRow(
        list_, this, records::FieldText(component->name), u"\\Pic\\Comp\\", component->iconCell, 32, 32,
        {component->titaniumCost, component->heliumCost, component->populationCost}, component->id);
    if (!row) continue;
    if (auto* icon = dynamic_cast<Vorn::GUIPlane*>(RowNode(list_, row, u"icon", n)))
      icon->SetImageSize(0, 32, 32);
    if (!CheckEntryRequirements(component->requirements).allMet)
      if (auto* name = dynamic_cast<Vorn::GUILabel*>(RowNode(list_, row, u"lab", n)))
        name->SetColor(255, 0, 0);
  }
}

void FormComplist::ShowDetails() {
  const int32_t row = list_->GetSelected();
  // With no row selected the lookup runs with id 0 instead of reading the data of row -1.
  const int32_t id = row < 0 ? 0 : plat::wtoi(list_->GetItemData(row));
  const ComponentRecord& component = ComponentOf(GetApp()->Tables(), id);
  info_->SetText(ComponentDetailText(component));
  FillRequirementList(requirements_, CheckEntryRequirements(component.requirements));
}

int32_t FormComplist::OnEvent(const std::u16string& name, const std::u16string&) {
  if (!back_) return 0;
  if (name == u"ResetDevice") {
    PlaceInFreeArea(back_, window_);
  } else if (name == u"BtCompListClose Click") {
    Hide();
    // The window is closed before the session handles the click that brings back the design list,
    // so the two are not open together.
    if (Game* game = GetGame()) game->OnEvent(u"BtDesign Click", u"");
  } else if (Vorn::WildcardMatch(name, u"Select AllCompList item*")) {
    ShowDetails();
  } else if (Vorn::WildcardMatch(name, u"AllCompList * MSWheel Up")) {
    list_->Scroll(-1);
  } else if (Vorn::WildcardMatch(name, u"AllCompList * MSWheel Down")) {
    list_->Scroll(1);
  }
  return 0;
}

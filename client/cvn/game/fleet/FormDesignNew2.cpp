// The second step of the design wizard.
#include "client/cvn/game/fleet/FormDesignNew2.h"

#include <algorithm>
#include <cstring>
#include <memory>

#include "client/cvn/engine/gui/GUIButton.h"
#include "client/cvn/engine/gui/GUILabel.h"
#include "client/cvn/engine/gui/GUIList.h"
#include "client/cvn/engine/gui/GUI_CommonDialog.h"
#include "client/cvn/engine/gui/LayoutLoader.h"
#include "client/cvn/engine/input/Keyboard.h"
#include "client/cvn/engine/input/Mouse.h"
#include "client/cvn/engine/scene/SceneManager.h"
#include "client/cvn/engine/scene/SceneNode.h"
#include "client/cvn/engine/scene/Sprite.h"
#include "client/cvn/engine/util/LanguageTable.h"
#include "client/cvn/engine/util/StringUtil.h"
#include "client/cvn/game/fleet/Catalogues.h"
#include "client/cvn/game/fleet/DesignRules.h"
#include "client/cvn/game/fleet/FormDesign.h"
#include "client/cvn/game/session/Game.h"
#include "client/cvn/game/session/GameHelpers.h"
#include "client/cvn/game/shell/ClientApp.h"
#include "client/cvn/game/shell/ShellWindows.h"
#include "client/cvn/net/records/DataTables.h"
#include "client/cvn/net/records/RecordText.h"
#include "include/common/CommandCodes.h"
#include "platform/keys/Keys.h"
#include "platform/text/Numbers.h"
#include "platform/window/WindowSystem.h"
#include "server/engine/MessageBlock.h"

namespace {

using Vorn::IntToWString;
using Vorn::WildcardMatch;

// Runs the component step of the design wizard on a private copy of the design, which changes only
// here until it is sent. Show loads the layout, prepares the copy and fills both lists; after that
// the work arrives through OnEvent, where buttons, double clicks and drops end in Install or
// Remove. Both change the copy first and then bring the lists, the free capacity and the
// statistics in line with it. Submit checks the copy, sends it and closes the step. The root node
// pointer doubles as the open flag, so events are ignored while it is null.
constexpr int32_t kDragPriority = 99999999;
constexpr int32_t kDragTransparency = 50;
constexpr char16_t kDragNode[] = u"movecomppic";
// The sprite is registered under this name so that a selection made during a drag can find it
// again and change its picture.
constexpr char16_t kDragSprite[] = u"comppic";

std::u16string Text(std::u16string_view key) {
  return Vorn::GetLanguageTable().GetText(key);
}

void ShowNotice(const std::u16string& text) {
  ClientApp* app = GetApp();
  Vorn::GUI_CommonDialog::ShowMessageBox(app->InterfaceRoot(), app->Engine().SkinFolder() + u"Common.xml",
                                         text, u"");
}

// The 32 x 32 picture cell of a component.
void ComponentCell(const ComponentRecord& c, std::u16string& file, plat::gfx::Rect& cell) {
  GetIconCell(u"\\Pic\\Comp\\", c.iconCell, 32, 32, file, cell);
}

}  // namespace

FormDesignNew2::FormDesignNew2() {
  // Clears the raw bytes, reserved fields included, because Submit sends the whole record as it
  // lies in memory.
  std::memset(static_cast<void*>(&stored_), 0, sizeof stored_);
  std::memset(static_cast<void*>(&working_), 0, sizeof working_);
  // These registrations are made once, not per opening, so the events can arrive while the step is
  // closed. Names that depend on a row number are registered in FillLists.
  Vorn::EventManager& events = Vorn::GetEventManager();
  for (const char16_t* name :
       {u"ResetDevice", u"BtDesign2Close Click", u"BtDesign2OK Click", u"BtDesign2Install Click",
        u"BtDesign2Remove Click", u"Mouse Move", u"LB Up", u"Mouse Enter ShipCompList",
        u"Mouse Enter CompList", u"Mouse Exit ShipCompList", u"Mouse Exit CompList", u"Select DesignChk",
        u"DesignChk LB Down"})
    events.Register(name, this);
}

FormDesignNew2::~FormDesignNew2() = default;

// ---- Opening and closing -----------------------------------------------------------------

void FormDesignNew2::Show(const std::u16string& name, uint32_t hullId, const ShipDesign* stored) {
  ClientApp* app = GetApp();
  Vorn::SceneNode* root = app ? app->InterfaceRoot() : nullptr;
  if (!root) return;
  // An open step keeps its nodes and is only refilled. Hide drops the nodes, so the next Show
  // after it loads the layout again.
  if (!back_) {
    Vorn::LoadLayoutFile(root, app->Engine().SkinFolder() + u"Design2.xml");
    back_ = root->FindChild(u"Design2Back");
    // Collects the look-ups, so one Complete() test after the last of them covers all the nodes
    // instead of a test behind each.
    LayoutNodes nodes(u"Design2.xml");
    window_ = nodes.Need<Vorn::SceneNode>(back_, u"frmDesign2");
    compList_ = nodes.Need<Vorn::GUIList>(window_, u"CompList");
    shipCompList_ = nodes.Need<Vorn::GUIList>(window_, u"ShipCompList");
    install_ = nodes.Need<Vorn::GUIButton>(window_, u"BtDesign2Install");
    caption_ = nodes.Need<Vorn::GUILabel>(window_, u"labCaption");
    Vorn::SceneNode* space = nodes.Need<Vorn::SceneNode>(window_, u"picLabCompName");
    spaceLeft_ = nodes.Need<Vorn::GUILabel>(space, u"labCompSelect");
    Vorn::SceneNode* info = nodes.Need<Vorn::SceneNode>(window_, u"picLabDesign2Info");
    componentInfo_ = nodes.Need<Vorn::GUILabel>(info, u"labInfo");
    Vorn::SceneNode* stats = nodes.Need<Vorn::SceneNode>(window_, u"picLabDesign2Info2");
    statNames_ = nodes.Need<Vorn::GUILabel>(stats, u"labInfo");
    statValues_ = nodes.Need<Vorn::GUILabel>(stats, u"labInfo2");
    titanium_ = nodes.Need<Vorn::GUILabel>(stats, u"labShipTi");
    helium_ = nodes.Need<Vorn::GUILabel>(stats, u"labShipHe3");
    population_ = nodes.Need<Vorn::GUILabel>(stats, u"labShipPop");
    titaniumShare_ = nodes.Need<Vorn::GUILabel>(stats, u"labShipTi2");
    heliumShare_ = nodes.Need<Vorn::GUILabel>(stats, u"labShipHe32");
    populationShare_ = nodes.Need<Vorn::GUILabel>(stats, u"labShipPop2");
    if (!back_ || !nodes.Complete()) {
      // The layout lacks what the step needs: the loader or the check said why.
      Hide();
      return;
    }
    // Places the fresh window through the same path as a device reset. This works only once back_
    // is set, since OnEvent returns early without it.
    OnEvent(u"ResetDevice", u"");
  }
  compList_->Clear();
  shipCompList_->Clear();
  componentInfo_->SetText(u"");
  statNames_->SetText(u"");
  statValues_->SetText(u"");

  hullId_ = hullId;
  changing_ = stored != nullptr;
  if (stored) {
    // The caller's pointer is not kept: Submit erases the design from the cache. stored_ also
    // preserves the id, which Submit needs after the working copy has taken the slot number
    // instead.
    stored_ = *stored;
    caption_->SetText(Text(u"MODE_UI_TITLE2"));
    // Takes over the reserved bytes too, so a changed design returns them to the server as they
    // came.
    working_ = *stored;
  } else {
    std::memset(static_cast<void*>(&stored_), 0, sizeof stored_);
    caption_->SetText(Text(u"NWDE_UI_TITLE2"));
    std::memset(static_cast<void*>(&working_), 0, sizeof working_);
  }
  // Must follow the copy above, which brings the stored design's old hull along; the hull chosen
  // in the first step replaces it.
  working_.hullId = hullId;
  // At most 10 characters and the terminator; what follows the terminator stays.
  const size_t n = std::min<size_t>(name.size(), 10);
  std::copy_n(name.begin(), n, working_.name);
  // For "Falcon" n is 6 and the terminator goes to index 6; a name of 12 characters keeps indexes
  // 0 to 9 and ends at index 10.
  working_.name[n] = u'\0';

  // The lists come before the statistics, because filling them can cut the working copy down to
  // the hull's capacity.
  FillLists();
  RefreshStats();
  for (Vorn::GUILabel* label : {titaniumShare_, heliumShare_, populationShare_}) label->SetText(u"");
  back_->SetVisible(true);
}

// Ends the drag separately because its node hangs on the interface root, not under back_, and
// would outlive the window. The working copy is left as it is, so WorkingDesign still returns it
// afterwards.
void FormDesignNew2::Hide() {
  EndDrag();
  if (back_) {
    if (Vorn::SceneNode* root = GetApp() ? GetApp()->InterfaceRoot() : nullptr) root->RemoveChild(back_);
  }
  // The pointers lead into the tree just removed, so they are cleared together; a null back_ also
  // makes IsShown false and turns OnEvent off.
  back_ = window_ = nullptr;
  compList_ = shipCompList_ = nullptr;
  install_ = nullptr;
  caption_ = spaceLeft_ = componentInfo_ = statNames_ = statValues_ = nullptr;
  titanium_ = helium_ = population_ = titaniumShare_ = heliumShare_ = populationShare_ = nullptr;
  changing_ = false;
  hullId_ = 0;
}

void FormDesignNew2::Place() {
  PlaceInFreeArea(back_, window_);
}

// ---- Lists and texts -----------------------------------------------------------------------

int32_t FormDesignNew2::Capacity() const {
  return HullOf(GetApp()->Tables(), int32_t(hullId_)).weightCapacity;
}

// Subtracts as unsigned so that an extreme load wraps instead of overflowing a signed value.
// Capacity 10 with 6 used gives 4; with 12 used the result converts to -2, which callers treat as
// no room.
int32_t FormDesignNew2::SpaceLeft() const {
  return int32_t(uint32_t(Capacity()) - uint32_t(UsedComponentLoad(working_)));
}

// The item data holds the component id as text, since row numbers do not follow the ids. Returns 0
// when no row is selected, so 0 must not be taken for a component.
uint32_t FormDesignNew2::SelectedId(Vorn::GUIList* list) const {
  const int32_t row = list->GetSelected();
  return row < 0 ? 0 : uint32_t(plat::wtoi(list->GetItemData(row)));
}

void FormDesignNew2::FillLists() {
  const records::DataTables& tables = GetApp()->Tables();
  Vorn::EventManager& events = Vorn::GetEventManager();
  for (const auto& [id, c] : tables.components.All()) {
    // Components whose technologies are missing get no row, which is one reason why row and id
    // differ.
    if (!TechRequirementsMet(c.requirements)) continue;
    std::u16string file;
    plat::gfx::Rect cell{};
    ComponentCell(c, file, cell);
    const Vorn::ItemRect rect{cell.left, cell.top, cell.right, cell.bottom};
    // The count before the insertion is the index the new row will have. It ties the item data and
    // the event names to that row, so it must be read before AddItem.
    const int32_t n = compList_->GetItemCount();
    if (!compList_->AddItem(records::FieldText(c.name), file, &rect)) continue;
    compList_->SetItemData(n, IntToWString(id));
    const std::u16string item = u"CompList item" + IntToWString(n);
    events.Register(u"Select " + item, this);
    for (const char16_t* suffix : {u" MSWheel Up", u" MSWheel Down", u" LB DClick", u" LB Down"})
      events.Register(item + suffix, this);
  }
  // Gets the working copy together with the capacity: a design moved to a smaller hull loses what
  // no longer fits. On the Scout, with capacity 4, only an Ion Drive of weight 3 stays. The free
  // space is therefore read after this call.
  FillShipCompList(shipCompList_, working_, this, Capacity());
  if (SpaceLeft() < 1) install_->SetVisible(false);
  spaceLeft_->SetText(ComponentSpaceText(SpaceLeft()));
}

// Recomputes from the working copy alone and keeps no running totals, so it has to be called after
// each change to the copy.
void FormDesignNew2::RefreshStats() {
  DesignStats stats;
  CalcDesignStats(working_, stats);
  WriteDesignStatsText(statNames_, statValues_, stats);
  titanium_->SetText(Vorn::FormatThousands(stats.titaniumCost));
  helium_->SetText(Vorn::FormatThousands(stats.heliumCost));
  population_->SetText(Vorn::FormatThousands(stats.populationCost));
}

// Refilling loses the selection, so callers pass the row they read beforehand. If the last row
// vanished, the one above is taken: row 2 of a list now 2 long becomes 1. Row 0 of an emptied list
// becomes -1, no selection, and -1 stays -1.
void FormDesignNew2::ReselectInstalled(int32_t row) {
  FillShipCompList(shipCompList_, working_, this, Capacity());
  if (row >= shipCompList_->GetItemCount()) row -= 1;
  shipCompList_->Select(row);
}

void FormDesignNew2::Install() {
  if (compList_->GetSelected() < 0) return;
  // Compared in 64 bits so that a large load cannot turn negative. This stops only a full design;
  // whether a given component fits is shown by the Install button.
  if (int64_t(UsedComponentLoad(working_)) >= Capacity()) return;
  const int32_t id = plat::wtoi(compList_->GetItemData(compList_->GetSelected()));
  if (id < 1) return;
  InstallComponent(working_, uint32_t(id));
  spaceLeft_->SetText(ComponentSpaceText(SpaceLeft()));
  // Asks whether another unit of the same component would fit. On a capacity of 10, the third Ion
  // Drive of weight 3 leaves 1, and 1 - 3 is below 0, so the button goes.
  if (int64_t(SpaceLeft()) - ComponentOf(GetApp()->Tables(), id).weight < 0) install_->SetVisible(false);
  ReselectInstalled(shipCompList_->GetSelected());
  compList_->Select(compList_->GetSelected());
  RefreshStats();
}

void FormDesignNew2::Remove() {
  if (shipCompList_->GetSelected() < 0) return;
  RemoveComponent(working_, SelectedId(shipCompList_));
  spaceLeft_->SetText(ComponentSpaceText(SpaceLeft()));
  const int32_t id = int32_t(SelectedId(compList_));
  // The freed room matters only for the component selected in the catalogue. With none selected
  // the button stays as it is until a selection decides.
  if (compList_->GetSelected() >= 0 && id > 0 &&
      int64_t(SpaceLeft()) - ComponentOf(GetApp()->Tables(), id).weight >= 0)
    install_->SetVisible(true);
  ReselectInstalled(shipCompList_->GetSelected());
  RefreshStats();
}

void FormDesignNew2::ShowComponentInfo(bool fromCatalogue) {
  Vorn::GUIList* list = fromCatalogue ? compList_ : shipCompList_;
  const ComponentRecord& c = ComponentOf(GetApp()->Tables(), int32_t(SelectedId(list)));
  const std::u16string colon = Text(u"COMM_LAB_COLON");
  componentInfo_->SetText(ShipAttributeText(c) + u"\n\n" + Text(u"COMP_USEWEIGHT") + colon +
                          IntToWString(c.weight) + u"\n" + Text(u"COMP_USESUPPLY") + colon +
                          IntToWString(c.supplyUse) + u"\n");
  // With 9 of 10 used, a component of weight 1 shows the button and one of weight 3 hides it. Drop
  // and the drag picture read this visibility as the answer to whether an install is possible.
  if (fromCatalogue) install_->SetVisible(int64_t(UsedComponentLoad(working_)) + c.weight <= Capacity());
  // The signs tell what the buttons would do to the costs: a catalogue component would add its
  // share, an installed one would take it away.
  const std::u16string open = fromCatalogue ? u"(+" : u"(-";
  titaniumShare_->SetText(open + Vorn::FormatThousands(c.titaniumCost) + u")");
  heliumShare_->SetText(open + Vorn::FormatThousands(c.heliumCost) + u")");
  populationShare_->SetText(open + Vorn::FormatThousands(c.populationCost) + u")");
  const ListKind source = fromCatalogue ? kCatalogue : kInstalled;
  // A selection that arrives during a drag from the same list changes what is being dragged, so
  // the picture loaded by StartDrag is replaced.
  if (dragging_ && dragNode_ && dragSource_ == source) {
    if (Vorn::Sprite* sprite = Vorn::GetSceneManager().FindSprite(kDragSprite)) {
      std::u16string file;
      plat::gfx::Rect cell{};
      ComponentCell(c, file, cell);
      sprite->LoadRect(file, cell.left, cell.right, cell.top, cell.bottom, true, false);
    }
    MoveDragNode();
    dragNode_->SetPriority(kDragPriority);
    dragNode_->SetTransparency(kDragTransparency);
    if (fromCatalogue && !install_->IsVisible()) dragNode_->SetVisible(false);
  }
  (fromCatalogue ? shipCompList_ : compList_)->Select(-1);
}

// ---- Submit ----------------------------------------------------------------------------------

void FormDesignNew2::Submit() {
  DesignStats stats;
  CalcDesignStats(working_, stats);
  // Movement is checked before the research points, and either refusal leaves the step open with
  // the working copy intact.
  if (stats.movement < 1) {
    ShowNotice(Text(u"NWDE_WN_NOBOST"));
    return;
  }
  const int32_t cost = DesignCost();
  if (GetApp()->Player().researchPoints < cost) {
    std::u16string text = Text(u"NWDE_WN_RESNEN");
    Vorn::ReplaceString(text, u"%rp", IntToWString(cost), 0);
    ShowNotice(text);
    return;
  }
  uint16_t command = cmd::kNewDesign;
  if (changing_) {
    // Read from stored_, as working_.id is overwritten with the slot below. The design with id 105
    // in slot 4 is erased as 105 and sent as 4.
    const uint32_t id = uint32_t(stored_.id);
    // The cached copy is outdated from here on; until the server's answer stores the changed
    // design, a look-up in the cache finds nothing.
    if (Game* game = GetGame()) game->Designs().Erase(int32_t(id));
    // The change commands carry the design's slot in place of its id.
    working_.id = FindDesignSlot(id);
    // Without a keyboard object the state of Ctrl comes from the window system.
    Vorn::CKeyboard* keyboard = Vorn::GetKeyboard();
    const bool ctrl =
        keyboard ? keyboard->IsKeyDown(plat::kVkControl) : plat::windows().asyncKeyDown(plat::kVkControl);
    command = ctrl ? cmd::kChangeDesign2 : cmd::kChangeDesign;
  }
  GetApp()->Network().Send(Vorn::MakeMessage(command, sizeof(ShipDesign), working_));
  Hide();
  Vorn::GetEventManager().Post(u"Show Design", u"", false);
}

// ---- Dragging --------------------------------------------------------------------------------

void FormDesignNew2::StartDrag(ListKind source) {
  Vorn::GUIList* list = source == kCatalogue ? compList_ : shipCompList_;
  // A press during a running drag is ignored, so there is one drag node at most.
  if (list->GetSelected() < 0 || dragging_) return;
  Vorn::SceneNode* root = GetApp()->InterfaceRoot();
  dragNode_ = root->CreateChild(kDragNode);
  if (!dragNode_) return;
  dragging_ = true;
  auto sprite = std::make_unique<Vorn::Sprite>();
  // release() gives up ownership before the call, so nothing in this function deletes the sprite.
  Vorn::Sprite* registered = Vorn::GetSceneManager().AddSprite(kDragSprite, sprite.release());
  if (registered) {
    dragNode_->AttachSprite(registered);
    const ComponentRecord& c = ComponentOf(GetApp()->Tables(), int32_t(SelectedId(list)));
    std::u16string file;
    plat::gfx::Rect cell{};
    ComponentCell(c, file, cell);
    registered->LoadRect(file, cell.left, cell.right, cell.top, cell.bottom, true, false);
  }
  MoveDragNode();
  dragNode_->SetPriority(kDragPriority);
  dragNode_->SetTransparency(kDragTransparency);
  // Stays hidden until the first mouse move, so a plain click shows no picture.
  dragNode_->SetVisible(false);
  dragSource_ = source;
}

void FormDesignNew2::MoveDragNode() {
  if (Vorn::CMouse* mouse = Vorn::GetMouse()) dragNode_->SetPositionInt(mouse->GetX(), mouse->GetY(), 0);
}

void FormDesignNew2::Drop() {
  // Clears the node and the flag first but leaves dragSource_, which the lines below still need.
  EndDrag();
  // Released over the list it came from, the drag counts as a click and changes nothing.
  if (dragSource_ == kNoList || dragSource_ == pointerList_) return;
  // Only a catalogue drag can get here with the pointer over the installed list, since the same
  // list was ruled out above. An installed component is removed wherever else it is dropped, even
  // outside both lists.
  if (pointerList_ == kInstalled && install_->IsVisible()) {
    OnEvent(u"BtDesign2Install Click", u"");
    dragSource_ = kNoList;
  } else if (dragSource_ == kInstalled) {
    OnEvent(u"BtDesign2Remove Click", u"");
    dragSource_ = kNoList;
  }
}

void FormDesignNew2::EndDrag() {
  if (dragNode_) {
    // The sprite goes with its node, which leaves its name free for the next drag.
    if (Vorn::SceneNode* root = GetApp() ? GetApp()->InterfaceRoot() : nullptr) root->RemoveChild(dragNode_);
  }
  dragNode_ = nullptr;
  dragging_ = false;
}

// ---- Events ----------------------------------------------------------------------------------

int32_t FormDesignNew2::OnEvent(const std::u16string& name, const std::u16string&) {
  if (!back_) return 0;
  if (name == u"ResetDevice") {
    Place();
  } else if (name == u"BtDesign2Close Click") {
    Hide();
  } else if (name == u"BtDesign2OK Click") {
    Submit();
  } else if (name == u"BtDesign2Install Click") {
    Install();
  } else if (name == u"BtDesign2Remove Click") {
    Remove();
  } else if (WildcardMatch(name, u"Select CompList item*")) {
    ShowComponentInfo(true);
  } else if (WildcardMatch(name, u"Select ShipCompList item*")) {
    ShowComponentInfo(false);
  } else if (WildcardMatch(name, u"CompList * MSWheel Up")) {
    compList_->Scroll(-1);
  } else if (WildcardMatch(name, u"CompList * MSWheel Down")) {
    compList_->Scroll(1);
  } else if (WildcardMatch(name, u"ShipCompList * MSWheel Up")) {
    shipCompList_->Scroll(-1);
  } else if (WildcardMatch(name, u"ShipCompList * MSWheel Down")) {
    shipCompList_->Scroll(1);
  } else if (WildcardMatch(name, u"CompList * LB DClick")) {
    // Posts the button's event, so a double click takes the same path as the button.
    Vorn::GetEventManager().Post(u"BtDesign2Install Click", u"", false);
  } else if (WildcardMatch(name, u"ShipCompList * LB DClick")) {
    Vorn::GetEventManager().Post(u"BtDesign2Remove Click", u"", false);
  } else if (WildcardMatch(name, u"CompList * LB Down")) {
    StartDrag(kCatalogue);
  } else if (WildcardMatch(name, u"ShipCompList * LB Down")) {
    StartDrag(kInstalled);
  } else if (name == u"Mouse Move") {
    if (dragging_ && dragNode_) {
      MoveDragNode();
      // Shows the picture only while a drop could have an effect: a catalogue component needs
      // room, an installed one can be removed at any time.
      if (install_->IsVisible() || dragSource_ == kInstalled)
        dragNode_->SetVisible(true);
      else
        dragNode_->SetVisible(false);
    }
  } else if (name == u"Mouse Enter ShipCompList") {
    pointerList_ = kInstalled;
  } else if (name == u"Mouse Enter CompList") {
    pointerList_ = kCatalogue;
  } else if (name == u"Mouse Exit ShipCompList" || name == u"Mouse Exit CompList") {
    pointerList_ = kNoList;
  } else if (name == u"LB Up") {
    // The button may be released anywhere, so this event matters only during a drag.
    if (dragging_) Drop();
  }
  return 0;
}

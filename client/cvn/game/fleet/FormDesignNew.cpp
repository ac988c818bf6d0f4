// The first step of the design wizard.
#include "client/cvn/game/fleet/FormDesignNew.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "client/cvn/engine/gui/GUIEditBox.h"
#include "client/cvn/engine/gui/GUILabel.h"
#include "client/cvn/engine/gui/GUIList.h"
#include "client/cvn/engine/gui/GUI_CommonDialog.h"
#include "client/cvn/engine/gui/LayoutLoader.h"
#include "client/cvn/engine/scene/SceneNode.h"
#include "client/cvn/engine/util/LanguageTable.h"
#include "client/cvn/engine/util/StringUtil.h"
#include "client/cvn/game/fleet/Catalogues.h"
#include "client/cvn/game/fleet/DesignRules.h"
#include "client/cvn/game/session/GameHelpers.h"
#include "client/cvn/game/shell/ClientApp.h"
#include "client/cvn/game/shell/ShellWindows.h"
#include "client/cvn/game/shell/WordFilter.h"
#include "client/cvn/net/records/DataTables.h"
#include "client/cvn/net/records/RecordText.h"
#include "platform/text/Numbers.h"

namespace {

using Vorn::IntToWString;

// Lets the player choose a hull and a name, then hands both to the second wizard step. Show copies
// the design to change, if there is one, and fills the hull list; Next checks the input, closes
// this step and opens the second. changing_ and design_ carry the mode between these calls: they
// select the starting hull, forbid the old name and decide whether the second step receives a
// design. List rows hold the hull id as text, which both the info panel and Next read back. While
// back_ is null OnEvent does nothing.
std::u16string Text(std::u16string_view key) {
  return Vorn::GetLanguageTable().GetText(key);
}

// The hull's 128 x 64 picture cell.
void HullCell(const HullRecord& hull, std::u16string& file, plat::gfx::Rect& cell) {
  // Both the list rows and the large picture take their image from here, so they show the same
  // cell of the same file.
  GetIconCell(u"\\Pic\\Ship\\", hull.pictureCell, 128, 64, file, cell);
}

}  // namespace

FormDesignNew::FormDesignNew() {
  std::memset(static_cast<void*>(&design_), 0, sizeof design_);
  Vorn::EventManager& events = Vorn::GetEventManager();
  for (const char16_t* name : {u"ResetDevice", u"BtDesign1Close Click", u"BtDesign1Next Click"})
    events.Register(name, this);
}

FormDesignNew::~FormDesignNew() = default;

// A null design starts a new one, any other is copied into design_, so the caller's object need
// not outlive the call. On an open step it starts over: lists, texts and mode are all set again.
void FormDesignNew::Show(const ShipDesign* design) {
  ClientApp* app = GetApp();
  Vorn::SceneNode* root = app ? app->InterfaceRoot() : nullptr;
  if (!root) return;
  if (!back_) {
    Vorn::LoadLayoutFile(root, app->Engine().SkinFolder() + u"Design1.xml");
    back_ = root->FindChild(u"Design1Back");
    LayoutNodes nodes(u"Design1.xml");
    window_ = nodes.Need<Vorn::SceneNode>(back_, u"frmDesign1");
    hullList_ = nodes.Need<Vorn::GUIList>(window_, u"ShipList");
    caption_ = nodes.Need<Vorn::GUILabel>(window_, u"labCaption");
    Vorn::SceneNode* namePanel = nodes.Need<Vorn::SceneNode>(window_, u"picLabShipName");
    nameEdit_ = nodes.Need<Vorn::GUIEditBox>(namePanel, u"zeShipName");
    Vorn::SceneNode* info = nodes.Need<Vorn::SceneNode>(window_, u"picLabDesign1Info");
    info_ = nodes.Need<Vorn::GUILabel>(info, u"labInfo");
    info2_ = nodes.Need<Vorn::GUILabel>(info, u"labInfo2");
    infoB_ = nodes.Need<Vorn::GUILabel>(info, u"labInfoB");
    infoB2_ = nodes.Need<Vorn::GUILabel>(info, u"labInfoB2");
    picture_ = nodes.Need<Vorn::GUIPlane>(info, u"picDesignShip");
    // One test after all the lookups covers every pointer, so the code below uses them unchecked.
    // Hide then removes a half usable layout and leaves back_ null for another try.
    if (!back_ || !nodes.Complete()) {
      // The layout lacks what the step needs: the loader or the check said why.
      Hide();
      return;
    }
    nameEdit_->SetMaxChars(kNameLimit);
    // Calls the handler directly to place the new window the way a device reset does; this works
    // only because back_ is already set.
    OnEvent(u"ResetDevice", u"");
  }
  hullList_->Clear();
  for (Vorn::GUILabel* label : {info_, info2_, infoB_, infoB2_}) label->SetText(u"");
  nameEdit_->SetText(u"");

  // The mode and design_ must be set before FillHullList, which reads both to find the row to
  // select.
  changing_ = design != nullptr;
  if (design) {
    design_ = *design;
    // The field gets the expanded form of the stored name. Next expands it the same way to
    // recognise an unchanged name, so the two calls must stay alike.
    nameEdit_->SetText(ExpandLngText(records::FieldText(design_.name), false));
    caption_->SetText(Text(u"MODE_UI_TITLE1"));
  } else {
    std::memset(static_cast<void*>(&design_), 0, sizeof design_);
    caption_->SetText(Text(u"NWDE_UI_TITLE1"));
  }
  FillHullList();
  back_->SetVisible(true);
  step2_.Hide();
}

// Resets changing_ and closes the second step too. Next therefore saves the mode before calling
// this and opens the second step after it. design_ keeps its content until the next Show sets it.
void FormDesignNew::Hide() {
  if (back_) {
    if (Vorn::SceneNode* root = GetApp() ? GetApp()->InterfaceRoot() : nullptr) root->RemoveChild(back_);
  }
  back_ = window_ = nullptr;
  hullList_ = nullptr;
  caption_ = info_ = info2_ = infoB_ = infoB2_ = nullptr;
  nameEdit_ = nullptr;
  picture_ = nullptr;
  changing_ = false;
  step2_.Hide();
}

void FormDesignNew::Place() {
  PlaceInFreeArea(back_, window_);
}

void FormDesignNew::FillHullList() {
  std::vector<const HullRecord*> hulls;
  // The list holds pointers into the table's own records, so sorting moves pointers and leaves the
  // table as it is.
  for (const auto& entry : GetApp()->Tables().hulls.All()) hulls.push_back(&entry.second);
  // Smallest capacity first; hulls of equal capacity keep their id order.
  std::stable_sort(hulls.begin(), hulls.end(), [](const HullRecord* a, const HullRecord* b) {
    return a->weightCapacity < b->weightCapacity;
  });
  Vorn::EventManager& events = Vorn::GetEventManager();
  int32_t designRow = -1;
  for (const HullRecord* hull : hulls) {
    // A hull must pass both tests; failing either one leaves it out of the list.
    if (!TechRequirementsMet(hull->requirements) || !AnyTechRequirementMet(hull->alternativeRequirements))
      continue;
    std::u16string file;
    plat::gfx::Rect cell{};
    HullCell(*hull, file, cell);
    const Vorn::ItemRect rect{cell.left, cell.top, cell.right, cell.bottom};
    // Counts the rows present, not the place in the sorted hulls: if the second of three hulls is
    // left out, the third still gets number 1. The event names, the label names and the row data
    // below all rely on this number.
    const int32_t n = hullList_->GetItemCount();
    Vorn::SceneNode* row = hullList_->AddItem(records::FieldText(hull->name), file, &rect);
    if (!row) continue;
    const std::u16string number = IntToWString(n);
    // Row events carry the row number in their name, so they cannot be registered in the
    // constructor with the fixed ones. OnEvent catches them with wildcards.
    events.Register(u"Select ShipList item" + number, this);
    events.Register(u"ShipList item" + number + u" MSWheel Up", this);
    events.Register(u"ShipList item" + number + u" MSWheel Down", this);
    const std::pair<const char16_t*, int32_t> costs[] = {{u"ShipList labti", hull->titaniumCost},
                                                         {u"ShipList labhe", hull->heliumCost},
                                                         {u"ShipList labpop", hull->populationCost}};
    // The cost labels are found by name plus row number, such as "ShipList labti3" for row 3; a
    // label that is absent is passed over.
    for (const auto& [label, value] : costs)
      if (auto* l = dynamic_cast<Vorn::GUILabel*>(FindNodeBelow(row, label + number)))
        l->SetText(Vorn::FormatThousands(value));
    hullList_->SetItemData(n, IntToWString(hull->id));
    // Remembers the row of the design's hull. For a new design, or when that hull is not among the
    // listed ones, designRow stays -1 and Next refuses until a hull is picked.
    if (changing_ && uint32_t(hull->id) == uint32_t(design_.hullId)) designRow = n;
  }
  hullList_->Select(designRow);
}

void FormDesignNew::ShowHullInfo() {
  const int32_t row = hullList_->GetSelected();
  const int32_t id = row < 0 ? 0 : plat::wtoi(hullList_->GetItemData(row));
  const HullRecord& hull = HullOf(GetApp()->Tables(), id);
  const std::u16string colon = Text(u"COMM_LAB_COLON");
  // Captions and values stand in two separate labels and pair up only by line: the third caption,
  // the load, belongs to the third value, weightCapacity. A line added or moved in one must be
  // changed in the other; the same holds for infoB_ and infoB2_.
  info_->SetText(Text(u"SHIP_SHIELDSTR") + colon + u"\n" + Text(u"SHIP_HEALTHPOI") + colon + u"\n" +
                 Text(u"SHIP_COMP_LOAD") + colon + u"\n" + Text(u"SHIP_ATTACKPOW") + colon + u"\n" +
                 Text(u"SHIP_DEFENSEPO") + colon);
  info2_->SetText(IntToWString(hull.shield) + u"\n" + IntToWString(hull.health) + u"\n" +
                  IntToWString(hull.weightCapacity) + u"\n" + IntToWString(hull.attackPercent) + u"%\n" +
                  IntToWString(hull.defencePercent) + u"%\n");
  infoB_->SetText(Text(u"SHIP_SHIPMENTS") + colon + u"\n" + Text(u"SHIP_MOVENETPO") + colon + u"\n" +
                  Text(u"SHIP_WARPSOEED") + colon + u"\n" + Text(u"SHIP_WARPSUPPL") + colon + u"\n");
  // The last line joins a base and a part per hop: 200 and 5 read "200 + 5" followed by the helium
  // text.
  infoB2_->SetText(IntToWString(hull.cargo) + u"\n" + IntToWString(hull.movement) + u"\n" +
                   FormatGameTimeLeft(hull.warpTimeModifier) + u"\n" + IntToWString(hull.warpSupply) +
                   u" + " + IntToWString(hull.warpSupplyPerHop) + u" " + Text(u"FLEET_AC_HELIU"));
  std::u16string file;
  plat::gfx::Rect cell{};
  HullCell(hull, file, cell);
  // The edges go in as left, right, top, bottom, unlike the left, top, right, bottom order of the
  // row's ItemRect.
  picture_->SetImageRect(file, cell.left, cell.right, cell.top, cell.bottom, true, false);
}

// The first test that fails decides the message, so the order matters: the selection is tested
// before the name's characters and words. An empty name and one of 11 UTF-16 units get the same
// refusal, 10 units pass. A refusal leaves the step open with its input.
void FormDesignNew::Next() {
  const std::u16string name = nameEdit_->GetText();
  const char16_t* refusal = nullptr;
  if (name.empty() || name.size() > kNameLimit)
    refusal = u"NWDE_WN_NAMELR";
  else if (changing_ && name == ExpandLngText(records::FieldText(design_.name), false))
    refusal = u"NWDE_WN_NAMESM";
  else if (hullList_->GetSelected() < 0)
    refusal = u"NWDE_WN_SHIPER";
  else if (!Vorn::IsValidName(name))
    refusal = u"NWDE_WN_NAMEER";
  else if (GetApp()->Words().Contains(name, 0))
    refusal = u"NWCHR_INPUTILG";
  if (refusal) {
    ClientApp* app = GetApp();
    Vorn::GUI_CommonDialog::ShowMessageBox(app->InterfaceRoot(), app->Engine().SkinFolder() + u"Common.xml",
                                           Text(refusal), u"");
    return;
  }
  // All input is taken before Hide, which clears the list pointer and changing_. Read afterwards,
  // the mode would always be "new" and the second step would get no design.
  const uint32_t hullId = uint32_t(plat::wtoi(hullList_->GetItemData(hullList_->GetSelected())));
  const bool changing = changing_;
  const ShipDesign design = design_;
  Hide();
  step2_.Show(name, hullId, changing ? &design : nullptr);
}

int32_t FormDesignNew::OnEvent(const std::u16string& name, const std::u16string&) {
  if (!back_) return 0;
  if (name == u"ResetDevice") {
    Place();
  } else if (name == u"BtDesign1Close Click") {
    // The design list gets this click as well and reopens itself. The order of the two does not
    // matter, since its Show hides the wizard and a second Hide finds nothing left to remove.
    Hide();
  } else if (name == u"BtDesign1Next Click") {
    Next();
  } else if (Vorn::WildcardMatch(name, u"Select ShipList item*")) {
    ShowHullInfo();
  } else if (Vorn::WildcardMatch(name, u"ShipList * MSWheel Up")) {
    hullList_->Scroll(-1);
  } else if (Vorn::WildcardMatch(name, u"ShipList * MSWheel Down")) {
    hullList_->Scroll(1);
  }
  return 0;
}

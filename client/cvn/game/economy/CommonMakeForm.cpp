/*
 * Builds a scrolling list of orders from a skin layout, paints its rows and turns mouse events
 * into game messages. Load must succeed before rows can be added or events handled. AddListItem
 * appends a row and, at the same index, its requirements, information and order; OnEvent later
 * reads the row number out of an event's name to reach these records. A click sends the order
 * directly, hands it to the ship-count dialog, or stores the row in pendingRow_ and opens a popup,
 * whose answer returns through OnEvent and leaves through SendPending. Show starts the pulse in
 * which OnTick rewrites the countdown labels, and Hide stops it.
 */
#include "client/cvn/game/economy/CommonMakeForm.h"

#include <ace/OS_NS_sys_time.h>

#include <cstdlib>

#include "client/cvn/engine/gui/GUIEditBox.h"
#include "client/cvn/engine/gui/GUILabel.h"
#include "client/cvn/engine/gui/GUIList.h"
#include "client/cvn/engine/gui/GUIPlane.h"
#include "client/cvn/engine/gui/GUI_CommonDialog.h"
#include "client/cvn/engine/gui/LayoutLoader.h"
#include "client/cvn/engine/render/DisplayState.h"
#include "client/cvn/engine/scene/SceneNode.h"
#include "client/cvn/engine/util/LanguageTable.h"
#include "client/cvn/engine/util/StringUtil.h"
#include "client/cvn/game/session/Game.h"
#include "client/cvn/game/session/GameHelpers.h"
#include "client/cvn/game/session/GameNet.h"
#include "client/cvn/game/shell/ClientApp.h"
#include "client/cvn/game/shell/ShellWindows.h"
#include "platform/text/Numbers.h"

namespace {

constexpr char16_t kLayout[] = u"Build.xml";
constexpr char16_t kListName[] = u"BuildingList";
constexpr char16_t kShipCountPrompt[] = u"SHIPB_INPUTNUM";
// Refusal texts searched in a hovered row's information, after "BUILD_UI_CANT0".
constexpr const char16_t* kRefusalKeys[] = {u"BUILD_UI_CANT1", u"BUILD_UI_CANT2", u"BUILD_UI_CANT3",
                                            u"BUILD_UI_CANT4", u"BUILD_UI_PFULL", u"BUILD_UI_CANT5",
                                            u"BUILD_UI_CANT6", u"BUILD_UI_CANT7"};

std::u16string Text(std::u16string_view key) {
  return Vorn::GetLanguageTable().GetText(key);
}

std::u16string Num(int64_t n) {
  return Vorn::Utf8ToWide(std::to_string(n));
}

// Thousands separated; a negative amount is a gain, shown as "+" and its size.
std::u16string Amount(int32_t v) {
  // Widened to 64 bits before the sign is turned, because the smallest int32_t has no positive
  // counterpart in 32 bits.
  return v < 0 ? u"+" + Vorn::FormatThousands64(-static_cast<int64_t>(v)) : Vorn::FormatThousands(v);
}

// The row number after the fixed parts of an event name; -1 unless it is a decimal number.
int32_t RowIn(const std::u16string& name, size_t prefix, size_t suffix) {
  // A shorter name would make the unsigned subtraction below wrap round. Example: "BuildingList
  // bt12 Click" has 23 characters; less the prefix of 15 and the suffix of 6, the two digits "12"
  // remain.
  if (name.size() < prefix + suffix) return -1;
  const std::u16string digits = name.substr(prefix, name.size() - prefix - suffix);
  // Nine digits are the most that fit whatever they are: 999999999 is below the int32_t limit,
  // while ten digits could exceed it.
  if (digits.empty() || digits.size() > 9) return -1;
  for (char16_t c : digits)
    if (c < u'0' || c > u'9') return -1;
  return plat::wtoi(digits);
}

// The sides are in the order AddImageRect is called with: left, right, top, bottom, not left, top,
// right, bottom.
struct ImageRect {
  const char16_t* file;
  int32_t left, right, top, bottom;
};
// Per kind and plane (bt, bta, btb): the shown image and the hover image (file null: none).
struct RowSkin {
  // The image index the shown picture is stored under, which also receives the transparency. Hover
  // pictures go to index 1, so a shown picture must not use that one.
  int32_t shownIndex;
  ImageRect shown[3];
  ImageRect hover[3];
  int32_t transparency;
};
constexpr char16_t kInterface[] = u"Img\\interface.png";
constexpr char16_t kInterface2[] = u"Img\\interface2.png";
constexpr RowSkin kSkins[3] = {
    // Available.
    {0,
     {{kInterface, 0, 256, 129, 151}, {kInterface, 0, 256, 151, 173}, {kInterface, 0, 32, 173, 195}},
     {{kInterface2, 0, 256, 66, 88}, {kInterface2, 0, 256, 88, 110}, {kInterface2, 32, 64, 44, 66}},
     60},
    // Refused.
    {3,
     {{kInterface, 0, 256, 195, 217}, {kInterface, 0, 256, 217, 239}, {kInterface, 32, 64, 173, 195}},
     {{nullptr, 0, 0, 0, 0}, {nullptr, 0, 0, 0, 0}, {nullptr, 0, 0, 0, 0}},
     40},
    // Running or queued.
    {0,
     {{kInterface2, 0, 256, 0, 22}, {kInterface2, 0, 256, 22, 44}, {kInterface2, 0, 32, 44, 66}},
     {{kInterface2, 0, 256, 154, 176}, {kInterface2, 0, 256, 176, 198}, {kInterface2, 96, 128, 44, 66}},
     60},
};

template <class T>
T* Child(Vorn::SceneNode* parent, const std::u16string& name) {
  // A null parent, a missing child and a child of another type all give null, so lookups can be
  // nested and checked once at the end.
  return parent ? dynamic_cast<T*>(parent->FindChild(name)) : nullptr;
}

void SetLabelText(Vorn::SceneNode* node, const std::u16string& text) {
  if (auto* label = dynamic_cast<Vorn::GUILabel*>(node)) label->SetText(text);
}

void HideNode(Vorn::SceneNode* node) {
  if (node) node->SetVisible(false);
}

}  // namespace

CommonMakeForm::CommonMakeForm() = default;

CommonMakeForm::~CommonMakeForm() = default;

void CommonMakeForm::Load() {
  // Done before the loaded_ check, so that every call closes both dialogs, not just the one that
  // loads the layout.
  if (Game* game = GetGame()) {
    game->BuildOper().Hide();
    game->ShipInput().Hide();
  }
  if (loaded_) return;
  ClientApp* app = GetApp();
  Vorn::SceneNode* root = app ? app->InterfaceRoot() : nullptr;
  // loaded_ is still false here, so a later call tries again once there is an interface root.
  if (!root) return;
  Vorn::LoadLayoutFile(root, app->Engine().SkinFolder() + kLayout);
  LayoutNodes nodes(kLayout);
  back_ = nodes.Need<Vorn::SceneNode>(root, u"BuildingBack");
  if (back_) back_->SetVisible(false);
  frame_ = nodes.Need<Vorn::SceneNode>(back_, u"frmBuilding");
  labCaption_ = nodes.Need<Vorn::GUILabel>(frame_, u"labCaption");
  list_ = nodes.Need<Vorn::GUIList>(frame_, kListName);
  reqList_ = nodes.Need<Vorn::GUIList>(frame_, u"ReqList");
  btEx_ = nodes.Need<Vorn::GUIPlane>(frame_, u"BtEx");
  labTip_ = nodes.Need<Vorn::SceneNode>(frame_, u"labTip");
  labInfo_ = nodes.Need<Vorn::GUILabel>(nodes.Need<Vorn::SceneNode>(frame_, u"picLabInfo"), u"labInfo");
  labBtEx_ = nodes.Need<Vorn::GUILabel>(btEx_, u"labbtEx1");
  if (!nodes.Complete()) {
    // The layout lacks what the screen needs (the check said which node): the screen stays
    // unloaded and acts on nothing.
    if (back_) root->RemoveChild(back_);
    // These would otherwise point into the tree just removed. Methods such as SetCaption and
    // ScrollList test only their own pointer, not loaded_, so null is what keeps them idle.
    back_ = frame_ = labTip_ = nullptr;
    btEx_ = nullptr;
    labCaption_ = labInfo_ = labBtEx_ = nullptr;
    list_ = reqList_ = nullptr;
    return;
  }
  btEx_->SetVisible(false);
  // Has to be set before the direct call below: OnEvent returns at once while it is false, and the
  // frame would not get its first position.
  loaded_ = true;
  OnEvent(u"ResetDevice", u"");
  Vorn::EventManager& events = Vorn::GetEventManager();
  for (const char16_t* name : {u"ResetDevice", u"CancelBuild", u"CancelBuild UnLoad", u"InputBuild",
                               u"InputBuild UnLoad", u"BtClose Click"})
    events.Register(name, this);
}

void CommonMakeForm::ClearLists() {
  if (!loaded_) return;
  labInfo_->SetText(u"");
  reqList_->Clear();
  list_->Clear();
  requirements_.clear();
  // The entries hold plain pointers to labels of the rows just cleared, so they must be gone
  // before the next OnTick writes to them.
  countdowns_.clear();
  infos_.clear();
  entries_.clear();
  // PopupOpen and Close both need popup_, so it is dropped only afterwards.
  if (PopupOpen()) popup_->Close();
  popup_ = nullptr;
  btEx_->Enable();
}

Vorn::SceneNode* CommonMakeForm::AddListItem(const std::u16string& title, const std::u16string& info,
                                             int32_t kind, bool showTitaniumHelium, int32_t titanium,
                                             int32_t helium, int32_t third, const ACE_Time_Value& end,
                                             const TechRequirements& requirements,
                                             const MakeListEntry& entry) {
  if (!loaded_) return nullptr;
  ClientApp* app = GetApp();
  const std::u16string skin = app ? app->Engine().SkinFolder() : u"";
  // The count before adding is the index of the new row: with three rows present the new one is
  // row 3, and its button is "BuildingList bt3".
  const std::u16string n = Num(list_->GetItemCount());
  const std::u16string list = kListName;
  Vorn::EventManager& events = Vorn::GetEventManager();
  for (const std::u16string& name :
       {u"Mouse Enter " + list + u" item" + n, list + u" bt" + n + u" Click",
        list + u" bt" + n + u" MSWheel Up", list + u" bt" + n + u" MSWheel Down",
        list + u" item" + n + u" MSWheel Up", list + u" item" + n + u" MSWheel Down"})
    events.Register(name, this);

  Vorn::SceneNode* item = list_->AddItem(title);
  if (!item) return nullptr;
  // Filled only once the row exists. All three vectors grow together, which keeps element n
  // belonging to row n; HasRow checks the size of entries_ alone and relies on this.
  requirements_.push_back(requirements);
  infos_.push_back(info);
  entries_.push_back(entry);

  Vorn::GUIPlane* planes[3] = {Child<Vorn::GUIPlane>(item, list + u" bt" + n),
                               Child<Vorn::GUIPlane>(item, list + u" bta" + n),
                               Child<Vorn::GUIPlane>(item, list + u" btb" + n)};
  Vorn::SceneNode* bt = planes[0];
  // The labels and icons are looked up below the bt plane under names such as "BuildingList
  // labti3". A missing one gives null and is skipped where it is used.
  auto part = [&](const char16_t* name) { return Child<Vorn::SceneNode>(bt, list + u" " + name + n); };
  Vorn::SceneNode* labti = part(u"labti");
  Vorn::SceneNode* labhe = part(u"labhe");
  auto* res3Icon = dynamic_cast<Vorn::GUIPlane*>(part(u"Res3Icon"));
  if (showTitaniumHelium) {
    if (res3Icon) res3Icon->AddImageRect(skin + kInterface, 0, 16, 240, 256, true, 0);
    SetLabelText(labti, Amount(titanium));
    SetLabelText(labhe, Amount(helium));
  } else {
    for (Vorn::SceneNode* node : {part(u"TiIcon"), part(u"HeIcon"), labti, labhe}) HideNode(node);
    if (res3Icon) res3Icon->AddImageRect(skin + kInterface, 48, 64, 240, 256, true, 0);
  }

  // A kind other than refused or running gets the available look.
  const RowSkin& look = kSkins[kind == kRefused ? 1 : kind == kRunning ? 2 : 0];
  for (int i = 0; i < 3; ++i) {
    Vorn::GUIPlane* plane = planes[i];
    if (!plane) continue;
    const ImageRect& s = look.shown[i];
    plane->AddImageRect(skin + s.file, s.left, s.right, s.top, s.bottom, true, look.shownIndex);
    const ImageRect& h = look.hover[i];
    if (h.file) plane->AddImageRect(skin + h.file, h.left, h.right, h.top, h.bottom, false, 1);
    plane->SetImageTransparency(look.shownIndex, look.transparency);
    // A refused row takes no clicks.
    if (kind == kRefused) plane->Disable();
  }

  SetLabelText(part(u"lab3res"), Amount(third));
  auto* labtime = dynamic_cast<Vorn::GUILabel*>(part(u"labtime"));
  // A zero end time means no countdown; the label is emptied so that AddEntry can put its action
  // text there.
  if (end == ACE_Time_Value::zero) {
    if (labtime) labtime->SetText(u"");
  } else if (labtime) {
    // Only rows with an end time add an element, so an index into countdowns_ is not a row number.
    // The text set next stays until the first OnTick replaces it.
    countdowns_.push_back({labtime, end});
    labtime->SetText(u"Building...");
  }
  return item;
}

Vorn::SceneNode* CommonMakeForm::AddEntry(const std::u16string& title, const std::u16string& info,
                                          int32_t kind, bool showTitaniumHelium, int32_t titanium,
                                          int32_t helium, int32_t third, const std::u16string& actionText,
                                          const TechRequirements& requirements, const MakeListEntry& entry) {
  // Read before the row is added, since AddListItem numbers the new row by the same count. Read
  // afterwards, it would name a row that does not exist.
  const int32_t n = list_ ? list_->GetItemCount() : 0;
  Vorn::SceneNode* item = AddListItem(title, info, kind, showTitaniumHelium, titanium, helium, third,
                                      ACE_Time_Value::zero, requirements, entry);
  const std::u16string list = kListName;
  // Has to follow AddListItem, which empties this label. No countdown was stored for the row, so
  // OnTick leaves the text alone. Without a row the nested lookups give null and nothing is
  // written.
  SetLabelText(Child<Vorn::SceneNode>(Child<Vorn::SceneNode>(item, list + u" bt" + Num(n)),
                                      list + u" labtime" + Num(n)),
               actionText);
  return item;
}

void CommonMakeForm::SetCaption(const std::u16string& text) {
  if (labCaption_) labCaption_->SetText(text);
}

void CommonMakeForm::SetExButtonText(const std::u16string& text) {
  if (labBtEx_) labBtEx_->SetText(text);
}

bool CommonMakeForm::IsVisible() const {
  return loaded_ && back_->IsVisible();
}

int32_t CommonMakeForm::GetListScrollPos() const {
  return list_ ? list_->GetScrollPos() : 0;
}

void CommonMakeForm::ScrollList(int32_t delta) {
  if (list_) list_->Scroll(delta);
}

void CommonMakeForm::Show() {
  if (loaded_) back_->SetVisible(true);
  SetInterval(1.0f);
}

void CommonMakeForm::Hide() {
  if (loaded_) back_->SetVisible(false);
  SetInterval(0.0f);
}

bool CommonMakeForm::PopupOpen() const {
  ClientApp* app = GetApp();
  // Searches by name instead of touching the dialog, which may already have ended itself. Callers
  // ask this before they call Close on popup_.
  return popup_ && app && app->InterfaceRoot() && app->InterfaceRoot()->FindChild(popupWindow_) != nullptr;
}

void CommonMakeForm::PlaceFrame() {
  const DisplayState& display = GetDisplayState();
  // The area left for the screen, in which the frame is centred. Example: a display of 1024 x 768
  // with back_ at x 0 leaves 806 x 717; a frame of 600 x 400 then goes to 403 - 300 = 103 and 358
  // - 200 = 158.
  const int32_t w = display.width - 218 - back_->GetX(), h = display.height - 51;
  frame_->SetPositionInt(w / 2 - int32_t(frame_->GetWidth()) / 2, h / 2 - int32_t(frame_->GetHeight()) / 2,
                         0);
  if (auto* plane = dynamic_cast<Vorn::GUIPlane*>(back_)) plane->SetImageSize(0, w, h);
}

int32_t CommonMakeForm::OnEvent(const std::u16string& name, const std::u16string& argument) {
  if (!loaded_) return 0;
  static const std::u16string kEnter = u"Mouse Enter BuildingList item";
  static const std::u16string kButton = u"BuildingList bt";
  if (name == u"ResetDevice") {
    PlaceFrame();
  } else if (name == u"BtClose Click") {
    Hide();
  } else if (Vorn::WildcardMatch(name, kEnter + u"*")) {
    // RowIn gives -1 for a name without a proper number, which HasRow then rejects, so a malformed
    // event does nothing.
    ShowRowDetails(RowIn(name, kEnter.size(), 0));
  } else if (Vorn::WildcardMatch(name, u"BuildingList bt* Click")) {
    ClickRow(RowIn(name, kButton.size(), std::u16string_view(u" Click").size()));
  } else if (Vorn::WildcardMatch(name, u"BuildingList * MSWheel Up")) {
    // The pattern covers the wheel over a row's item as well as over its button, both registered
    // in AddListItem.
    ScrollList(-1);
  } else if (Vorn::WildcardMatch(name, u"BuildingList * MSWheel Down")) {
    ScrollList(1);
  } else if (name == u"InputBuild") {
    popup_ = nullptr;
    const int32_t amount = plat::wtoi(argument);
    // An amount of zero, below zero or not a number sends nothing and keeps pendingRow_, so a
    // further answer can still send the order. HasRow is needed because the list may have been
    // emptied since the click.
    if (amount > 0 && HasRow(pendingRow_)) {
      const MakeListEntry& e = entries_[pendingRow_];
      // The order of the three values is part of the message: for argument 10, amount 25 and
      // second 0 the server receives 10, 25, 0.
      const int32_t body[3] = {e.argument, amount, e.second};
      SendPending(body, sizeof body);
    }
  } else if (name == u"CancelBuild") {
    popup_ = nullptr;
    // This event is the yes to any row's question, not just to a cancellation; a confirmed
    // research order comes through here too. It sends the argument alone, without an amount.
    if (HasRow(pendingRow_)) SendPending(&entries_[pendingRow_].argument, sizeof(int32_t));
    // Cleared even when nothing was sent, so a repeated confirmation finds no row.
    pendingRow_ = -1;
  } else if (name == u"InputBuild UnLoad" || name == u"CancelBuild UnLoad") {
    // The closing of a popup this one replaced arrives after it: only a closed one goes.
    if (!PopupOpen()) popup_ = nullptr;
  }
  return 0;
}

void CommonMakeForm::SendPending(const void* body, uint16_t length) {
  // Indexes without a check, so callers must have tested HasRow(pendingRow_). The row is forgotten
  // only after sending, because the command is read through it.
  SendGameMessage(entries_[pendingRow_].command, body, length);
  pendingRow_ = -1;
}

void CommonMakeForm::ShowRowDetails(int32_t row) {
  if (!HasRow(row)) return;
  const std::u16string& info = infos_[row];
  labInfo_->SetText(info);
  // Searched in place of info, since the positions found are used to colour the label's own
  // glyphs.
  const std::u16string shown = labInfo_->GetText();
  auto hit = [&](const char16_t* key) -> size_t {
    const std::u16string text = Text(key);
    // An empty text would be found at position 0 of any string, so it counts as absent. A match at
    // 0 is dropped as well: the red part has to have something before it.
    const size_t at = text.empty() ? std::u16string::npos : shown.find(text);
    return at != std::u16string::npos && at > 0 ? at : std::u16string::npos;
  };
  // Only the fallback. The first of kRefusalKeys that is found, in array order and not by place in
  // the text, takes over as the start of the red part.
  size_t from = hit(u"BUILD_UI_CANT0");
  for (const char16_t* key : kRefusalKeys) {
    const size_t at = hit(key);
    if (at != std::u16string::npos) {
      from = at;
      break;
    }
  }
  if (from != std::u16string::npos)
    labInfo_->SetGlyphColor(static_cast<int32_t>(from), static_cast<int32_t>(info.size()), 255, 0, 0);

  reqList_->Clear();
  const std::vector<RequirementLine>& lines = requirements_[row].lines;
  if (lines.empty()) reqList_->AddItem(Text(u"BUILD_UI_REQNO"));
  for (size_t i = 0; i < lines.size(); ++i) {
    Vorn::SceneNode* item = reqList_->AddItem(lines[i].text);
    // The numbering starts at 0 for each hovered row because the list was cleared above.
    Vorn::SceneNode* label = Child<Vorn::SceneNode>(item, u"ReqList lab" + Num(static_cast<int64_t>(i)));
    if (label && lines[i].unmet) label->SetColor(255, 0, 0);
  }
}

void CommonMakeForm::ClickRow(int32_t row) {
  if (!HasRow(row)) return;
  const MakeListEntry& e = entries_[row];
  // The order of the cases matters. A ship row may have a maximum of 6, and if the maximum were
  // tested first it would get the plain amount popup. Of the rest, a maximum of 0 leads to yes/no
  // and one of 60 to an amount from 1 to 60.
  if (e.prompt.empty()) {
    SendGameMessage(e.command, &e.argument, sizeof e.argument);
  } else if (e.prompt == kShipCountPrompt) {
    if (Game* game = GetGame())
      game->ShipInput().Show(static_cast<uint32_t>(e.argument), e.maximum, static_cast<uint32_t>(e.second));
  } else if (e.maximum < 1) {
    OpenPopup(row, u"Common_YesNo.xml", u"CancelBuild");
  } else {
    OpenPopup(row, u"Common_Input.xml", u"InputBuild");
    if (!popup_) return;
    if (Vorn::GUIEditBox* input = popup_->InputBox()) {
      // The box itself holds the number in range: 500 typed with a maximum of 60 becomes 60.
      // OnEvent checks only that the amount is above zero.
      input->SetNumberRange(1, e.maximum);
      input->MoveCaretToEnd();
    }
  }
}

void CommonMakeForm::OpenPopup(int32_t row, const std::u16string& layout, const std::u16string& id) {
  ClientApp* app = GetApp();
  if (!app || !app->InterfaceRoot()) return;
  // One popup at a time: a second click replaces the first.
  if (PopupOpen()) popup_->Close();
  // Replaces the row of an earlier popup, so the next answer counts for the row clicked last.
  pendingRow_ = row;
  // The id must be one of the event names OnEvent handles, both as it stands and with " UnLoad"
  // added.
  popup_ = Vorn::GUI_CommonDialog::ShowMessageBox(app->InterfaceRoot(), app->Engine().SkinFolder() + layout,
                                                  entries_[row].prompt, id, u"", u"");
  popupWindow_ = popup_ ? popup_->RootName() : u"";
}

void CommonMakeForm::OnTick(float) {
  // Read once, so that all labels are measured against the same moment.
  const ACE_Time_Value now = ACE_OS::gettimeofday();
  for (const TimedLabel& t : countdowns_) {
    // An end equal to now still shows as zero time left; the finished text needs the end to have
    // passed. Fractions are dropped, so 99.7 seconds left show as 99.
    if (t.end < now)
      t.label->SetText(Text(u"BUILD_FINISHED"));
    else
      t.label->SetText(FormatTimeLeft((t.end - now).sec()));
  }
}

// The system window.
#include "client/cvn/game/session/FormSystem.h"

#include <ace/OS_NS_sys_time.h>

#include "client/cvn/engine/gui/GUIEditBox.h"
#include "client/cvn/engine/gui/GUILabel.h"
#include "client/cvn/engine/gui/GUIList.h"
#include "client/cvn/engine/gui/GUI_CommonDialog.h"
#include "client/cvn/engine/gui/LayoutLoader.h"
#include "client/cvn/engine/render/DisplayState.h"
#include "client/cvn/engine/scene/SceneManager.h"
#include "client/cvn/engine/scene/SceneNode.h"
#include "client/cvn/engine/scene/Sprite.h"
#include "client/cvn/engine/util/HtmlLog.h"
#include "client/cvn/engine/util/LanguageTable.h"
#include "client/cvn/engine/util/Settings.h"
#include "client/cvn/engine/util/StringUtil.h"
#include "client/cvn/game/session/Game.h"
#include "client/cvn/game/session/GameHelpers.h"
#include "client/cvn/game/shell/ClientApp.h"
#include "client/cvn/game/shell/ShellWindows.h"
#include "include/common/CommandCodes.h"
#include "include/common/ProtocolConstants.h"
#include "platform/core/Utf.h"
#include "platform/shell/Shell.h"
#include "platform/text/Numbers.h"
#include "server/engine/MessageBlock.h"

namespace {

constexpr int kShowDefault = 10;  // the shell's default show mode

// One row of the activity list, in list order.
struct ActivityRow {
  // The id is what Purchase sends and what indexes amount_, timeLeft_ and price_. It is not the
  // row's position: id 5 is skipped, so row 5 has id 6 and row 14 has id 15.
  int32_t id;
  const char16_t* title;
  const char16_t* unit;     // null: the exchange rate text
  const char16_t* caption;  // of the row's button
  const char16_t* price;    // the price column at creation; null: empty (the exchange row)
  bool hasAmount;
  // Limits handed to the amount box. Rows without an amount leave them at 0, and nothing reads
  // them there.
  int32_t low, high;
  // Text the amount box starts with; null only where hasAmount is false, which KeepRowControls
  // tests before using it.
  const char16_t* first;
};

constexpr const char16_t* kDay = u"SYSTEM_HONODAY";
// UpdatePrice recognises hour rows by comparing this pointer, not the characters, so an hour row
// has to use this constant and not a literal of its own.
constexpr const char16_t* kHour = u"SYSTEM_HONHOUR";
constexpr const char16_t* kBuy = u"SYSTEM_BTHONAT";
constexpr const char16_t* kUse = u"SYSTEM_BTHONUS";
// The price column is looked up with a leading blank; the language table ignores blanks
// around a key.
constexpr const char16_t* kPerDay = u" SYSTEM_HONOC01";
constexpr const char16_t* kFixed = u" SYSTEM_HONOC08";
constexpr const char16_t* kPerHour = u" SYSTEM_HONOC11";

// The position in this table is the number in the control and event names, so UpdatePrice and
// Purchase index it with the number taken from an event. Moving a line changes which activity a
// button buys.
constexpr ActivityRow kActivityRows[FormSystem::kRows] = {
    {0, u"SYSTEM_HONOR01", kDay, kBuy, kPerDay, true, 1, 90, u"7"},
    {1, u"SYSTEM_HONOR02", kDay, kBuy, kPerDay, true, 1, 90, u"7"},
    {2, u"SYSTEM_HONOR03", kDay, kBuy, kPerDay, true, 1, 90, u"7"},
    {3, u"SYSTEM_HONOR04", kDay, kBuy, kPerDay, true, 1, 90, u"7"},
    {4, u"SYSTEM_HONOR05", kDay, kBuy, kPerDay, true, 1, 90, u"7"},
    {6, u"SYSTEM_HONOR07", kDay, kBuy, kPerDay, true, 1, 90, u"7"},
    {7, u"SYSTEM_HONOR10", kDay, kBuy, kPerDay, true, 1, 90, u"7"},
    {8, u"SYSTEM_HONOR08", kDay, kUse, kFixed, false, 0, 0, nullptr},
    {9, u"SYSTEM_HONOR09", kDay, kUse, kFixed, false, 0, 0, nullptr},
    {10, u"SYSTEM_HONOR11", kHour, kBuy, kPerHour, true, 1, 2160, u"5"},
    {11, u"SYSTEM_HONOR12", kHour, kBuy, kPerHour, true, 1, 2160, u"5"},
    {12, u"SYSTEM_HONOR13", kHour, kBuy, kPerHour, true, 1, 2160, u"5"},
    {13, u"SYSTEM_HONOR14", kHour, kBuy, kPerHour, true, 1, 2160, u"5"},
    {14, u"SYSTEM_HONOR15", kHour, kBuy, kPerHour, true, 1, 2160, u"5"},
    {15, u"SYSTEM_HONOR16", nullptr, u"SYSTEM_EXCHANG", nullptr, true, 1000, 900000, u"1000"},
};

// The two rows that use research points or nothing instead of an amount, and their fixed
// prices.
constexpr int32_t kCommanderRowId = 8;
constexpr int32_t kOtherFixedRowId = 9;
// Indexed by id minus kCommanderRowId: 80 for id 8, 130 for id 9. These are only displayed;
// Purchase does not compare anything with them.
constexpr int32_t kFixedPrices[] = {80, 130};

// Row backgrounds, alternating from the first row.
constexpr int32_t kOddRow[3] = {114, 114, 167};
constexpr int32_t kEvenRow[3] = {91, 91, 145};

std::u16string Text(const std::u16string& key) {
  return Vorn::GetLanguageTable().GetText(key);
}

// Narrows to 32 bits before formatting, so it suits row numbers, prices and points but not values
// that may exceed that range.
std::u16string Number(int64_t n) {
  return Vorn::IntToWString(static_cast<int32_t>(n));
}

template <class T>
T* Below(Vorn::SceneNode* parent, const std::u16string& name) {
  // The result is null both when the node is missing and when it has another type, so callers test
  // it before use.
  return dynamic_cast<T*>(FindNodeBelow(parent, name));
}

void SetLabel(Vorn::SceneNode* parent, const std::u16string& name, const std::u16string& text) {
  if (auto* label = Below<Vorn::GUILabel>(parent, name)) label->SetText(text);
}

void ShowNode(Vorn::SceneNode* parent, const std::u16string& name, bool shown) {
  if (Vorn::SceneNode* node = FindNodeBelow(parent, name)) node->SetVisible(shown);
}

// The text of the amount box as a decimal number (an empty box reads as 0).
int32_t Amount(const Vorn::GUIEditBox* box) {
  return box ? plat::wtoi(box->GetText()) : 0;
}

// The payment page: setting.ini [Web] PayPage.
std::u16string PaymentPage() {
  return Vorn::ReadSetting(u"Web", u"PayPage", plat::asciiToUtf16(cvn::kDefaultPaymentPage));
}

// The row number that follows the prefix of a row's event name.
int32_t RowOf(const std::u16string& name, std::u16string_view prefix) {
  // Callers have already matched the name against the prefix, so substr has something to cut. For
  // "BtSystemActive12 Click" the rest is "12 Click", which reads as 12.
  return plat::wtoi(name.substr(prefix.size()));
}

// The price of `amount` units of an activity; -1 for the rows without a price.
int32_t PriceOf(int32_t id, int32_t amount) {
  static constexpr int32_t kFirst[] = {65, 60, 55, 50, 45, 40, 35};
  static constexpr int32_t kOtherDays[] = {37, 35, 33, 31, 29, 27, 25};
  static constexpr int32_t kHours[] = {50, 48, 45, 43, 40};
  static constexpr int32_t kLongHours[] = {160, 154, 144, 138, 128};
  // Entry amount - 1 is used from 1 up to one less than the table size; anything else, 0 included,
  // takes the last entry, so no amount can index outside the table.
  auto pick = [amount](const auto& table) {
    const int32_t last = static_cast<int32_t>(std::size(table)) - 1;
    return amount >= 1 && amount <= last ? table[amount - 1] : table[last];
  };
  switch (id) {
    case 0:
      return pick(kFirst);
    case 1:
    case 2:
    case 3:
    case 4:
    case 6:
    case 7:
      return pick(kOtherDays);
    case 10:
    case 11:
    case 12:
    case 13:
      return pick(kHours);
    case 14:
      return pick(kLongHours);
    // Ids 8 and 9 have fixed prices and id 15 shows the exchange rate; -1 makes UpdatePrice leave
    // their text alone.
    default:
      return -1;
  }
}

void ShowNotice(const std::u16string& text) {
  ClientApp* app = GetApp();
  if (!app || !app->InterfaceRoot()) return;
  Vorn::GUI_CommonDialog::ShowMessageBox(app->InterfaceRoot(), app->Engine().SkinFolder() + u"Common.xml",
                                         text, u"");
}

}  // namespace

// Registration happens before any layout is loaded, so these events can arrive while the node
// pointers are null, and the handlers have to allow for that.
FormSystem::FormSystem() {
  Vorn::EventManager& events = Vorn::GetEventManager();
  for (const char16_t* name : {u"ResetDevice", u"BtSystemClose Click", u"BtSystemLogout Click",
                               u"BtSystemReplay Click", u"BtSystemSetHead Click", u"BtSystemBuy Click",
                               u"BtSystemDetails0 Click", u"InputFace", u"InputFace UnLoad"})
    events.Register(name, this);
  // Here n is a row position, not an activity id. Rows 7 and 8 have no amount and row 14 has no
  // price, so they get no change event.
  for (int32_t n = 0; n < kRows; ++n) {
    events.Register(u"BtSystemActive" + Number(n) + u" Click", this);
    // The rows whose amount has a price.
    if (n <= 6 || (n >= 9 && n <= 13)) events.Register(u"zeSystemActiveDay" + Number(n) + u" Change", this);
  }
}

FormSystem::~FormSystem() = default;

bool FormSystem::IsVisible() const {
  return back_ && back_->IsVisible();
}

void FormSystem::Show() {
  // Hide clears back_, so the first Show after a Hide loads a fresh layout. Load leaves it null
  // when there is no interface root or the layout is incomplete, which the second test catches.
  if (!back_) Load();
  if (!back_) return;
  ShowPortrait();
  ShowHonourAndTimes();
  back_->SetVisible(true);
}

void FormSystem::Load() {
  ClientApp* app = GetApp();
  Vorn::SceneNode* root = app ? app->InterfaceRoot() : nullptr;
  if (!root) return;
  Vorn::LoadLayoutFile(root, app->Engine().SkinFolder() + u"System2.xml");
  // All the required nodes are looked up first and Complete is asked once, before any of them is
  // used.
  LayoutNodes nodes(u"System2.xml");
  back_ = nodes.Need<Vorn::SceneNode>(root, u"SystemBack");
  window_ = nodes.Need<Vorn::SceneNode>(back_, u"frmSystem");
  portrait_ = nodes.Need<Vorn::SceneNode>(nodes.Need<Vorn::SceneNode>(window_, u"picLabSystemHead"),
                                          u"imgSystemHead");
  tip_ = nodes.Need<Vorn::GUILabel>(window_, u"labTip");
  activityPanel_ = nodes.Need<Vorn::SceneNode>(window_, u"picLabSystemActive");
  list_ = nodes.Need<Vorn::GUIList>(activityPanel_, u"pointlist");
  if (!nodes.Complete()) {
    // The layout is not what the window needs: the loader or the check said why.
    Hide();
    return;
  }
  if (Vorn::SceneNode* ad = activityPanel_->FindChild(u"labSystemAD")) ad->SetVisible(false);
  BuildRows();
  // Looked up after the completeness check, so it may stay null without stopping the window;
  // ShowHonourAndTimes tests it.
  honour_ = nodes.Need<Vorn::GUILabel>(activityPanel_, u"labSystemActivePoint");
  // Needs the finished rows, because it reads their tags and looks for controls by row number.
  KeepRowControls();
  if (!app->Engine().HotKeyRegistered()) {
    tip_->SetText(Text(u"SYSTEM_TIP_NBO"));
    tip_->SetColor(255, 0, 0);
  }
  // Called directly so that a newly loaded window is placed for the current display without
  // waiting for a device reset.
  OnEvent(u"ResetDevice", u"");
}

void FormSystem::BuildRows() {
  Vorn::EventManager& events = Vorn::GetEventManager();
  // Read once for each load, so a rate that changes later appears only after the window has been
  // hidden and shown again. Without a session it is 0.
  const int32_t rate = GetGame() ? GetGame()->ExchangeRate() : 0;
  for (const ActivityRow& r : kActivityRows) {
    // Taken before the row is added, so it is the new row's index from zero and the suffix of its
    // control names. The later GetItemCount calls return one more.
    const int32_t n = list_->GetItemCount();
    Vorn::SceneNode* row = list_->AddItem(u"pointlist" + Number(n));
    if (!row) continue;
    const std::u16string index = Number(n);
    // The tag carries the activity id to KeepRowControls, which uses it to get from list position
    // to id.
    row->Tag() = Number(r.id);
    // The count already includes this row: it is 1 for the first, which therefore gets kOddRow.
    const int32_t* colour = list_->GetItemCount() % 2 ? kOddRow : kEvenRow;
    if (auto* plane = dynamic_cast<Vorn::GUIPlane*>(row))
      plane->SetImageColor(0, colour[0], colour[1], colour[2]);
    // Only the first row shows its details button, matching the single BtSystemDetails0 event that
    // is registered.
    ShowNode(row, u"BtSystemDetails" + index, list_->GetItemCount() == 1);
    // The exchange row has no unit and shows the rate instead: with a rate of 25 this is "25%",
    // which is then appended to its price text.
    const std::u16string unit = r.unit ? Text(r.unit) : Number(rate) + u"%";
    SetLabel(row, u"labSystemH" + index, Text(r.title));
    SetLabel(FindNodeBelow(row, u"BtSystemActive" + index), u"labbtclose1", Text(r.caption));
    if (!r.price)
      SetLabel(row, u"labSystemC" + index, Text(u"SYSTEM_HONOC16") + unit);
    else {
      SetLabel(row, u"labSystemC" + index, Text(r.price));
      SetLabel(row, u"labSystemDay" + index, unit);
    }
    for (const char16_t* part : {u"eimgSystemActiveDay", u"zeSystemActiveDay", u"labSystemDay"})
      ShowNode(row, part + index, r.hasAmount);
    if (!r.hasAmount) ShowNode(row, u"labSystemL" + index, false);
    events.Register(u"picLabSystemH" + index + u" MSWheel Up", this);
    events.Register(u"picLabSystemH" + index + u" MSWheel Down", this);
  }
}

// Stores the controls by activity id, since the player record keeps its end times by id while the
// layout names controls by row.
void FormSystem::KeepRowControls() {
  for (int32_t i = 0; i < list_->GetItemCount(); ++i) {
    Vorn::SceneNode* row = list_->GetItem(i);
    if (!row) continue;
    const int32_t id = plat::wtoi(row->Tag());
    // The tag becomes an array index below, so ids outside the arrays are passed over.
    if (id < 0 || id >= kIds) continue;
    const std::u16string index = Number(i);
    price_[id] = Below<Vorn::GUILabel>(row, u"labSystemC" + index);
    // Ids 8 and 9 keep only their price label; their amount_ and timeLeft_ entries stay null.
    if (id == kCommanderRowId || id == kOtherFixedRowId) continue;
    amount_[id] = Below<Vorn::GUIEditBox>(row, u"zeSystemActiveDay" + index);
    timeLeft_[id] = Below<Vorn::GUILabel>(row, u"labSystemL" + index);
  }
  // Ranges and first amounts; each amount posts its change, which fills its price.
  for (const ActivityRow& r : kActivityRows) {
    if (!r.hasAmount || !amount_[r.id]) continue;
    amount_[r.id]->SetNumberRange(r.low, r.high);
    // The resulting change event reaches UpdatePrice, which reads amount_ and price_; both were
    // filled by the loop above. In row 0 the starting 7 turns the price into 35 a day.
    amount_[r.id]->SetText(r.first);
  }
  // Relies on the two fixed-price ids being adjacent: k = 0 is id 8 with 80, k = 1 is id 9 with
  // 130.
  for (int32_t k = 0; k < 2; ++k)
    if (Vorn::GUILabel* price = price_[kCommanderRowId + k])
      price->SetText(Number(kFixedPrices[k]) + Text(u"SYSTEM_HONOC08"));
}

void FormSystem::ShowPortrait() {
  if (!portrait_) return;
  // The old picture goes first, so the portrait stays empty if no new one can be made.
  portrait_->RemoveAllSprites();
  ClientApp* app = GetApp();
  Game* game = GetGame();
  if (!app || !game) return;
  const CommanderRecord& own = game->Commanders().Get(app->Player().commanderId);
  // Waiting for the record may have dispatched a message that ended the window.
  if (!portrait_) return;
  std::unique_ptr<Vorn::Sprite> face = MakeCommanderPortrait(own);
  if (!face) return;
  Vorn::SceneManager& scene = Vorn::GetSceneManager();
  // The portrait node took its old sprite along; a name left elsewhere is freed first.
  if (scene.HasSprite(u"SystemMyFaceImg")) scene.RemoveSprite(u"SystemMyFaceImg");
  // release() hands the sprite to the scene manager; the local pointer no longer frees it.
  if (Vorn::Sprite* sprite = scene.AddSprite(u"SystemMyFaceImg", face.release()))
    portrait_->AttachSprite(sprite);
}

void FormSystem::ShowHonourAndTimes() {
  ClientApp* app = GetApp();
  if (!activityPanel_ || !app) return;
  const PlayerRecord& player = app->Player();
  if (honour_) honour_->SetText(Text(u"SYSTEM_HONORPO") + u" " + Number(player.honourPoints));
  const int64_t now = ACE_OS::gettimeofday().sec();
  for (int32_t id = 0; id < kIds; ++id) {
    // Id 5 has no row, ids 8 and 9 keep no label, and the exchange, id 15, does not run for a
    // time.
    if (id == 5 || id == kCommanderRowId || id == kOtherFixedRowId || id == 15 || !timeLeft_[id]) continue;
    const int64_t end = player.effectEnds[id].seconds;
    // An effect that ends exactly now counts as over and clears the label. With 7500 seconds left
    // the text shows two hours and five minutes. It is worked out only when Show runs and does not
    // count down by itself.
    timeLeft_[id]->SetText(end > now ? Text(u"SYSTEM_HONLEFT") + u" " + FormatTimeLeft(end - now) : u"");
  }
}

void FormSystem::Hide() {
  if (back_) {
    if (Vorn::SceneNode* root = GetApp() ? GetApp()->InterfaceRoot() : nullptr) root->RemoveChild(back_);
  }
  // Every pointer into the removed layout is dropped together. A null back_ is also what makes the
  // next Show load again, and calling Hide with nothing loaded is allowed.
  back_ = window_ = portrait_ = activityPanel_ = nullptr;
  tip_ = honour_ = nullptr;
  list_ = nullptr;
  amount_.fill(nullptr);
  timeLeft_.fill(nullptr);
  price_.fill(nullptr);
  // A dialog whose window went has ended already; its pointer is kept until its unload
  // event arrives, but it must not be closed again.
  if (PortraitDialogOpen()) portraitDialog_->Close();
  replays_.Hide();
}

// Tests the pointer only for null and then looks for the window by its stored name, so a dialog
// object that has already deleted itself is never dereferenced.
bool FormSystem::PortraitDialogOpen() const {
  ClientApp* app = GetApp();
  return portraitDialog_ && app && app->InterfaceRoot() &&
         app->InterfaceRoot()->FindChild(portraitDialogWindow_) != nullptr;
}

int32_t FormSystem::OnEvent(const std::u16string& name, const std::u16string& argument) {
  if (name == u"ResetDevice") {
    if (!back_) return 0;
    const DisplayState& display = GetDisplayState();
    // The area left of a 218 pixel strip and above a 51 pixel one. At 1024 by 768 with back_ at x
    // 0 it is 806 by 717, so the window is centred on 403, 358.
    const int32_t w = display.width - 218 - back_->GetX(), h = display.height - 51;
    window_->SetPositionInt(w / 2 - int32_t(window_->GetWidth()) / 2,
                            h / 2 - int32_t(window_->GetHeight()) / 2, 0);
    if (auto* plane = dynamic_cast<Vorn::GUIPlane*>(back_)) plane->SetImageSize(0, w, h);
  } else if (Vorn::WildcardMatch(name, u"picLabSystemH* MSWheel Up")) {
    if (list_) list_->Scroll(-1);
  } else if (Vorn::WildcardMatch(name, u"picLabSystemH* MSWheel Down")) {
    if (list_) list_->Scroll(1);
  } else if (name == u"BtSystemLogout Click") {
    LogOut();
    // This object was deleted during LogOut, so no member may be touched from here on.
    return 1;
  } else if (name == u"BtSystemSetHead Click") {
    AskPortraitAddress();
  } else if (name == u"InputFace") {
    TakePortraitAddress(argument);
  } else if (name == u"InputFace UnLoad") {
    portraitDialog_ = nullptr;
  } else if (name == u"BtSystemReplay Click") {
    // Has to come before the replay list is shown, because Hide hides that list as well.
    Hide();
    replays_.Show();
  } else if (name == u"BtSystemBuy Click") {
    plat::shellOpen(u"open", PaymentPage(), u"", kShowDefault);
  } else if (name == u"BtSystemDetails0 Click") {
    ShowNotice(Text(u"SYSTEM_WN_HON1"));
  } else if (name == u"BtSystemClose Click") {
    Hide();
  } else if (Vorn::WildcardMatch(name, u"zeSystemActiveDay* Change")) {
    UpdatePrice(RowOf(name, u"zeSystemActiveDay"));
  } else if (Vorn::WildcardMatch(name, u"BtSystemActive* Click")) {
    Purchase(RowOf(name, u"BtSystemActive"));
  }
  return 0;
}

void FormSystem::UpdatePrice(int32_t row) {
  if (row < 0 || row >= kRows) return;
  const ActivityRow& r = kActivityRows[row];
  // A missing or empty box counts as 0, for which PriceOf returns the last table entry.
  const int32_t price = PriceOf(r.id, Amount(amount_[r.id]));
  if (price < 0 || !price_[r.id]) return;
  price_[r.id]->SetText(Number(price) + Text(r.unit == kHour ? u"SYSTEM_HONOC11" : u"SYSTEM_HONOC01"));
}

// Takes one of three ways: rows with an amount send it with their id, id 8 first checks research
// points, and id 9 sends its option at once.
void FormSystem::Purchase(int32_t row) {
  ClientApp* app = GetApp();
  if (row < 0 || row >= kRows || !app) return;
  const ActivityRow& r = kActivityRows[row];
  if (r.hasAmount) {
    Vorn::GUIEditBox* box = amount_[r.id];
    if (!box) return;
    const int32_t amount = Amount(box);
    // Nothing is sent for an empty or zero amount; the focus goes to the box so the player can
    // enter one.
    if (amount <= 0) {
      box->Focus();
      return;
    }
    // The amount comes first, then the activity id: 5000 in row 14 sends 5000 and 15. The
    // displayed price is not part of the message.
    const int32_t body[2] = {amount, r.id};
    app->Network().Send(Vorn::MakeMessage(cmd::kActivity, sizeof body, body));
  } else if (r.id == kCommanderRowId) {
    const PlayerRecord& player = app->Player();
    // Starts at 1 for the player's own commander and adds each used slot; zero ids are empty.
    // Three further commanders at a cost of 100 need 400 points.
    int64_t commanders = 1;
    for (int32_t id : player.commanderIds) commanders += id != 0;
    // In 64 bits: a server's cost times 81 commanders must not overflow.
    const int64_t cost = int64_t(GetGame() ? GetGame()->Round().commanderCost : 0) * commanders;
    // Having exactly the cost is enough.
    if (player.researchPoints < cost) {
      std::u16string text = Text(u"NWDE_WN_RESNEN");
      // Uses std::to_string because Number would cut the 64-bit cost to 32 bits.
      Vorn::ReplaceString(text, u"%rp", Vorn::Utf8ToWide(std::to_string(cost)), 0);
      ShowNotice(text);
      return;
    }
    // The option value tells the two fixed rows apart: 0 for id 8, 1 for id 9.
    app->Network().Send(Vorn::MakeMessage(cmd::kSystemOption, 4, int32_t(0)));
  } else {
    app->Network().Send(Vorn::MakeMessage(cmd::kSystemOption, 4, int32_t(1)));
  }
}

void FormSystem::AskPortraitAddress() {
  ClientApp* app = GetApp();
  if (!app || !app->InterfaceRoot()) return;
  Vorn::GUI_CommonDialog* dialog = Vorn::GUI_CommonDialog::ShowMessageBox(
      app->InterfaceRoot(), app->Engine().SkinFolder() + u"Common_Input.xml", Text(u"SYSTEM_IF_CAVT"),
      u"InputFace");
  portraitDialog_ = dialog;
  // Kept as a copy, so PortraitDialogOpen can still ask for the window after the dialog object is
  // gone.
  portraitDialogWindow_ = dialog->RootName();
  Vorn::GUIEditBox* input = dialog->InputBox();
  if (!input) return;
  input->SetMaxChars(kMaxPortraitAddress);
  std::u16string address;
  if (Game* game = GetGame()) {
    const CommanderRecord& own = game->Commanders().Get(app->Player().commanderId);
    const char16_t* field = own.portraitAddress;
    // The search is bounded by the field's size, so an address that fills the field without a
    // terminating zero is still read correctly.
    address.assign(field, std::find(field, field + std::size(own.portraitAddress), u'\0'));
  }
  // Waiting for the record may have dispatched a message that closed the dialog.
  if (!PortraitDialogOpen()) return;
  // The box belongs to the dialog, so it is filled only after the check above. A commander without
  // an address gets the start of one to complete.
  input->SetText(address.empty() ? u"http://" : address);
}

void FormSystem::TakePortraitAddress(const std::u16string& entered) {
  // 256 characters still pass, 257 do not. The check stands here as well as in the input box
  // because the text arrives as an event argument.
  if (entered.size() > kMaxPortraitAddress) return;
  const std::u16string text = entered.empty() ? u" " : entered;
  const bool accepted =
      Vorn::WildcardMatch(text, u"http://*.*") || Vorn::WildcardMatch(text, u"ftp://*.*") || text == u" ";
  if (!accepted) return;
  if (ClientApp* app = GetApp()) app->Network().Send(Vorn::MakeWStringMessage(cmd::kPortraitAddress, text));
  portraitDialog_ = nullptr;
}

void FormSystem::LogOut() {
  Vorn::GetHtmlLog().Notice(u"Login Server断开.");
  // Disconnecting quietly before the session is deleted keeps the usual notice about a closed
  // connection from following a log-out.
  if (ClientApp* app = GetApp()) app->Network().DisconnectQuietly();
  // The session owns this window, so the window goes with it. The function is static and uses no
  // member, which lets it carry on to the title screen.
  delete GetGame();
  ReturnToTitleScreen();
}

// The galaxy map's warp list.
#include "client/cvn/game/maps/FormWarpList.h"

#include <algorithm>

#include "client/cvn/engine/gui/GUILabel.h"
#include "client/cvn/engine/gui/GUIList.h"
#include "client/cvn/engine/gui/GUIPlane.h"
#include "client/cvn/engine/gui/LayoutLoader.h"
#include "client/cvn/engine/scene/SceneNode.h"
#include "client/cvn/engine/util/LanguageTable.h"
#include "client/cvn/engine/util/StringUtil.h"
#include "client/cvn/game/maps/Galaxy.h"
#include "client/cvn/game/session/GameHelpers.h"
#include "client/cvn/game/shell/ClientApp.h"
#include "client/cvn/net/records/RecordText.h"
#include "client/cvn/net/records/RecordValues.h"
#include "platform/core/Clock.h"

namespace {

std::u16string Num(int64_t n) {
  const std::string s = std::to_string(n);
  return std::u16string(s.begin(), s.end());
}

int64_t Now() {
  return plat::clock().timeOfDay().sec;
}

}  // namespace

FormWarpList::FormWarpList(Galaxy& galaxy) : galaxy_(galaxy) {}

FormWarpList::~FormWarpList() = default;

// Works once: a found panel makes later calls return at once, while a failed attempt leaves panel_
// null, so a later call tries again.
void FormWarpList::Build(Vorn::SceneNode* parent) {
  if (panel_ || !parent) return;
  if (ClientApp* app = GetApp()) Vorn::LoadLayoutFile(parent, app->Engine().SkinFolder() + u"WarpList.xml");
  panel_ = parent->FindChild(u"WarpList");
  if (!panel_) return;
  list_ = dynamic_cast<Vorn::GUIList*>(panel_->FindChild(u"lstWarp"));
  returnButton_ = dynamic_cast<Vorn::GUIPlane*>(panel_->FindChild(u"btWarpReturn"));
  // Only the button is registered here; the events of the rows follow as AddFleet creates them.
  Vorn::GetEventManager().Register(u"btWarpReturn Click", this);
  // The button stays inert until a row is selected.
  if (returnButton_) returnButton_->Disable();
  panel_->SetVisible(false);
  SetInterval(1.0f);
}

// An empty list is not shown even when asked for, while hiding works in either case.
void FormWarpList::Show(bool shown) {
  if (!panel_) return;
  if (!shown)
    panel_->SetVisible(false);
  else if (!entries_.empty())
    panel_->SetVisible(true);
}

bool FormWarpList::IsVisible() const {
  return panel_ && panel_->IsVisible();
}

// Keeps entries_ and the rows of the list in step: the same index means the same fleet in both,
// and OnEvent and RemoveAt rely on it.
void FormWarpList::AddFleet(const FleetRecord& fleet) {
  const int32_t row = int32_t(entries_.size());
  if (list_) {
    // The list item has to exist before WriteRow, which looks for the labels inside it.
    list_->AddItem(records::FieldText(fleet.name));
    // The first row takes back any scrolling left from earlier rows: at position 4 it scrolls by
    // -4.
    if (list_->GetItemCount() == 1) list_->Scroll(-list_->GetScrollPos());
  }
  entries_.push_back(Entry{
      fleet.warpArrival, records::FieldText(galaxy_.GetStarSystem(records::RouteTarget(fleet)).name), fleet});
  WriteRow(row, Now());
  Subscribe(row);
  Show(true);
}

// Finds the row by fleet id and rewrites it in place, so the order of the rows stays the same. A
// fleet that is not listed is ignored.
void FormWarpList::UpdateFleet(const FleetRecord& fleet) {
  for (size_t row = 0; row < entries_.size(); ++row) {
    Entry& entry = entries_[row];
    if (entry.fleet.id != fleet.id) continue;
    entry.fleet = fleet;
    entry.arrival = fleet.warpArrival;
    entry.destination = records::FieldText(galaxy_.GetStarSystem(records::RouteTarget(fleet)).name);
    WriteRow(int32_t(row), Now());
    return;
  }
}

// Removes the row from the list and from entries_ at the same index; dropping only one would pair
// the later rows with the wrong fleets.
void FormWarpList::RemoveAt(int32_t row) {
  if (row < 0 || size_t(row) >= entries_.size()) return;
  if (list_) list_->RemoveItem(row);
  entries_.erase(entries_.begin() + row);
  // The rows below moved up and were built again from the template: their texts follow.
  const int64_t now = Now();
  for (size_t r = 0; r < entries_.size(); ++r) WriteRow(int32_t(r), now);
  if (entries_.empty()) Show(false);
}

void FormWarpList::OnTick(float) {
  // Read once, so that all rows count down from the same second.
  const int64_t now = Now();
  for (size_t r = 0; r < entries_.size(); ++r)
    if (Vorn::GUILabel* time = RowLabel(u"labtime", int32_t(r)))
      time->SetText(FormatTimeLeft(SecondsLeft(entries_[r].arrival, now)));
}

// Selecting a row only enables the button; the button's click then acts on the row selected at
// that moment. The wheel events come from the rows and scroll the list by one.
int32_t FormWarpList::OnEvent(const std::u16string& name, const std::u16string&) {
  if (Vorn::WildcardMatch(name, u"Select lstWarp item*")) {
    if (list_ && list_->GetSelected() >= 0 && returnButton_) returnButton_->Enable();
  } else if (name == u"btWarpReturn Click") {
    const int32_t row = list_ ? list_->GetSelected() : -1;
    // Covers both no selection (-1) and a row of the list that has no entry.
    if (row < 0 || size_t(row) >= entries_.size()) return Vorn::kEventContinue;
    // A copy: starting the warp hides this list and may change its rows.
    const FleetRecord fleet = entries_[size_t(row)].fleet;
    const int32_t next = galaxy_.GetWarpNextSystem(fleet.id);
    // Only a system index above 0 starts a warp; otherwise the click has no effect.
    if (next > 0) galaxy_.BeginWarp(next, fleet);
  } else if (Vorn::WildcardMatch(name, u"lstWarp * MSWheel Up")) {
    if (list_) list_->Scroll(-1);
  } else if (Vorn::WildcardMatch(name, u"lstWarp * MSWheel Down")) {
    if (list_) list_->Scroll(1);
  }
  return Vorn::kEventContinue;
}

// An arrival of 1000 gives 60 at 940 and 0 at 1200; a difference beyond 64 bits is cut to
// INT64_MAX.
int64_t FormWarpList::SecondsLeft(int64_t arrival, int64_t now) {
  // Wide: a server's arrival may lie anywhere in 64 bits.
  const __int128 left = static_cast<__int128>(arrival) - now;
  return left <= 0 ? 0 : left > INT64_MAX ? INT64_MAX : int64_t(left);
}

// The row number is part of the label's name: the time label of row 3 is "lstWarp labtime3",
// looked up inside that row's item.
Vorn::GUILabel* FormWarpList::RowLabel(const char16_t* kind, int32_t row) const {
  if (!list_ || row < 0 || row >= list_->GetItemCount()) return nullptr;
  Vorn::SceneNode* item = list_->GetItem(row);
  const std::u16string name = u"lstWarp " + std::u16string(kind) + Num(row);
  return dynamic_cast<Vorn::GUILabel*>(item ? item->FindChild(name) : nullptr);
}

std::u16string FormWarpList::TargetText(int32_t row) const {
  Vorn::GUILabel* label = RowLabel(u"labtarget", row);
  return label ? label->GetText() : std::u16string();
}

std::u16string FormWarpList::TimeText(int32_t row) const {
  Vorn::GUILabel* label = RowLabel(u"labtime", row);
  return label ? label->GetText() : std::u16string();
}

// Fills the target and the time from the entry. A label that is not there is skipped, so this also
// works before Build.
void FormWarpList::WriteRow(int32_t row, int64_t now) {
  if (row < 0 || size_t(row) >= entries_.size()) return;
  const Entry& entry = entries_[size_t(row)];
  if (Vorn::GUILabel* target = RowLabel(u"labtarget", row))
    target->SetText(Vorn::GetLanguageTable().GetText(u"WARP_DESTINATI") + u" " + entry.destination);
  if (Vorn::GUILabel* time = RowLabel(u"labtime", row))
    time->SetText(FormatTimeLeft(SecondsLeft(entry.arrival, now)));
}

// The names carry the row number, such as "Select lstWarp item2", and must fit the wildcard
// patterns in OnEvent.
void FormWarpList::Subscribe(int32_t row) {
  Vorn::EventManager& events = Vorn::GetEventManager();
  const std::u16string item = u"lstWarp item" + Num(row);
  events.Register(u"Select " + item, this);
  events.Register(item + u" MSWheel Up", this);
  events.Register(item + u" MSWheel Down", this);
}

// The warp list of the galaxy map: one row per fleet of the player in warp with its name,
// its destination and the time left until it arrives, counting down once a second in
// real time. A row's return button re-plans that fleet's warp from the next system it
// reaches. The galaxy owns the list and feeds it from the fleets it tracks.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "client/cvn/engine/core/EventManager.h"
#include "client/cvn/engine/core/Pulse.h"
#include "include/common/WorldRecords.h"

namespace Vorn {
class SceneNode;
class GUIList;
class GUILabel;
class GUIPlane;
}  // namespace Vorn
class Galaxy;

class FormWarpList : public Vorn::Pulse, public Vorn::EventBase {
 public:
  struct Entry {
    int64_t arrival = 0;  // local time, seconds
    std::u16string destination;
    FleetRecord fleet{};
  };

  explicit FormWarpList(Galaxy& galaxy);
  ~FormWarpList() override;

  // Loads "WarpList.xml" of the skin under the parent once, with the return button inert
  // and the panel hidden, and starts the countdown.
  void Build(Vorn::SceneNode* parent);
  // Hiding always works; showing only while the list has rows.
  void Show(bool shown);
  bool IsVisible() const;
  void AddFleet(const FleetRecord& fleet);
  // Nothing for a fleet without a row.
  void UpdateFleet(const FleetRecord& fleet);
  void RemoveAt(int32_t row);

  void OnTick(float elapsedSeconds) override;
  int32_t OnEvent(const std::u16string& name, const std::u16string& argument) override;

  const std::vector<Entry>& Entries() const { return entries_; }
  Vorn::GUIList* List() const { return list_; }
  // The texts of a row's destination and time labels, empty for a row that is not there.
  std::u16string TargetText(int32_t row) const;
  std::u16string TimeText(int32_t row) const;

  // The seconds left from `now` until `arrival`, 0 once it has passed.
  static int64_t SecondsLeft(int64_t arrival, int64_t now);

 private:
  Vorn::GUILabel* RowLabel(const char16_t* kind, int32_t row) const;
  void WriteRow(int32_t row, int64_t now);
  void Subscribe(int32_t row);

  Galaxy& galaxy_;
  Vorn::SceneNode* panel_ = nullptr;
  Vorn::GUIList* list_ = nullptr;
  Vorn::GUIPlane* returnButton_ = nullptr;
  std::vector<Entry> entries_;
};

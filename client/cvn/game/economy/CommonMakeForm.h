// The construction screen ("Build.xml"): one framed list of offers (research, nation
// research, ship production) with what each costs and requires, a requirement list, an
// information label, an extra button and the countdown of running items. A row's click
// sends its order at once, or after a yes/no question, an amount or the ship-count dialog.
// The list fills of ConstructionLists.h put it into a mode and fill it. The game session
// owns one for the whole session.
#pragma once

#include <ace/Time_Value.h>

#include <cstdint>
#include <string>
#include <vector>

#include "client/cvn/engine/core/EventManager.h"
#include "client/cvn/engine/core/Pulse.h"
#include "client/cvn/game/economy/TechRequirements.h"

namespace Vorn {
class GUI_CommonDialog;
class GUILabel;
class GUIList;
class GUIPlane;
class SceneNode;
}  // namespace Vorn

// The order behind a row.
struct MakeListEntry {
  uint16_t command = 0;
  int32_t argument = 0;  // technology id, design id or queue index
  int32_t second = 0;    // third value of the amount order; the planet id of ship rows
  // Empty: sent at once; "SHIPB_INPUTNUM": the ship-count dialog; else a yes/no question.
  std::u16string prompt;
  int32_t maximum = 0;  // at least 1: an amount 1..maximum is asked for first
};

// A row's time label counting down to the end time.
struct TimedLabel {
  Vorn::GUILabel* label = nullptr;
  ACE_Time_Value end;
};

class CommonMakeForm : public Vorn::EventBase, public Vorn::Pulse {
 public:
  enum Mode : int32_t { kBuildings = 1, kDemolition = 2, kResearch = 3, kNationResearch = 4, kShips = 5 };
  // Row kinds: the skins, and whether the row takes clicks.
  enum Kind : int32_t { kAvailable = 0, kRefused = 1, kRunning = 2 };

  CommonMakeForm();
  ~CommonMakeForm() override;

  // Closes the build confirmation and ship-count dialogs; loads the layout on first use.
  void Load();
  // Empties both lists, the rows' records and the information label; closes an open popup.
  void ClearLists();
  // Adds a row; a non-zero end time makes its time label count down.
  Vorn::SceneNode* AddListItem(const std::u16string& title, const std::u16string& info, int32_t kind,
                               bool showTitaniumHelium, int32_t titanium, int32_t helium, int32_t third,
                               const ACE_Time_Value& end, const TechRequirements& requirements,
                               const MakeListEntry& entry);
  // Adds a row without a countdown whose time label shows the action text.
  Vorn::SceneNode* AddEntry(const std::u16string& title, const std::u16string& info, int32_t kind,
                            bool showTitaniumHelium, int32_t titanium, int32_t helium, int32_t third,
                            const std::u16string& actionText, const TechRequirements& requirements,
                            const MakeListEntry& entry);

  void SetCaption(const std::u16string& text);
  void SetExButtonText(const std::u16string& text);
  Vorn::GUIPlane* GetExButton() const { return btEx_; }
  Vorn::SceneNode* GetTipLabel() const { return labTip_; }
  void SetMode(int32_t mode) { mode_ = mode; }
  int32_t GetMode() const { return mode_; }
  bool IsVisible() const;
  int32_t GetListScrollPos() const;
  void ScrollList(int32_t delta);
  // Shown: the countdown ticks every second; hidden: it stops.
  void Show();
  void Hide();

  int32_t OnEvent(const std::u16string& name, const std::u16string& argument) override;
  void OnTick(float elapsedSeconds) override;

  // For the lists and their tests.
  Vorn::GUIList* List() const { return list_; }
  Vorn::GUIList* RequirementList() const { return reqList_; }
  Vorn::GUILabel* InfoLabel() const { return labInfo_; }
  const std::vector<MakeListEntry>& Entries() const { return entries_; }
  const std::vector<std::u16string>& Infos() const { return infos_; }
  const std::vector<TechRequirements>& Requirements() const { return requirements_; }
  int32_t PendingRow() const { return pendingRow_; }
  bool PopupOpen() const;

 private:
  void PlaceFrame();
  void ShowRowDetails(int32_t row);
  void ClickRow(int32_t row);
  void OpenPopup(int32_t row, const std::u16string& layout, const std::u16string& id);
  void SendPending(const void* body, uint16_t length);
  bool HasRow(int32_t row) const { return row >= 0 && static_cast<size_t>(row) < entries_.size(); }

  // Layout nodes, null until loaded.
  Vorn::SceneNode* frame_ = nullptr;
  Vorn::GUILabel* labCaption_ = nullptr;
  Vorn::SceneNode* back_ = nullptr;
  Vorn::GUIList* list_ = nullptr;
  Vorn::GUILabel* labInfo_ = nullptr;
  Vorn::GUIList* reqList_ = nullptr;
  Vorn::GUIPlane* btEx_ = nullptr;
  Vorn::GUILabel* labBtEx_ = nullptr;
  Vorn::SceneNode* labTip_ = nullptr;
  bool loaded_ = false;
  int32_t mode_ = kBuildings;
  // Per row, element n for row n.
  std::vector<TechRequirements> requirements_;
  std::vector<TimedLabel> countdowns_;
  std::vector<std::u16string> infos_;
  std::vector<MakeListEntry> entries_;
  int32_t pendingRow_ = -1;
  // The open popup, known by its window's name: the dialog ends itself when its window
  // goes, before its unload event arrives.
  Vorn::GUI_CommonDialog* popup_ = nullptr;
  std::u16string popupWindow_;
};

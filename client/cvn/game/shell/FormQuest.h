// The quest window of the game session: lists the open quests with a read or unread icon,
// asks the server for a quest's detail when one is selected (command 277), shows the
// detail the server returns as a layout document (command 115) and sends the quest's
// action (command 276). Read quests are remembered per account in "cache.ini" (section
// "quest"); the main screen's quest icon blinks while an open quest is unread. A character
// stands at the window's lower left and blinks.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "client/cvn/engine/core/EventManager.h"
#include "client/cvn/engine/core/Pulse.h"
#include "client/cvn/net/OOLogic.h"
#include "include/common/QuestRecords.h"

namespace Vorn {
class GUIButton;
class GUILabel;
class GUIList;
class SceneNode;
}  // namespace Vorn

class FormQuest : public Vorn::CmdDispatch, public Vorn::EventBase, public Vorn::Pulse {
 public:
  FormQuest();
  ~FormQuest() override;

  // Replaces the quests; a shown list stays as it is.
  void SetQuests(const std::vector<QuestRecord>& quests) { quests_ = quests; }
  const std::vector<QuestRecord>& Quests() const { return quests_; }
  // Loads "Quest.xml" and shows the window with the open quests.
  void Show();
  // Removes the layout.
  void Hide();
  bool IsShown() const { return back_ != nullptr; }

  // Whether an open quest has exactly this name.
  bool HasOpenQuestFor(const std::u16string& name) const;
  // Whether the first open quest of this name (or the id -1 when there is none) is read.
  bool IsQuestRead(const std::u16string& name) const;

  int OnCommand(uint16_t code, ACE_Message_Block* block) override;
  int32_t OnEvent(const std::u16string& name, const std::u16string& argument) override;
  // The eye closes for a tenth of a second every two to four seconds.
  void OnTick(float elapsedSeconds) override;

  // Read flags of the account's "cache.ini": "1" once the quest was selected.
  static bool ReadFlag(int32_t questId);
  static void WriteFlag(int32_t questId);

 private:
  void FillList();
  void PlaceCharacter();
  void OnSelect();
  void OnDetail(ACE_Message_Block* block);
  // Shows and animates the main screen's quest icon while an open quest is unread.
  void UpdateQuestIcon() const;
  static void SetIcon(Vorn::GUIList* list, int32_t index, bool read);

  Vorn::SceneNode* window_ = nullptr;
  Vorn::GUILabel* caption_ = nullptr;
  Vorn::SceneNode* back_ = nullptr;
  Vorn::GUIList* list_ = nullptr;
  Vorn::GUILabel* info_ = nullptr;
  Vorn::GUIButton* action_ = nullptr;
  Vorn::GUILabel* actionLabel_ = nullptr;
  Vorn::SceneNode* infoPanel_ = nullptr;
  Vorn::SceneNode* infoContent_ = nullptr;
  Vorn::SceneNode* detail_ = nullptr;
  Vorn::SceneNode* character_ = nullptr;
  Vorn::SceneNode* eye_ = nullptr;
  std::vector<QuestRecord> quests_;
  int32_t selected_ = -1;
};

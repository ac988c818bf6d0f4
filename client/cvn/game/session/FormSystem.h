// The in-game system window: the player's portrait and honour points, and the honour
// activities the player buys for days or hours (one row exchanges an amount at the rate
// the server announced), each with its price and the time it still runs. From it the
// player sets the portrait's web address, logs out to the title screen, opens the replay
// list, the payment web page and an explanation. The game session owns one for the
// whole session.
#pragma once

#include <array>
#include <cstdint>
#include <string>

#include "client/cvn/engine/core/EventManager.h"
#include "client/cvn/game/shell/FormReplays.h"

namespace Vorn {
class GUIEditBox;
class GUILabel;
class GUIList;
class GUI_CommonDialog;
class SceneNode;
}  // namespace Vorn

class FormSystem : public Vorn::EventBase {
 public:
  // Rows of the activity list and activity ids (id 5 does not exist).
  static constexpr int32_t kRows = 15;
  static constexpr int32_t kIds = 16;
  // The longest portrait address the server takes.
  static constexpr size_t kMaxPortraitAddress = 256;

  FormSystem();
  ~FormSystem() override;

  // Loads "System2.xml" on first use, then shows the portrait, the honour points and the
  // times left.
  void Show();
  // Unloads the layout, closes a pending portrait dialog and hides the replay list.
  void Hide();
  bool IsVisible() const;

  // 1 after a log-out: the session, and this window with it, no longer exists.
  int32_t OnEvent(const std::u16string& name, const std::u16string& argument) override;

  FormReplays& Replays() { return replays_; }
  Vorn::GUIList* List() const { return list_; }

 private:
  void Load();
  void BuildRows();
  void KeepRowControls();
  void ShowPortrait();
  void ShowHonourAndTimes();
  void UpdatePrice(int32_t row);
  void Purchase(int32_t row);
  void AskPortraitAddress();
  void TakePortraitAddress(const std::u16string& text);
  bool PortraitDialogOpen() const;
  // Ends the session and opens a new title screen; this window is gone afterwards.
  static void LogOut();

  Vorn::SceneNode* back_ = nullptr;
  Vorn::SceneNode* window_ = nullptr;
  Vorn::SceneNode* portrait_ = nullptr;
  Vorn::GUILabel* tip_ = nullptr;
  Vorn::SceneNode* activityPanel_ = nullptr;
  Vorn::GUIList* list_ = nullptr;
  Vorn::GUILabel* honour_ = nullptr;
  std::array<Vorn::GUIEditBox*, kIds> amount_{};
  std::array<Vorn::GUILabel*, kIds> timeLeft_{};
  std::array<Vorn::GUILabel*, kIds> price_{};
  FormReplays replays_;
  // The pending portrait dialog, known by its window's name: the dialog deletes itself
  // when its window goes, before its unload event reaches this window.
  Vorn::GUI_CommonDialog* portraitDialog_ = nullptr;
  std::u16string portraitDialogWindow_;
};

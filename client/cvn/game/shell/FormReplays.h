// The replay list: every "*.frp" file of the program folder's "\Replays" whose header is a
// replay's, one row each with the battle's star system; the chosen one plays in the game
// session's battle view. The title screen and the system window each own one and show it
// from a button; on the title screen, which has no session, the title screen plays the
// replay itself on the same play event.
#pragma once

#include <cstdint>
#include <string>

#include "client/cvn/engine/core/EventManager.h"

namespace Vorn {
class GUIList;
class SceneNode;
}  // namespace Vorn

class FormReplays : public Vorn::EventBase {
 public:
  FormReplays();
  ~FormReplays() override;

  // Builds the window on first use, fills the list from the folder and shows it.
  void Show();
  // Removes the window; the next Show builds it again.
  void Hide();
  bool IsBuilt() const { return back_ != nullptr; }
  Vorn::GUIList* List() const { return list_; }

  int32_t OnEvent(const std::u16string& name, const std::u16string& argument) override;

 private:
  void AddRow(const std::u16string& path);

  Vorn::SceneNode* back_ = nullptr;
  Vorn::SceneNode* form_ = nullptr;
  Vorn::GUIList* list_ = nullptr;
};

// The component catalogue: every component the server knows (but the hidden ones) with
// its picture, name and costs, the name in red when the player's technologies do not
// allow it yet; selecting a component shows its description, weight, supply use and
// requirements. Read-only; its close button returns to the design list.
#pragma once

#include <cstdint>
#include <string>

#include "client/cvn/engine/core/EventManager.h"

namespace Vorn {
class GUILabel;
class GUIList;
class SceneNode;
}  // namespace Vorn

class FormComplist : public Vorn::EventBase {
 public:
  FormComplist();
  ~FormComplist() override;

  void Show();
  void Hide();
  bool IsShown() const { return back_ != nullptr; }
  void FillComponentList();

  int32_t OnEvent(const std::u16string& name, const std::u16string& argument) override;

 private:
  void ShowDetails();

  Vorn::SceneNode* back_ = nullptr;
  Vorn::SceneNode* window_ = nullptr;
  Vorn::GUIList* list_ = nullptr;
  Vorn::GUIList* requirements_ = nullptr;
  Vorn::GUILabel* info_ = nullptr;
};

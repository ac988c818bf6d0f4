// The hull catalogue: every hull the server knows (but the hidden ones) with its picture,
// name and costs, the name in red when the player's technologies do not allow it yet;
// selecting a hull shows its values and its requirements. Read-only; its close button
// returns to the design list.
#pragma once

#include <cstdint>
#include <string>

#include "client/cvn/engine/core/EventManager.h"

namespace Vorn {
class GUILabel;
class GUIList;
class SceneNode;
}  // namespace Vorn

class FormShiplist : public Vorn::EventBase {
 public:
  FormShiplist();
  ~FormShiplist() override;

  void Show();
  void Hide();
  bool IsShown() const { return back_ != nullptr; }
  void FillHullList();

  int32_t OnEvent(const std::u16string& name, const std::u16string& argument) override;

 private:
  void ShowDetails();

  Vorn::SceneNode* back_ = nullptr;
  Vorn::SceneNode* window_ = nullptr;
  Vorn::GUIList* list_ = nullptr;
  Vorn::GUIList* requirements_ = nullptr;
  Vorn::GUILabel* info_ = nullptr;
  Vorn::GUILabel* info2_ = nullptr;
  Vorn::GUILabel* infoB_ = nullptr;
  Vorn::GUILabel* infoB2_ = nullptr;
};

// The first step of the design wizard: the player picks one of the hulls the technologies
// allow and names the design; Next checks the name and the choice and opens the second
// step. A change of a stored design starts with its name and hull.
#pragma once

#include <cstdint>
#include <string>

#include "client/cvn/engine/core/EventManager.h"
#include "client/cvn/game/fleet/FormDesignNew2.h"
#include "include/common/CommanderRecords.h"

namespace Vorn {
class GUIEditBox;
class GUILabel;
class GUIList;
class GUIPlane;
class SceneNode;
}  // namespace Vorn

class FormDesignNew : public Vorn::EventBase {
 public:
  static constexpr uint32_t kNameLimit = 10;

  FormDesignNew();
  ~FormDesignNew() override;

  // Opens the step for a new design (none) or the change of a stored design, which is
  // copied and never written.
  void Show(const ShipDesign* design);
  // Closes this step and the second.
  void Hide();
  bool IsShown() const { return back_ != nullptr; }

  int32_t OnEvent(const std::u16string& name, const std::u16string& argument) override;

  FormDesignNew2& Step2() { return step2_; }

 private:
  void Place();
  void FillHullList();
  void ShowHullInfo();
  void Next();

  bool changing_ = false;
  alignas(8) ShipDesign design_{};

  Vorn::SceneNode* back_ = nullptr;
  Vorn::SceneNode* window_ = nullptr;
  Vorn::GUIList* hullList_ = nullptr;
  Vorn::GUILabel* caption_ = nullptr;
  Vorn::GUIEditBox* nameEdit_ = nullptr;
  Vorn::GUILabel* info_ = nullptr;
  Vorn::GUILabel* info2_ = nullptr;
  Vorn::GUILabel* infoB_ = nullptr;
  Vorn::GUILabel* infoB2_ = nullptr;
  Vorn::GUIPlane* picture_ = nullptr;

  FormDesignNew2 step2_;
};

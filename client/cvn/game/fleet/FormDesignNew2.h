// The second step of the design wizard: the components the player may install beside the
// components installed on a working copy of the design, moved between the two lists by
// buttons, double clicks and dragging; the statistics, costs and remaining capacity after
// every change; and the submit, which sends the design as a new one (command 151) or as
// the change of the stored one (153, or 154 while Ctrl is held) and returns to the design
// list.
#pragma once

#include <cstdint>
#include <string>

#include "client/cvn/engine/core/EventManager.h"
#include "include/common/CommanderRecords.h"

namespace Vorn {
class GUIButton;
class GUILabel;
class GUIList;
class SceneNode;
}  // namespace Vorn

class FormDesignNew2 : public Vorn::EventBase {
 public:
  // Drag sources and the list under the pointer.
  enum ListKind : int32_t { kNoList = 0, kCatalogue = 1, kInstalled = 2 };

  FormDesignNew2();
  ~FormDesignNew2() override;

  // Opens the step for a design of that name on that hull: a new one (no stored design) or
  // the change of the stored one, which is copied and never written.
  void Show(const std::u16string& name, uint32_t hullId, const ShipDesign* stored);
  // Closes the step; a drag in progress ends with it.
  void Hide();
  bool IsShown() const { return back_ != nullptr; }

  int32_t OnEvent(const std::u16string& name, const std::u16string& argument) override;

  // The design the submit would send.
  const ShipDesign& WorkingDesign() const { return working_; }

 private:
  void Place();
  void FillLists();
  void RefreshStats();
  int32_t Capacity() const;
  int32_t SpaceLeft() const;
  uint32_t SelectedId(Vorn::GUIList* list) const;
  void Install();
  void Remove();
  void ReselectInstalled(int32_t row);
  void ShowComponentInfo(bool fromCatalogue);
  void Submit();
  void StartDrag(ListKind source);
  void MoveDragNode();
  void Drop();
  void EndDrag();

  bool changing_ = false;
  alignas(8) ShipDesign stored_{};
  alignas(8) ShipDesign working_{};
  uint32_t hullId_ = 0;

  Vorn::SceneNode* back_ = nullptr;
  Vorn::SceneNode* window_ = nullptr;
  Vorn::GUIList* compList_ = nullptr;
  Vorn::GUIList* shipCompList_ = nullptr;
  Vorn::GUIButton* install_ = nullptr;
  Vorn::GUILabel* caption_ = nullptr;
  Vorn::GUILabel* spaceLeft_ = nullptr;
  Vorn::GUILabel* componentInfo_ = nullptr;
  Vorn::GUILabel* statNames_ = nullptr;
  Vorn::GUILabel* statValues_ = nullptr;
  Vorn::GUILabel* titanium_ = nullptr;
  Vorn::GUILabel* helium_ = nullptr;
  Vorn::GUILabel* population_ = nullptr;
  Vorn::GUILabel* titaniumShare_ = nullptr;
  Vorn::GUILabel* heliumShare_ = nullptr;
  Vorn::GUILabel* populationShare_ = nullptr;

  bool dragging_ = false;
  ListKind dragSource_ = kNoList;
  ListKind pointerList_ = kNoList;
  Vorn::SceneNode* dragNode_ = nullptr;
};

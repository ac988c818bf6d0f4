// Option buttons: buttons with a selected state, grouped so that at most one option of
// a group is selected (radio buttons, tab headers). The group's leader names its
// members (siblings under the same parent, the layout's Party elements) and carries out
// every group operation asked of a member. Group index 0 is the leader, 1 to n the
// members in ascending order of their names. A check-box option is unselected again by
// a second click. Selection changes post "SelectBefore <name>", "Select <name>" and
// "UnSelect <name>", delivered at once.
#pragma once

#include <cstdint>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "client/cvn/engine/gui/GUIButton.h"

class TiXmlElement;

namespace Vorn {

class GUIOptional : public GUIButton {
 public:
  GUIOptional();
  ~GUIOptional() override;

  // Hovering and pressing do not change the look of a selected or disabled option.
  void ShowImage(const std::u16string& suffix) override;
  void HideImage(const std::u16string& suffix) override;

  virtual void UnselectAll();
  // The sibling of that name joins this option's group; one that does not exist yet is
  // found at the first group operation after it does.
  virtual void JoinGroup(const std::u16string& name);
  virtual bool IsSelected() const { return selected_; }
  virtual void Select();
  virtual void UnSelect();
  virtual int32_t GetSelectedIndex();
  virtual void SelectIndex(int32_t index);
  virtual GUIOptional* GetMember(int32_t index);

  void SetCheckBox(bool on) { checkBox_ = on; }
  bool IsCheckBox() const { return checkBox_; }
  // The leader of this option's group (itself for a leader or an option alone).
  GUIOptional* Leader();

  EventBase* Enable() override;
  EventBase* Disable() override;
  int32_t OnEvent(const std::u16string& name, const std::u16string& argument) override;

 private:
  GUIOptional* Sibling(const std::u16string& name) const;
  // The members present now, in name order; each found is told its leader.
  std::vector<GUIOptional*> Members();
  // The group operations as the leader carries them out (never forwarded further, so a
  // layout whose options name each other cannot loop).
  void LeadUnselectAll();
  int32_t LeadGetSelectedIndex();
  GUIOptional* LeadGetMember(int32_t index);
  void EnableSelf();
  void DisableSelf();

  bool selected_ = false;
  // Members by name; each is looked up among the siblings when used, so that a member
  // declared later in the layout, or one that went, is handled.
  std::set<std::u16string> members_;
  std::u16string leader_;  // empty for a leader or an option alone
  bool checkBox_ = false;
  std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);  // false once destruction began
};

// The layout's Optional attributes and children: check="true" makes a check box; each
// Party with a name joins that option to the group.
void ReadOptionalProperties(GUIOptional* control, TiXmlElement* element, const std::u16string& layoutName);

}  // namespace Vorn

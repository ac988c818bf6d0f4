// Option buttons.
#include "client/cvn/engine/gui/GUIOptional.h"

#include <tinyxml.h>

#include "client/cvn/engine/xml/LayoutAttributes.h"

namespace Vorn {

// Keeps at most one option of a named group selected and tells listeners of each change. Selection
// and index calls go through Leader() to the Lead methods, which walk members_, a set of sibling
// names resolved when used. Clicks reach OnEvent as the bound word c_d, lead to Select or
// UnSelect, and then pass to the plane's own action words. Selection events run their listeners
// inside the call, so code that continues afterwards holds a copy of alive_ and tests it.
GUIOptional::GUIOptional() = default;

GUIOptional::~GUIOptional() {
  *alive_ = false;
}

void GUIOptional::ShowImage(const std::u16string& suffix) {
  if (!selected_ && enabled_) GUIButton::ShowImage(suffix);
}

void GUIOptional::HideImage(const std::u16string& suffix) {
  if (!selected_ && enabled_) GUIButton::HideImage(suffix);
}

// ---- the group -------------------------------------------------------------------------

GUIOptional* GUIOptional::Sibling(const std::u16string& name) const {
  return parent_ && !name.empty() ? dynamic_cast<GUIOptional*>(parent_->FindChild(name)) : nullptr;
}

GUIOptional* GUIOptional::Leader() {
  // The remembered name is resolved on each call, so a leader that has been removed falls through
  // to the search below.
  if (GUIOptional* leader = Sibling(leader_)) return leader;
  // Not told yet (declared after its leader, which has not run a group operation since):
  // the sibling that names this option leads it.
  if (parent_) {
    for (const auto& [name, child] : parent_->Children()) {
      auto* option = dynamic_cast<GUIOptional*>(child.get());
      // The test against this keeps an option that lists itself from being taken as its own
      // leader.
      if (option && option != this && option->members_.count(name_)) {
        leader_ = name;
        return option;
      }
    }
  }
  return this;
}

std::vector<GUIOptional*> GUIOptional::Members() {
  std::vector<GUIOptional*> found;
  for (const std::u16string& name : members_) {
    if (GUIOptional* member = Sibling(name)) {
      if (member != this) member->leader_ = name_;
      // An option that lists itself still takes an index: r2 with members r1 and r2 is both index
      // 0 and index 2.
      found.push_back(member);
    }
  }
  return found;
}

void GUIOptional::JoinGroup(const std::u16string& name) {
  members_.insert(name);
  if (GUIOptional* member = Sibling(name); member && member != this) member->leader_ = name_;
}

void GUIOptional::UnselectAll() {
  Leader()->LeadUnselectAll();
}

void GUIOptional::LeadUnselectAll() {
  const std::shared_ptr<bool> alive = alive_;
  if (selected_) UnSelect();
  if (!*alive) return;
  for (const std::u16string& name : members_) {
    // Looked up one by one: an "UnSelect" listener may remove options.
    GUIOptional* member = Sibling(name);
    if (member && member != this) {
      member->leader_ = name_;
      if (member->selected_) member->UnSelect();
    }
    // Tested before the loop advances, because members_ goes with the option.
    if (!*alive) return;
  }
}

int32_t GUIOptional::GetSelectedIndex() {
  return Leader()->LeadGetSelectedIndex();
}

int32_t GUIOptional::LeadGetSelectedIndex() {
  if (selected_) return 0;
  // With members optM and optZ and optZ selected, optM raises the index to 2, which is returned.
  // Names without a sibling use up no index.
  int32_t index = 1;
  for (GUIOptional* member : Members()) {
    if (member->selected_) return index;
    ++index;
  }
  return -1;
}

GUIOptional* GUIOptional::GetMember(int32_t index) {
  return Leader()->LeadGetMember(index);
}

GUIOptional* GUIOptional::LeadGetMember(int32_t index) {
  if (index == 0) return this;
  const std::vector<GUIOptional*> members = Members();
  // The negative test comes first, since the cast would turn -1 into a huge size. With two
  // members, 2 gives members[1] and 3 gives null.
  if (index < 0 || size_t(index) > members.size()) return nullptr;
  return members[index - 1];
}

void GUIOptional::SelectIndex(int32_t index) {
  GUIOptional* leader = Leader();
  const std::shared_ptr<bool> leaderAlive = leader->alive_;
  const bool wasEnabled = leader->enabled_;
  // A disabled group is enabled for the change and disabled again afterwards. Only the leader's
  // state is remembered, and that decides for the whole group.
  if (!wasEnabled) leader->Enable();
  if (GUIOptional* option = leader->LeadGetMember(index)) option->Select();
  if (!wasEnabled && *leaderAlive) leader->Disable();
}

void GUIOptional::Select() {
  if (selected_) return;
  const std::shared_ptr<bool> alive = alive_;
  UnselectAll();
  if (!*alive) return;
  const std::u16string name = name_;
  EventManager& events = GetEventManager();
  events.Post(u"SelectBefore " + name, {}, true);
  if (!*alive) return;
  // Set between the two events: "SelectBefore" listeners still see the option unselected, "Select"
  // listeners see it selected.
  selected_ = true;
  events.Post(u"Select " + name, {}, true);
}

void GUIOptional::UnSelect() {
  // Cleared before posting, and nothing of the option is touched afterwards, as a listener may
  // remove it.
  selected_ = false;
  GetEventManager().Post(u"UnSelect " + name_, {}, true);
}

// ---- enabled state ---------------------------------------------------------------------

void GUIOptional::EnableSelf() {
  if (selected_) {
    // A selected option keeps its look.
    EventBase::Enable();
    // GUIButton::Enable is bypassed here, so the flag has to be set by hand.
    enabled_ = true;
  } else {
    GUIButton::Enable();
  }
}

void GUIOptional::DisableSelf() {
  if (selected_) {
    EventBase::Disable();
    enabled_ = false;
  } else {
    GUIButton::Disable();
  }
}

EventBase* GUIOptional::Enable() {
  EnableSelf();
  // Walks this option's own members_, not the leader's, so a call on a plain member changes that
  // member alone.
  for (GUIOptional* member : Members())
    if (member != this) member->EnableSelf();
  return this;
}

EventBase* GUIOptional::Disable() {
  DisableSelf();
  for (GUIOptional* member : Members())
    if (member != this) member->DisableSelf();
  return this;
}

int32_t GUIOptional::OnEvent(const std::u16string& name, const std::u16string& argument) {
  const std::vector<std::u16string> words = BoundActions(name);
  const std::shared_ptr<bool> alive = alive_;
  for (const std::u16string& word : words) {
    if (word == u"Enable") {
      Enable();
    } else if (word == u"Disable") {
      Disable();
    } else if (word == u"c_d") {
      if (checkBox_ && selected_)
        UnSelect();
      else
        Select();
    }
    // The selection's listeners run at once and may have removed the option.
    if (!*alive) return kEventStop;
  }
  // The same event's words run again in the plane, where c_d marks the press that a later c_u
  // turns into a click.
  return RunPlaneActions(name, argument, nullptr);
}

void ReadOptionalProperties(GUIOptional* control, TiXmlElement* element, const std::u16string&) {
  if (!control || !element) return;
  control->SetCheckBox(FlagAttribute(element, "check"));
  for (TiXmlElement* party = element->FirstChildElement("Party"); party;
       party = party->NextSiblingElement("Party"))
    if (party->Attribute("name")) control->JoinGroup(WideAttribute(party, "name"));
}

}  // namespace Vorn

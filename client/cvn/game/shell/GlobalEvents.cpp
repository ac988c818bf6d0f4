// The global key bindings.
#include "client/cvn/game/shell/GlobalEvents.h"

#include "client/cvn/engine/input/Keyboard.h"
#include "client/cvn/engine/render/TidewellD3D.h"
#include "client/cvn/engine/scene/SceneManager.h"
#include "client/cvn/engine/util/Settings.h"
#include "client/cvn/engine/util/StringUtil.h"
#include "platform/keys/Keys.h"
#include "platform/win/Window.h"

namespace {

// The action and, for a movement, its direction flag, of each setting in table order.
struct ActionOf {
  const char16_t* action;
  char16_t flag;  // T, B, L or R for a movement, 0 for a button
};
// Entry i belongs to setting i of Setting::kInputBindings, so both tables must keep the same
// order. Neighbouring pairs name one action twice, once for each of its two sources.
constexpr ActionOf kActions[] = {
    {u"MoveUp", u'T'},   {u"MoveUp", u'T'},    {u"MoveDown", u'B'},  {u"MoveDown", u'B'}, {u"MoveLeft", u'L'},
    {u"MoveLeft", u'L'}, {u"MoveRight", u'R'}, {u"MoveRight", u'R'}, {u"LPage1", 0},      {u"LPage1", 0},
    {u"LPage2", 0},      {u"LPage2", 0},       {u"Attack", 0},       {u"Attack", 0},      {u"Cancel", 0},
    {u"Cancel", 0},      {u"Special", 0},      {u"Special", 0},      {u"Menu", 0},        {u"Menu", 0},
    {u"RPage1", 0},      {u"RPage1", 0},       {u"RPage2", 0},       {u"RPage2", 0},      {u"Select", 0},
    {u"Select", 0},      {u"Start", 0},        {u"Start", 0},
};
// This catches a missing or extra entry only; two swapped entries still compile and bind the wrong
// actions.
static_assert(std::size(kActions) == Setting::kInputBindings.size());

// Decides the event suffix in both bind methods: a joystick button reports "JoyB1 Down", a key "L
// Key Down".
bool IsJoystickButton(const std::u16string& source) {
  return WildcardMatch(source, u"JoyB*");
}

// Without a keyboard object Alt counts as not held, so the Alt shortcuts do nothing.
bool AltHeld() {
  Vorn::CKeyboard* keyboard = Vorn::GetKeyboard();
  return keyboard && keyboard->IsKeyDown(plat::kVkMenu);
}

}  // namespace

// The three system keys are registered directly because OnEvent handles them outside bindings_.
// Settings are read only here, so a changed setting needs a new object. The device is kept by
// reference and must outlive this one.
GlobalEvents::GlobalEvents(Vorn::TidewellD3D& device) : device_(device) {
  Vorn::EventManager& events = Vorn::GetEventManager();
  events.Register(u"F4 Key Down", this);
  events.Register(u"Enter Key Down", this);
  events.Register(u"Prnt Scrn Key Up", this);
  for (size_t i = 0; i < Setting::kInputBindings.size(); ++i) {
    const std::u16string source = ReadSetting(Setting::kInputBindings[i]);
    if (kActions[i].flag)
      BindMovement(source, kActions[i].action, kActions[i].flag);
    else
      BindButton(source, kActions[i].action);
  }
}

GlobalEvents::~GlobalEvents() = default;

void GlobalEvents::Add(const std::u16string& sourceEvent, Binding binding) {
  bindings_[sourceEvent] = std::move(binding);  // a later binding of the same source wins
  Vorn::GetEventManager().Register(sourceEvent, this);
}

// Source L for Attack gives "L Key Down" posting "Attack Down" and "L Key Up" posting "Attack Up".
// Both sources of an action share one pressed_ entry, which makes them one switch.
void GlobalEvents::BindButton(const std::u16string& source, const std::u16string& action) {
  const bool joystick = IsJoystickButton(source);
  Add(source + (joystick ? u" Down" : u" Key Down"), {action + u" Down", action, true});
  Add(source + (joystick ? u" Up" : u" Key Up"), {action + u" Up", action, false});
  pressed_[action] = false;
}

void GlobalEvents::BindMovement(const std::u16string& source, const std::u16string& action, char16_t flag) {
  // An axis source covers two directions, so the flag completes the event name: JoyY with T
  // listens for "JoyYT" and posts "MoveUp".
  if (source == u"JoyX" || source == u"JoyY") {
    const std::u16string axis = (flag == u'T' || flag == u'B') ? u"MoveY" : u"MoveX";
    Add(source + flag, {action, action, true});
    // Centre does not tell which direction ended. Up and down therefore store the same "JoyYC"
    // entry under the pseudo action MoveY, which OnEvent turns into releases of both; "MoveY
    // Cancel" itself is never posted.
    Add(source + u"C", {axis + u" Cancel", axis, false});
  } else {
    const bool joystick = IsJoystickButton(source);
    Add(source + (joystick ? u" Down" : u" Key Down"), {action, action, true});
    Add(source + (joystick ? u" Up" : u" Key Up"), {action + u" Cancel", action, false});
  }
  pressed_[action] = false;
}

// An action that was never bound reads as not pressed.
bool GlobalEvents::IsPressed(const std::u16string& action) const {
  auto it = pressed_.find(action);
  return it != pressed_.end() && it->second;
}

// Posts a cancel only for a direction that is held, so centring JoyY after MoveUp yields "MoveUp
// Cancel" and nothing for MoveDown.
void GlobalEvents::Release(const std::u16string& action, const std::u16string& argument) {
  auto it = pressed_.find(action);
  if (it == pressed_.end() || !it->second) return;
  it->second = false;
  Vorn::GetEventManager().Post(action + u" Cancel", argument, true);
}

int32_t GlobalEvents::OnEvent(const std::u16string& name, const std::u16string& argument) {
  auto found = bindings_.find(name);
  if (found != bindings_.end()) {
    const Binding entry = found->second;  // a copy: listeners of the posted event may rebind
    if (entry.action == u"MoveX") {
      Release(u"MoveLeft", argument);
      Release(u"MoveRight", argument);
    } else if (entry.action == u"MoveY") {
      Release(u"MoveUp", argument);
      Release(u"MoveDown", argument);
    } else if (pressed_[entry.action] != entry.down) {
      // The state changes before the post, so a listener that reads it sees the new one.
      pressed_[entry.action] = entry.down;
      Vorn::GetEventManager().Post(entry.event, argument, true);
    }
  }
  // Checked after the bindings and independently of them, so a system key that is also bound to an
  // action still triggers that action first.
  if (name == u"F4 Key Down" && AltHeld()) {
    plat::windows().postQuit(0);
  } else if (name == u"Enter Key Down" && AltHeld()) {
    device_.ToggleScreenMode(true);
  } else if (name == u"Prnt Scrn Key Up") {
    Vorn::GetSceneManager().TakeScreenshot(u"CVN");
  }
  return 0;
}

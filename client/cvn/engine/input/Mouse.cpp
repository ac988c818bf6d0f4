// The mouse controller.
#include "client/cvn/engine/input/Mouse.h"

#include "client/cvn/engine/core/EventManager.h"
#include "client/cvn/engine/cursor/MSprite.h"
#include "client/cvn/engine/render/DisplayState.h"
#include "client/cvn/engine/scene/SceneManager.h"
#include "client/cvn/engine/scene/SceneNode.h"
#include "platform/keys/Keys.h"

namespace Vorn {
namespace {

// Turns mouse messages into queued events and moves a cursor node through the scene. Create
// registers the cursor sprite and attaches it to a node under the scene root; each mouse move
// repositions that node, which refreshes its overlap list. Button and wheel handling then take the
// top-most name from that list and post a general event as well as one for that node. An optional
// name filter narrows which nodes receive left- and right-button events.
std::function<MSprite*()>& cursorFactory() {
  static std::function<MSprite*()> f;
  return f;
}

struct MouseSlot {
  CMouse* mouse = nullptr;
  bool stored = false;
};
MouseSlot& slot() {
  static MouseSlot s;
  return s;
}

void Post(const std::u16string& name) {
  GetEventManager().Post(name, {}, false);
}

// The cast keeps the sign of the wheel delta: 0xFF88 in the upper half becomes -120.
int16_t HighWord(uintptr_t v) {
  return static_cast<int16_t>((v >> 16) & 0xFFFF);
}

}  // namespace

void CMouse::SetCursorFactory(std::function<MSprite*()> factory) {
  cursorFactory() = std::move(factory);
}

bool CMouse::Create(plat::WinId window) {
  window_ = window;
  SceneManager& scene = GetSceneManager();
  // An empty factory means the default sprite; a factory that returns null makes Create fail.
  MSprite* sprite = cursorFactory() ? cursorFactory()() : new MSprite;
  if (!sprite || !scene.AddSprite(u"Mouse", sprite)) return false;  // the name is taken
  if (!sprite->Load()) return false;
  sprite->SetName(u"Mouse");
  cursor_ = scene.GetRoot().CreateChild(u"Mouse");
  if (!cursor_) return false;
  cursor_->AddWatchKey(254);
  cursor_->AttachSprite(sprite);
  return true;
}

// Without an active filter every name passes; otherwise the name must equal an entry exactly.
bool CMouse::Passes(const std::u16string& name) const {
  if (!filterActive_) return true;
  for (const auto& f : filter_)
    if (f == name) return true;
  return false;
}

std::u16string CMouse::TopName() const {
  // The end of the overlap list is the top-most node. An empty string stands for no node, and
  // callers then skip the node event.
  if (!cursor_ || cursor_->OverlapList().empty()) return {};
  return cursor_->OverlapList().back();
}

// Searches from the top down and skips names the filter rejects. With the list A, B, C and a
// filter of A, this returns A where TopName returns C.
std::u16string CMouse::TopAllowedName() const {
  if (!cursor_) return {};
  const auto& list = cursor_->OverlapList();
  for (auto it = list.rbegin(); it != list.rend(); ++it)
    if (Passes(*it)) return *it;
  return {};
}

// Updates the held state and capture before any event is posted. The order is general, node,
// button: a left press over "Ok" posts "Mouse Down", "Ok LB Down", "LB Down". The node text starts
// with a space because it is appended to the name.
void CMouse::Buttons(const char16_t* general, const char16_t* node, const char16_t* after, bool filtered,
                     bool down, bool up) {
  plat::WindowSystem& ws = plat::windows();
  if (down) {
    held_ = true;
    // Capture keeps mouse messages coming to the window while a button is held, even when the
    // pointer leaves it, so the release is still seen. The display's window is preferred to the
    // one given to Create.
    ws.setCapture(GetDisplayState().window ? GetDisplayState().window : window_);
  }
  if (up) {
    held_ = false;
    ws.releaseCapture();
  }
  Post(general);
  const std::u16string top = filtered ? TopAllowedName() : TopName();
  if (!top.empty()) Post(top + node);
  Post(after);
}

bool CMouse::OnWindowMessage(plat::WinId, uint32_t message, uintptr_t wParam, intptr_t lParam) {
  switch (message) {
    case plat::kMsgMouseMove: {
      x_ = plat::mouseX(lParam);
      y_ = plat::mouseY(lParam);
      if (cursor_) cursor_->SetPositionInt(x_, y_, 5);  // runs the overlap test at once
      // Read after the move above, so the name belongs to the new position and not the previous
      // one.
      const std::u16string top = TopName();
      if (!top.empty()) Post(top + u" Mouse Move");
      Post(u"Mouse Move");
      return false;
    }
    case plat::kMsgLButtonDown:
      Buttons(u"Mouse Down", u" LB Down", u"LB Down", true, true, false);
      return false;
    case plat::kMsgLButtonUp:
      Buttons(u"Mouse Up", u" LB Up", u"LB Up", true, false, true);
      return false;
    // A double click counts as a press: it sets held_ and takes capture, and the following
    // button-up message ends both.
    case plat::kMsgLButtonDblClk:
      Buttons(u"Mouse DClick", u" LB DClick", u"LB DClick", true, true, false);
      return false;
    case plat::kMsgRButtonDown:
      Buttons(u"Mouse Down", u" RB Down", u"RB Down", true, true, false);
      return false;
    case plat::kMsgRButtonUp:
      Buttons(u"Mouse Up", u" RB Up", u"RB Up", true, false, true);
      return false;
    case plat::kMsgRButtonDblClk:
      Buttons(u"Mouse Double Click", u" RB DClick", u"RB DClick", true, true, false);
      return false;
    // The middle button passes false for filtered, so its node event goes to the top-most node
    // even while a filter is active.
    case plat::kMsgMButtonDown:
      Buttons(u"Mouse Down", u" MB Down", u"MB Down", false, true, false);
      return false;
    case plat::kMsgMButtonUp:
      Buttons(u"Mouse Up", u" MB Up", u"MB Up", false, false, true);
      return false;
    case plat::kMsgMButtonDblClk:
      Buttons(u"Mouse Double Click", u" MB DClick", u"MB DClick", false, true, false);
      return false;
    case plat::kMsgMouseWheel: {
      const int16_t delta = HighWord(wParam);
      if (delta == 0) return true;
      const std::u16string top = TopName();
      const char16_t* word = delta < 0 ? u" MSWheel Down" : u" MSWheel Up";
      if (!top.empty()) Post(top + word);
      // Skips the leading space that the node form needs: " MSWheel Up" is posted as "MSWheel Up".
      Post(std::u16string(word + 1));
      return false;
    }
    default:
      return true;
  }
}

bool CMouse::IsButtonDown(uint32_t vk) const {
  plat::WindowSystem& ws = plat::windows();
  // With swapped buttons, a query for the left button reads the right one and the reverse; other
  // key codes pass unchanged.
  if (ws.buttonsSwapped()) {
    if (vk == plat::kVkLButton)
      vk = plat::kVkRButton;
    else if (vk == plat::kVkRButton)
      vk = plat::kVkLButton;
  }
  return ws.asyncKeyDown(vk);
}

// Matches a node anywhere in the overlap list, not just the top-most, and ignores the filter.
bool CMouse::IsOver(const std::u16string& name) const {
  if (!cursor_) return false;
  for (const auto& n : cursor_->OverlapList())
    if (n == name) return true;
  return false;
}

std::u16string CMouse::GetOverName() const {
  return TopName();
}

// Moves the device's cursor and does nothing without a device. GetX and GetY keep their old values
// until a mouse move message arrives.
void CMouse::SetPosition(int32_t x, int32_t y) {
  if (auto* device = GetDisplayState().device.get()) device->setCursorPosition(x, y, 1);
}

void CMouse::AddMouseFilter(const std::u16string& name) {
  // An empty name must not switch the filter on, since with no usable entry it would block every
  // node.
  if (name.empty()) return;
  filter_.push_back(name);
  filterActive_ = true;
}

// Drops all names at once; there is no nesting, so filters added by different callers end
// together.
void CMouse::ClearMouseFilter() {
  filterActive_ = false;
  filter_.clear();
}

CMouse* GetMouse(CMouse* mouse) {
  MouseSlot& s = slot();
  if (!s.stored) {
    s.mouse = mouse;
    s.stored = true;
  }
  return s.mouse;
}

void ResetMouseAccessor() {
  slot() = MouseSlot{};
}

}  // namespace Vorn
